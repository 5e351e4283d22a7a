// The image file readers: format detection, what each reader makes of the
// fields of its format, and the image XObject made from a decoded image.
// Pixel-exact agreement with an outside decoder over many files is checked
// by check_imagefiles.py; these tests pin the rules a file's fields follow.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ImageFiles.h"
#include "images/GIF.h"
#include "images/ImageDecoder.h"
#include "images/JPEG.h"
#include "objects/Flate.h"
#include "objects/Structure.h"
#include "platform/Files.h"

using namespace kestrel;
using namespace kestrel::testing;

namespace {

// The read's result is not checked, so a file absent from the corpus yields empty data and the
// test using it fails on its own expectations.
Bytes CorpusFile(const std::string& name) {
  Bytes data;
  platform::ReadWholeFile(std::string(KESTREL_SHARED_DIR) + "/corpus/imagefiles/" + name, data);
  return data;
}

// Keys come in the dictionary's own order, so tests can pin the order in which entries are
// written.
std::vector<std::string> Keys(const TPDFDictionary* dict) {
  std::vector<std::string> keys;
  for (const auto& e : dict->Entries()) keys.push_back(e.Key->Value());
  return keys;
}

// A refused file fails the current test but still returns an empty DecodedImage, so the
// expectations that follow run on it instead of crashing.
DecodedImage Read(const Bytes& file, int32_t index = 1) {
  std::optional<DecodedImage> image = ReadImageFile(file, index);
  EXPECT_TRUE(image.has_value());
  return image ? std::move(*image) : DecodedImage{};
}

// Each colour is 0xRRGGBB; its bytes are written red first, the order of decoded RGB samples.
Bytes Rgb(std::initializer_list<uint32_t> colours) {
  Bytes out;
  for (uint32_t c : colours) out += Bytes{char(c >> 16), char(c >> 8), char(c)};
  return out;
}

}  // namespace

// ---------------------------------------------------------------- detection

TEST(ImageFormat, DetectsEachFormatFromItsFirstBytes) {
  // The placeable metafile case: a four-byte little-endian key, sixteen filler bytes, then the
  // checksum appended below.
  Bytes wmf;
  PutLE(wmf, 0x9AC6CDD7u, 4);
  wmf += Bytes(16, '\x11');
  uint32_t check = 0;
  // The checksum is the XOR of the first ten little-endian 16-bit words, the key and the filler,
  // 20 bytes in all; a copy with one bit flipped must not be detected.
  for (int i = 0; i < 10; ++i)
    check ^= static_cast<uint8_t>(wmf[2 * i]) | static_cast<uint8_t>(wmf[2 * i + 1]) << 8;
  Bytes wmfBadCheck = wmf;
  PutLE(wmf, check, 2);
  PutLE(wmfBadCheck, check ^ 1, 2);
  // Record type 1 in the first four bytes and " EMF" at offset 40 (4 + 36) make the detector
  // report an enhanced metafile.
  Bytes emf;
  PutLE(emf, 1, 4);
  emf += Bytes(36, '\0') + " EMF" + Bytes(8, '\0');
  const struct {
    Bytes data;
    ImageFileFormat format;
  } cases[] = {
      {wmf, ImageFileFormat::PlaceableMetafile},
      {wmfBadCheck, ImageFileFormat::Unknown},
      {emf, ImageFileFormat::EnhancedMetafile},
      {Bytes("BM\x10\0\0\0\0\0\0\0", 10), ImageFileFormat::Bmp},
      {Bytes("BM\x10\0\0\0\x01\0\0\0", 10), ImageFileFormat::Unknown},  // nonzero at byte 6
      {Bytes("BM\x10\0\0\0\0\0\0\x01", 10), ImageFileFormat::Unknown},  // nonzero at byte 8
      {"\xFF\xD8\xFF", ImageFileFormat::Jpeg},
      {"II*", ImageFileFormat::Tiff},
      {"MM", ImageFileFormat::Tiff},
      {Bytes("\x89PNG\r\n\x1A\n", 8), ImageFileFormat::Png},
      {Bytes("\x89PNG\r\n\x1A", 7), ImageFileFormat::Unknown},
      {"GIF87a", ImageFileFormat::Gif},
      {"GIF89a....", ImageFileFormat::Gif},
      {"GIF88a", ImageFileFormat::Unknown},
      {"", ImageFileFormat::Unknown},
      {"%PDF-1.4", ImageFileFormat::Unknown},
  };
  // Printing c.data on failure shows which leading bytes were misread.
  for (const auto& c : cases) EXPECT_EQ(DetectImageFormat(c.data), c.format) << c.data;
}

TEST(ImageFormat, CountsTheImagesOfEachKindOfFile) {
  const struct {
    const char* file;
    int32_t count;
  } cases[] = {{"jpeg-baseline-rgb.jpg", 1}, {"bmp-rgb24.bmp", 1},   {"tiff-multipage.tiff", 3},
               {"png-gray-16bit-basn0g16.png", 1}, {"gif-animated.gif", 1},
               {"emf-drawing.emf", 0},        {"wmf-drawing.wmf", 0}};
  // Metafiles count zero images although they are detected; a TIFF counts its pages, and an
  // animated GIF counts one.
  for (const auto& c : cases) EXPECT_EQ(CountImages(CorpusFile(c.file)), c.count) << c.file;
  EXPECT_EQ(CountImages("\xFF\xD8\xFF\xD9"), 0);  // a JPEG without a frame header
  // A PNG whose header gives width 0 counts no image, though its signature is right.
  EXPECT_EQ(CountImages(Bytes("\x89PNG\r\n\x1A\n", 8) + PngHeader(0, 5, 8, 0)), 0);
  EXPECT_EQ(CountImages("GIF89a"), 1);  // any GIF
  EXPECT_EQ(CountImages("plain text"), 0);
}

// ---------------------------------------------------------------- JPEG

TEST(Jpeg, SizeColourAndResolutionComeFromTheMarkers) {
  const Bytes soi = "\xFF\xD8";
  // A big-endian Exif TIFF whose resolution fields are rationals: 150/1 and 601/2, the second of
  // which comes out as 301.
  Bytes exifTiff = MakeTiff({{{{282, 5, {150, 1}}, {283, 5, {601, 2}}}, {}}}, true);
  // The Exif segment is an APP1 marker whose data starts with "Exif" and two zero bytes; the
  // length 6 keeps those zeros.
  const Bytes exif = JpegSegment(0xE1, Bytes("Exif\0\0", 6) + exifTiff);
  const struct {
    Bytes file;
    int32_t width, height;
    ImageColorSpace space;
    std::vector<int> decode;
    int32_t xres, yres, units;
  } cases[] = {
      {soi + JfifSegment(1, 300, 300) + JpegFrame(640, 480, 3) + "\xFF\xD9", 640, 480,
       ImageColorSpace::RGB, {}, 300, 300, 2},
      {soi + JfifSegment(0, 1, 2) + JpegFrame(10, 20, 1), 10, 20, ImageColorSpace::Gray, {}, 1, 2, 1},
      {soi + exif + JpegFrame(7, 9, 4, 0xC2), 7, 9, ImageColorSpace::CMYK,
       {1, 0, 1, 0, 1, 0, 1, 0}, 150, 301, 2},
      // No JFIF or Exif data; fill bytes before a marker and a stand-alone
      // marker on the way.
      {soi + "\xFF\xFF\xD0" + JpegSegment(0xFE, "comment") + JpegFrame(3, 4, 3, 0xC1), 3, 4,
       ImageColorSpace::RGB, {}, 0, 0, 0},
  };
  // Units follow JFIF: its unit 1 gives 2 and its unit 0 gives 1, with the densities taken as they
  // are; Exif gives 2, and a file with neither gives zeros. The four-component frame gets a Decode
  // array inverting every component.
  for (const auto& c : cases) {
    const DecodedImage image = Read(c.file);
    EXPECT_EQ(image.Kind, ImageKind::Jpeg);
    EXPECT_EQ(image.Encoding, ImageEncoding::DCT);
    EXPECT_EQ(image.Width, c.width);
    EXPECT_EQ(image.Height, c.height);
    EXPECT_EQ(image.ColorSpace, c.space);
    EXPECT_EQ(image.Decode, c.decode);
    EXPECT_EQ(image.HorizontalResolution, c.xres);
    EXPECT_EQ(image.VerticalResolution, c.yres);
    EXPECT_EQ(image.ResolutionUnits, c.units);
    EXPECT_EQ(image.Data, c.file);  // passed through unchanged
  }
}

TEST(Jpeg, FilesWithoutAUsableFrameHeaderAreRefused) {
  const Bytes soi = "\xFF\xD8";
  const Bytes cases[] = {
      soi,
      soi + "\xFF\xD9" + JpegFrame(5, 5, 3),           // the end comes first
      soi + JpegFrame(5, 0, 3),                         // no height
      soi + JpegFrame(5, 5, 3, 0xC9),                   // arithmetic coding is not read
      soi + "junk" + JpegFrame(5, 5, 3),                // not a marker
      soi + JpegSegment(0xE0, "JFIF").substr(0, 3),     // cut inside a length
      soi + JpegFrame(5, 5, 3).substr(0, 8),            // cut inside the frame header
  };
  // The file size identifies the failing case.
  for (const Bytes& file : cases) EXPECT_FALSE(ReadJpeg(file).has_value()) << file.size();
}

// ---------------------------------------------------------------- PNG

TEST(Png, ResolutionComesFromThePhysChunk) {
  // Builds a pHYs chunk: pixels per unit for x and y as 4-byte big-endian numbers, then the unit
  // byte.
  auto phys = [](uint32_t x, uint32_t y, int unit) {
    Bytes data;
    PutBE(data, x, 4);
    PutBE(data, y, 4);
    data += static_cast<char>(unit);
    return PngChunk("pHYs", data);
  };
  const struct {
    Bytes extra;
    int32_t x, y;
  } cases[] = {{phys(11811, 11811, 1), 299, 299},  // truncated, not rounded
               {phys(3780, 7560, 1), 96, 192},
               {phys(100, 250, 0), 96, 240},  // no unit: the aspect ratio at 96
               {"", 96, 96}};
  // Worked: 11811 pixels per metre times 0.0254 is 299.9994, kept as 299; with unit 0 the ratio
  // 100:250 is scaled so x is 96, giving y 240; without the chunk both are 96. Units are 2 in
  // every case.
  for (const auto& c : cases) {
    // A 1 x 1, 8-bit, colour type 0 image of one row; the case's chunk goes in as extra.
    const DecodedImage image = Read(MakePng(1, 1, 8, 0, {"\x7F"}, c.extra));
    EXPECT_EQ(image.HorizontalResolution, c.x);
    EXPECT_EQ(image.VerticalResolution, c.y);
    EXPECT_EQ(image.ResolutionUnits, 2);
    EXPECT_EQ(image.Kind, ImageKind::Png);
  }
}

TEST(Png, ColourTypesKeepTheirDepthAndLoseTheirAlpha) {
  // RGBA 8-bit: two pixels, alpha dropped.
  DecodedImage rgba = Read(MakePng(2, 1, 8, 6, {Bytes("\x01\x02\x03\x80\x04\x05\x06\xFF", 8)}));
  // Colour type 6 carries four bytes per pixel; dropping alpha leaves each pixel's three colour
  // bytes and sets DroppedTransparency.
  EXPECT_EQ(rgba.ColorSpace, ImageColorSpace::RGB);
  EXPECT_EQ(rgba.BitsPerComponent, 8);
  EXPECT_EQ(rgba.Data, Bytes("\x01\x02\x03\x04\x05\x06", 6));
  EXPECT_TRUE(rgba.DroppedTransparency);
  // Grey and alpha, 16 bits: the grey samples stay 16-bit.
  DecodedImage ga16 = Read(MakePng(1, 2, 16, 4, {Bytes("\x12\x34\xFF\xFF", 4), Bytes("\xAB\xCD\0\0", 4)}));
  // Colour type 4 at 16 bits: each pixel is two grey bytes and two alpha bytes, of which only the
  // grey pair is kept.
  EXPECT_EQ(ga16.ColorSpace, ImageColorSpace::Gray);
  EXPECT_EQ(ga16.BitsPerComponent, 16);
  EXPECT_EQ(ga16.Data, "\x12\x34\xAB\xCD");
  // No soft mask reaches the XObject.
  TPDFStructure pool;
  // Building the XObject from the RGBA image checks that the dropped alpha does not come back as
  // an SMask or Mask entry.
  TPDFStream* xobject = NewImageXObject(pool, rgba, false);
  ASSERT_NE(xobject, nullptr);
  EXPECT_EQ(xobject->Dictionary()->GetValue("SMask"), nullptr);
  EXPECT_EQ(xobject->Dictionary()->GetValue("Mask"), nullptr);
}

TEST(Png, SixteenPaletteEntriesMakeAnIndexedSpaceWithTheirHexDigits) {
  Bytes palette;
  // Entry i is R = 16i, G = A0 + i, B = 255 - i, so every entry differs and each byte can be
  // checked in the hex string.
  for (int i = 0; i < 16; ++i) palette += Bytes{char(i * 16), char(0xA0 + i), char(255 - i)};
  // A 2 x 1 image at 4 bits and colour type 3: the single row byte 0x0F holds indexes 0 and 15.
  const Bytes file = MakePng(2, 1, 4, 3, {"\x0F"}, PngChunk("PLTE", palette));
  const DecodedImage image = Read(file);
  EXPECT_EQ(image.ColorSpace, ImageColorSpace::Indexed);
  EXPECT_EQ(image.BitsPerComponent, 4);
  EXPECT_EQ(image.Data, "\x0F");
  TPDFStructure pool;
  TPDFStream* xobject = NewImageXObject(pool, image, false);
  ASSERT_NE(xobject, nullptr);
  const TPDFArray* space = xobject->Dictionary()->GetValue("ColorSpace")->AsArray();
  ASSERT_NE(space, nullptr);
  ASSERT_EQ(space->Count(), 4);
  EXPECT_EQ(space->Item(0)->Serialize(), "/Indexed");
  EXPECT_EQ(space->Item(1)->Serialize(), "/DeviceRGB");
  // The high value is 15, one less than the 16 entries.
  EXPECT_EQ(space->Item(2)->Serialize(), "15");
  Bytes hex;
  // The table is expected as uppercase hex, two digits per byte: 16 entries x 3 bytes x 2 = 96
  // digits.
  for (unsigned char c : palette) {
    hex += "0123456789ABCDEF"[c >> 4];
    hex += "0123456789ABCDEF"[c & 15];
  }
  EXPECT_EQ(hex.size(), 96u);
  EXPECT_EQ(space->Item(3)->Serialize(), "<" + hex + ">");
}

TEST(Png, FilesWithoutAUsableHeaderAreRefused) {
  const Bytes sig("\x89PNG\r\n\x1A\n", 8);
  // One IDAT holding zlib data for two zero bytes, enough for a 1 x 1 8-bit grey row with its
  // filter byte; each case changes only the header or its place.
  const Bytes idat = PngChunk("IDAT", Zlib(Bytes(2, '\0')));
  const Bytes cases[] = {
      sig + idat + PngHeader(1, 1, 8, 0),                 // IHDR not first
      sig + PngHeader(0, 1, 8, 0) + idat,                 // no width
      sig + PngHeader(1, 0, 8, 0) + idat,                 // no height
      sig + PngHeader(1, 1, 4, 2) + idat,                 // 4-bit RGB does not exist
      sig + PngHeader(1, 1, 8, 3) + idat,                 // a palette image without palette
      sig + PngHeader(1, 1, 8, 0, 2) + idat,              // unknown interlace method
      sig + PngHeader(1, 1, 8, 0).substr(0, 20),          // IHDR cut short
  };
  for (const Bytes& file : cases) EXPECT_FALSE(ReadImageFile(file, 1).has_value());
}

// ---------------------------------------------------------------- TIFF

namespace {

// An uncompressed 8-bit grey page of one strip.
TiffPage GreyPage(uint32_t w, uint32_t h, Bytes pixels, std::vector<TiffField> more = {}) {
  // TIFF tags 256 and 257 give width and height as LONGs, 258 eight bits, 259 compression 1 (none)
  // and 262 photometric 1; `more` adds fields after these.
  TiffPage page;
  page.fields = {{256, 4, {w}}, {257, 4, {h}}, {258, 3, {8}}, {259, 3, {1}}, {262, 3, {1}}};
  page.fields.insert(page.fields.end(), more.begin(), more.end());
  // All the pixels go in one strip.
  page.strips = {std::move(pixels)};
  return page;
}

}  // namespace

TEST(Tiff, ThePageIndexIsHeldToThePagesOfTheFile) {
  const Bytes file = MakeTiff({GreyPage(1, 1, "\x01"), GreyPage(2, 1, "\x02\x02"),
                               GreyPage(3, 1, "\x03\x03\x03")});
  // Three pages of widths 1, 2 and 3, each filled with a byte equal to its width, so the data
  // shows which page was read.
  EXPECT_EQ(CountImages(file), 3);
  const struct {
    int32_t index, page, width;
  } cases[] = {{7, 3, 3}, {0, 1, 1}, {-5, 1, 1}, {2, 2, 2}, {3, 3, 3}};
  // An index past the last page reads page 3 and one below 1 reads page 1; PageCount stays 3 in
  // every case.
  for (const auto& c : cases) {
    const DecodedImage image = Read(file, c.index);
    EXPECT_EQ(image.Page, c.page) << c.index;
    EXPECT_EQ(image.PageCount, 3);
    EXPECT_EQ(image.Width, c.width);
    EXPECT_EQ(image.Data, Bytes(c.width, static_cast<char>(c.width)));
  }
}

TEST(Tiff, TwoFaxStripsBecomeAFormThatStacksThemFromTheTop) {
  TiffPage page;
  // Width 64, height 10, compression 4 (group 4 fax), photometric 0 and 5 rows per strip (tag
  // 278), so each of the two strips holds half the image.
  page.fields = {{256, 4, {64}}, {257, 4, {10}}, {259, 3, {4}}, {262, 3, {0}}, {278, 4, {5}}};
  page.strips = {"first strip codes", "second strip codes"};
  const DecodedImage image = Read(MakeTiff({page}));
  ASSERT_EQ(image.Encoding, ImageEncoding::CCITT);
  ASSERT_EQ(image.Strips.size(), 2u);

  TPDFStructure pool;
  std::vector<TPDFObject*> numbered;
  // Each stream the builder numbers is recorded and gets 11, 12, ... in creation order, the
  // numbers the Resources dictionary then refers to.
  pool.AssignNumber = [&](TPDFObject* obj) -> std::pair<int32_t, int32_t> {
    numbered.push_back(obj);
    return {static_cast<int32_t>(10 + numbered.size()), 0};
  };
  int names = 0;
  // The callback names each strip's XObject, Strip1 then Strip2.
  TPDFStream* form = NewImageXObject(pool, image, false, [&] {
    return "Strip" + std::to_string(++names);
  });
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Keys(form->Dictionary()),
            (std::vector<std::string>{"Length", "Subtype", "BBox", "Resources", "Filter"}));
  EXPECT_EQ(form->Dictionary()->GetValue("BBox")->Serialize(), "[ 0 0 1 1 ]");
  EXPECT_EQ(form->Dictionary()->GetValue("Resources")->Serialize(),
            "<<\n/XObject <<\n/Strip1 11 0 R\n/Strip2 12 0 R\n>>\n>>\n");
  // Each strip is scaled to half the unit box (5 of 10 rows); the first is raised by 0.5 so it
  // lies above the second, which sits at the bottom.
  EXPECT_EQ(FlateDecode(form->RawData()),
            "q 1 0 0 0.5 0 0.5 cm /Strip1 Do Q\nq 1 0 0 0.5 0 0 cm /Strip2 Do Q\n");
  ASSERT_EQ(numbered.size(), 2u);
  // The first numbered object is the first strip, its fax codes kept as they are.
  const TPDFStream* strip = numbered[0]->AsStream();
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->RawData(), "first strip codes");
  EXPECT_EQ(Keys(strip->Dictionary()),
            (std::vector<std::string>{"Length", "Subtype", "Width", "Height", "ColorSpace",
                                      "BitsPerComponent", "Filter", "DecodeParms"}));
  EXPECT_EQ(strip->Dictionary()->GetValue("DecodeParms")->Serialize(),
            "<<\n/K -1\n/Columns 64\n/Rows 5\n>>\n");
}

TEST(Tiff, FaxPagesGiveTheirCodingAndBlackValue) {
  const struct {
    uint32_t compression, t4options, photometric, fillOrder;
    int k;
    bool blackIs1;
    Bytes data;
  } cases[] = {
      {4, 0, 0, 1, -1, false, "\x12\x80"},
      {3, 0, 1, 1, 0, true, "\x12\x80"},
      {3, 1, 0, 1, 1, false, "\x12\x80"},
      {4, 0, 0, 2, -1, false, "\x48\x01"},  // fill order 2: bits reversed
  };
  // Worked: compression 4 gives K -1; compression 3 gives K 0, or K 1 when T4Options has bit 0
  // set; photometric 0 gives BlackIs1 false and 1 gives true. Fill order 2 reverses each byte's
  // bits: 0x12 (00010010) becomes 0x48 (01001000), and 0x80 becomes 0x01.
  for (const auto& c : cases) {
    TiffPage page;
    // Tag 266 is the fill order and 292 the T4 options.
    page.fields = {{256, 4, {8}}, {257, 4, {2}}, {259, 3, {c.compression}},
                   {262, 3, {c.photometric}}, {266, 3, {c.fillOrder}}, {292, 4, {c.t4options}}};
    page.strips = {"\x12\x80"};
    const DecodedImage image = Read(MakeTiff({page}));
    EXPECT_EQ(image.CCITTK, c.k);
    EXPECT_EQ(image.BlackIs1, c.blackIs1);
    ASSERT_EQ(image.Strips.size(), 1u);
    EXPECT_EQ(image.Strips[0].Data, c.data);
    EXPECT_EQ(image.Strips[0].Rows, 2);
    TPDFStructure pool;
    TPDFStream* xobject = NewImageXObject(pool, image, true);
    ASSERT_NE(xobject, nullptr);
    EXPECT_EQ(xobject->RawData(), c.data);  // never compressed again
  }
}

TEST(Tiff, BitsPerSampleGivenAsAnArrayInABigEndianFile) {
  TiffPage page;
  // BitsPerSample (258) lists 8 three times, with 3 samples per pixel (277) and photometric 2; the
  // reader takes one depth for all three.
  page.fields = {{256, 4, {2}}, {257, 4, {1}}, {258, 3, {8, 8, 8}}, {259, 3, {1}},
                 {262, 3, {2}}, {277, 3, {3}}};
  page.strips = {"\x01\x02\x03\x04\x05\x06"};
  // `true` writes the file big-endian, so the SHORT array must be read in that order.
  const DecodedImage image = Read(MakeTiff({page}, true));
  EXPECT_EQ(image.BitsPerComponent, 8);
  EXPECT_EQ(image.ColorSpace, ImageColorSpace::RGB);
  EXPECT_EQ(image.Data, "\x01\x02\x03\x04\x05\x06");
}

TEST(Tiff, RowsPerStripOfOneWithASingleStripCoversTheWholeImage) {
  // One strip holding all three rows, though the page says one row a strip.
  const DecodedImage single = Read(MakeTiff({GreyPage(2, 3, "abcdef", {{278, 4, {1}}})}));
  EXPECT_EQ(single.Data, "abcdef");
  // A strip per row, as the value says: every row is read.
  TiffPage rows = GreyPage(2, 3, "", {{278, 4, {1}}});
  rows.strips = {"ab", "cd", "ef"};
  EXPECT_EQ(Read(MakeTiff({rows})).Data, "abcdef");
  // A strip cut short is padded with FF.
  rows.strips = {"ab", "c", "ef"};
  // The literal is split so that the escape \xFF does not also take the e after it as a hex digit.
  EXPECT_EQ(Read(MakeTiff({rows})).Data, "abc\xFF" "ef");
}

TEST(Tiff, GreyValuesFollowThePhotometricInterpretation) {
  const struct {
    uint32_t photometric, bits;
    Bytes pixels;
    std::vector<int> decode;
  } cases[] = {
      {1, 8, "\x10\x20", {}},
      {0, 8, "\x10\x20", {1, 0}},  // white is zero
      {1, 1, "\x80", {0, 1}},
      {0, 1, "\x80", {1, 0}},
      {0, 4, "\x12", {1, 0}},
  };
  // Photometric 0 means zero is white and gets Decode [ 1 0 ] at every depth; photometric 1 gets [
  // 0 1 ] at 1 bit and no Decode at 8; the samples are never changed.
  for (const auto& c : cases) {
    TiffPage page;
    page.fields = {{256, 4, {2}}, {257, 4, {1}}, {258, 3, {c.bits}}, {259, 3, {1}},
                   {262, 3, {c.photometric}}};
    page.strips = {c.pixels};
    const DecodedImage image = Read(MakeTiff({page}));
    EXPECT_EQ(image.ColorSpace, ImageColorSpace::Gray);
    EXPECT_EQ(image.BitsPerComponent, static_cast<int>(c.bits));
    EXPECT_EQ(image.Data, c.pixels);
    EXPECT_EQ(image.Decode, c.decode) << c.photometric << " " << c.bits;
  }
}

TEST(Tiff, PalettePagesBecomeRgbThroughTheirColourMap) {
  // ColorMap (320) holds all reds, then all greens, then all blues as 16-bit values, 4 entries
  // each for 2-bit samples.
  std::vector<uint32_t> map(3 * 4, 0);
  // Entry 1 red, entry 2 green, entry 3 a colour with low bytes set.
  map[1] = 0xFFFF, map[4 + 2] = 0xFF00, map[3] = 0x1234, map[4 + 3] = 0x5678, map[8 + 3] = 0x9ABC;
  TiffPage page;
  page.fields = {{256, 4, {4}}, {257, 4, {1}}, {258, 3, {2}}, {259, 3, {1}},
                 {262, 3, {3}}, {320, 3, map}};
  page.strips = {"\x1B"};  // indices 0 1 2 3
  // Only each value's high byte is kept: entry 3's 0x1234, 0x5678 and 0x9ABC give 12 56 9A.
  const DecodedImage image = Read(MakeTiff({page}));
  EXPECT_EQ(image.ColorSpace, ImageColorSpace::RGB);
  EXPECT_EQ(image.Data, Rgb({0x000000, 0xFF0000, 0x00FF00, 0x12569A}));
}

// ---------------------------------------------------------------- GIF

TEST(Gif, LaterFramesCoverEarlierOnesInTheirOwnColours) {
  const Bytes global = Rgb({0x000000, 0xFFFFFF, 0x0000FF, 0x808080});
  // A 3 x 2 frame at the origin with no local table, every pixel index 1 (white).
  GifFrame whole{0, 0, 3, 2, {}, false, {1, 1, 1, 1, 1, 1}, 2};
  // The second frame covers the middle column with its local table's
  // entry 2 (red); the global table's entry 2 would be blue.
  GifFrame middle{1, 0, 1, 2, Rgb({0x111111, 0x222222, 0xFF0000, 0x333333}), false, {2, 2}, 2};
  // A 3 x 2 screen with background index 3; the second frame is drawn over the first.
  const DecodedImage image = Read(MakeGif(3, 2, global, 3, {whole, middle}));
  EXPECT_EQ(image.Kind, ImageKind::Bitmap);
  EXPECT_EQ(image.ColorSpace, ImageColorSpace::RGB);
  // GIF output is marked to be compressed whatever the caller asks, as the XObject tests below
  // rely on.
  EXPECT_TRUE(image.AlwaysCompress);
  EXPECT_EQ(image.Data, Rgb({0xFFFFFF, 0xFF0000, 0xFFFFFF, 0xFFFFFF, 0xFF0000, 0xFFFFFF}));
  // Without the local table the frame takes the global colours.
  middle.localTable.clear();
  EXPECT_EQ(Read(MakeGif(3, 2, global, 3, {whole, middle})).Data,
            Rgb({0xFFFFFF, 0x0000FF, 0xFFFFFF, 0xFFFFFF, 0x0000FF, 0xFFFFFF}));
}

TEST(Gif, AreasNoFrameReachesShowTheBackground) {
  const Bytes global = Rgb({0x000000, 0xFFFFFF, 0x0000FF, 0x808080});
  // One pixel decoded of a two-pixel frame in a screen of three: the rest
  // of the frame and of the screen is the background colour (entry 3).
  GifFrame part{0, 0, 2, 1, {}, false, {2}, 2};
  EXPECT_EQ(Read(MakeGif(3, 1, global, 3, {part})).Data, Rgb({0x0000FF, 0x808080, 0x808080}));
  // Interlaced rows: stored 0, 2, 1 for a three-row frame.
  GifFrame interlaced{0, 0, 1, 3, {}, true, {1, 2, 0}, 2};
  // The stored indexes 1, 2, 0 belong to rows 0, 2 and 1, so the output rows read white, black,
  // blue.
  EXPECT_EQ(Read(MakeGif(1, 3, global, 3, {interlaced})).Data,
            Rgb({0xFFFFFF, 0x000000, 0x0000FF}));
}

// ---------------------------------------------------------------- BMP

TEST(Bmp, GreyRampPalettesMakeGreyOtherPalettesRgb) {
  std::vector<uint32_t> ramp(256);
  // Entry i is the grey i i i, an exact ramp.
  for (uint32_t i = 0; i < 256; ++i) ramp[i] = i * 0x010101;
  const Bytes rows = Bytes("\x05\x80\0\0", 4) + Bytes("\xFF\x00\0\0", 4);  // bottom row first
  // Rows are padded to four bytes and stored bottom first, so the output starts with FF 00 from
  // the second stored row.
  const DecodedImage grey = Read(MakeBmp(2, 2, 8, ramp, rows));
  EXPECT_EQ(grey.ColorSpace, ImageColorSpace::Gray);
  EXPECT_EQ(grey.Data, Bytes("\xFF\x00\x05\x80", 4));
  std::vector<uint32_t> other = ramp;
  // Changing one entry, even one no pixel uses, breaks the ramp, so the samples become RGB through
  // the palette.
  other[7] = 0x123456;
  const DecodedImage rgb = Read(MakeBmp(2, 2, 8, other, rows));
  EXPECT_EQ(rgb.ColorSpace, ImageColorSpace::RGB);
  EXPECT_EQ(rgb.Data, Rgb({0xFFFFFF, 0x000000, 0x050505, 0x808080}));
  EXPECT_EQ(rgb.ResolutionUnits, 0);  // BMP files give no resolution
  EXPECT_EQ(rgb.HorizontalResolution, 0);
}

TEST(Bmp, OneBitImagesKeepTheirBitsAndColours) {
  const Bytes rows("\xA0\0\0\0", 4);
  const struct {
    std::vector<uint32_t> palette;
    ImageColorSpace space;
    std::vector<int> decode;
  } cases[] = {{{0x000000, 0xFFFFFF}, ImageColorSpace::Gray, {0, 1}},
               {{0xFFFFFF, 0x000000}, ImageColorSpace::Gray, {1, 0}},
               {{0xFF0000, 0x00FF00}, ImageColorSpace::Indexed, {}}};
  // A black-then-white palette gives grey with Decode [ 0 1 ], white-then-black gives [ 1 0 ], and
  // any other pair stays indexed; the data byte A0 is kept in every case.
  for (const auto& c : cases) {
    const DecodedImage image = Read(MakeBmp(3, 1, 1, c.palette, rows));
    EXPECT_EQ(image.BitsPerComponent, 1);
    EXPECT_EQ(image.ColorSpace, c.space);
    EXPECT_EQ(image.Decode, c.decode);
    EXPECT_EQ(image.Data, "\xA0");
  }
  const DecodedImage coloured = Read(MakeBmp(3, 1, 1, cases[2].palette, rows));
  EXPECT_EQ(coloured.Palette, Rgb({0xFF0000, 0x00FF00}));
}

// ---------------------------------------------------------------- XObject

TEST(ImageXObject, EntriesComeInTheirOrderForEachKindOfImage) {
  using Keys_ = std::vector<std::string>;
  // A 1 x 1 24-bit BMP, its row padded to four bytes.
  const Bytes bmp = MakeBmp(1, 1, 24, {}, Bytes("\x01\x02\x03\0", 4));
  const Bytes bw = MakeBmp(1, 1, 1, {0, 0xFFFFFF}, Bytes("\x80\0\0\0", 4));
  // A four-component JPEG, which brings a Decode entry listed before BitsPerComponent.
  const Bytes jpeg = "\xFF\xD8" + JpegFrame(2, 2, 4);
  const Bytes png = MakePng(1, 1, 8, 0, {"\x10"});
  const struct {
    Bytes file;
    bool compress;
    Keys_ keys;
  } cases[] = {
      {bmp, false, {"Length", "Type", "Subtype", "Width", "Height", "ColorSpace", "BitsPerComponent"}},
      {bmp, true,
       {"Length", "Type", "Subtype", "Width", "Height", "ColorSpace", "BitsPerComponent", "Filter"}},
      {bw, true,
       {"Length", "Type", "Subtype", "Width", "Height", "ColorSpace", "BitsPerComponent", "Filter",
        "Decode"}},
      {jpeg, true,
       {"Length", "Type", "Subtype", "Width", "Height", "ColorSpace", "Decode", "BitsPerComponent",
        "Filter"}},
      {png, false,
       {"Length", "Type", "Subtype", "Width", "Height", "ColorSpace", "BitsPerComponent", "Filter"}},
  };
  for (const auto& c : cases) {
    TPDFStructure pool;
    TPDFStream* xobject = NewImageXObject(pool, Read(c.file), c.compress);
    ASSERT_NE(xobject, nullptr);
    EXPECT_EQ(Keys(xobject->Dictionary()), c.keys);
  }
  TPDFStructure pool;
  // Without compression a JPEG still gets /DCTDecode, with the file itself as the stream data.
  TPDFStream* xobject = NewImageXObject(pool, Read(jpeg), false);
  EXPECT_EQ(xobject->Dictionary()->GetValue("Filter")->Serialize(), "/DCTDecode");
  EXPECT_EQ(xobject->RawData(), jpeg);
}

TEST(ImageXObject, SamplesAreCompressedAsAskedExceptPngAndGifAlways) {
  // Two 24-bit pixels, six bytes, padded to eight.
  const Bytes bmp = MakeBmp(2, 1, 24, {}, Bytes("\x01\x02\x03\x04\x05\x06\0\0", 8));
  const Bytes gif = MakeGif(1, 1, Rgb({0x000000, 0xFFFFFF, 0, 0}), 0, {{0, 0, 1, 1, {}, false, {1}, 2}});
  const Bytes png = MakePng(1, 1, 8, 0, {"\x10"});
  const struct {
    Bytes file;
    bool compress, filtered;
  } cases[] = {{bmp, false, false}, {bmp, true, true}, {gif, false, true},
               {gif, true, true},   {png, false, true}};
  for (const auto& c : cases) {
    TPDFStructure pool;
    const DecodedImage image = Read(c.file);
    TPDFStream* xobject = NewImageXObject(pool, image, c.compress);
    ASSERT_NE(xobject, nullptr);
    // Filter appears only when the data is compressed: the BMP follows the flag, while GIF and PNG
    // are compressed even when false is passed.
    EXPECT_EQ(xobject->Dictionary()->GetValue("Filter") != nullptr, c.filtered);
    // Whether filtered or not, decoding the stream gives back the samples, and Length equals the
    // raw data size.
    EXPECT_EQ(xobject->DecodedData(), image.Data);
    EXPECT_EQ(xobject->Dictionary()->GetInteger("Length", -1),
              static_cast<int32_t>(xobject->RawData().size()));
  }
}

TEST(ImageXObject, ImagesThatCannotBeShownMakeNothing) {
  DecodedImage good = Read(MakePng(2, 2, 8, 0, {"ab", "cd"}));
  // Six copies of a valid image, each then broken in one way.
  std::vector<DecodedImage> bad(6, good);
  bad[0].Data.pop_back();                           // shorter than the size calls for
  bad[1].Width = 0;                                 // no size
  bad[2].ColorSpace = ImageColorSpace::Indexed;     // no palette
  bad[3].BitsPerComponent = 3;                      // no such depth
  bad[4].Encoding = ImageEncoding::CCITT;           // no strips
  bad[5].Encoding = ImageEncoding::CCITT;           // strips but nothing to number them with
  bad[5].Strips = {{"a", 1}, {"b", 1}};
  for (DecodedImage& image : bad) {
    TPDFStructure pool;
    EXPECT_EQ(NewImageXObject(pool, image, false), nullptr);
  }
  TPDFStructure pool;
  // The unbroken image still builds, so each refusal comes from its single change.
  EXPECT_NE(NewImageXObject(pool, good, false), nullptr);
}

TEST(ImageXObject, EveryCorpusImageMakesAStreamWhoseDataFitsItsDictionary) {
  namespace fs = std::filesystem;
  int accepted = 0;
  for (const auto& entry : fs::directory_iterator(std::string(KESTREL_SHARED_DIR) +
                                                  "/corpus/imagefiles")) {
    Bytes file;
    ASSERT_TRUE(platform::ReadWholeFile(entry.path().string(), file));
    // At least one index is tried per file, so files counting zero images are still offered to the
    // reader; those it refuses are skipped.
    const int32_t pages = std::max(CountImages(file), 1);
    for (int32_t page = 1; page <= pages; ++page) {
      std::optional<DecodedImage> image = ReadImageFile(file, page);
      if (!image) continue;
      SCOPED_TRACE(entry.path().filename().string() + " page " + std::to_string(page));
      ++accepted;
      const ImageEncoding encoding = image->Encoding;
      // Computed before the image is moved into the builder.
      const std::size_t expected = image->RowBytes() * static_cast<std::size_t>(image->Height);
      TPDFStructure pool;
      TPDFStream* xobject = NewImageXObject(pool, std::move(*image), true);
      ASSERT_NE(xobject, nullptr);
      EXPECT_EQ(xobject->Dictionary()->GetInteger("Length", -1),
                static_cast<int32_t>(xobject->RawData().size()));
      // Only raw samples have a size fixed by the dictionary; JPEG and fax data stay encoded.
      if (encoding == ImageEncoding::Samples) {
        EXPECT_EQ(xobject->DecodedData().size(), expected);
      }
    }
  }
  EXPECT_EQ(accepted, 25);  // every raster file and page; the metafiles are read elsewhere
}
