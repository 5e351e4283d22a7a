// Images of PDF files decoded to pixels, and found by FindImages: a table of
// small images, one per way of storing samples, with the pixels and masks
// they must give; hostile sizes and data; the forms FindImages searches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Limits.h"
#include "content/DocumentResolver.h"
#include "document/Document.h"
#include "document/Load.h"
#include "frame/API.h"
#include "images/CCITT.h"
#include "images/DrawnImages.h"
#include "images/Image.h"
#include "images/ImageDecode.h"
#include "pages/PageTree.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "support/Hex.h"
#include "support/PdfText.h"

using namespace kestrel;
using namespace kestrel::testing;
using kestrel::test::FromHex;
using kestrel::test::ToHex;

namespace {

// One page drawing image 5 (its dictionary entries and data given), with
// `extra` objects 6 and up.
std::string ImageDocument(std::string_view entries, std::string_view data,
                          const std::vector<std::string>& extra = {}) {
  // Objects 1 to 5 are fixed: catalog, page tree, one page, its content stream drawing /Im scaled
  // by 10, and image 5, whose dictionary always starts with the XObject type and image subtype
  // before `entries`.
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 300 ] /Contents 4 0 R "
                 "/Resources << /XObject << /Im 5 0 R >> >> >>")
      .Stream(4, "", "q 10 0 0 10 0 0 cm /Im Do Q")
      .Stream(5, "/Type /XObject /Subtype /Image " + std::string(entries), data);
  // Extra objects take consecutive numbers from 6 in the order given, so a case that refers to 6 0
  // R must list that object first.
  int number = 6;
  for (const std::string& body : extra) {
    // An entry of the form "stream:<dictionary entries>|<hex data>" becomes a stream whose data is
    // decoded from hex; any other entry is written as a plain object body. rfind from position 0
    // matches the prefix only at the start.
    if (body.rfind("stream:", 0) == 0) {
      const std::size_t split = body.find('|');
      // Seven is the length of "stream:", so the dictionary text is everything between it and the
      // bar; for "stream:/N 3|00" that is "/N 3" with one zero byte of data.
      pdf.Stream(number++, body.substr(7, split - 7), FromHex(body.substr(split + 1)));
    } else {
      pdf.Object(number++, body);
    }
  }
  // number ends one past the last object written, which is what /Size needs: with one extra object
  // it is 7.
  pdf.XRefTable().Trailer("/Size " + std::to_string(number) + " /Root 1 0 R").StartXRef();
  return pdf.Text();
}

// The outcome of decoding image 5, kept in hexadecimal so that failures print readably; mode is
// the decoder's mask mode as an integer, 0 in every case here that has no mask.
struct Decoded {
  bool ok = false;
  std::string pixels;  // hexadecimal, RGB
  std::string mask;    // hexadecimal
  int mode = 0;
};

// Parses the text, resolves object 5 and decodes it with a fresh decoder; a parse failure is
// reported by EXPECT_TRUE, but decoding still goes on.
Decoded DecodeImage(const std::string& text) {
  TPDFDocument doc;
  EXPECT_TRUE(ReadFromText(doc, text));
  TDocumentResolver resolver(doc);
  TPDFImageDecoder decoder(resolver);
  // The fill colour matters only to stencil masks, whose painted pixels then read ff0000 in RGB
  // order, so the value keeps red in its low byte.
  decoder.SetFillColor(0x0000FF);  // red
  const TPDFObject* image = resolver.Resolve(5, 0);
  Decoded d;
  // If object 5 does not resolve to a stream, the result stays ok false with empty strings and
  // mode 0.
  if (!image || !image->AsStream()) return d;
  d.ok = decoder.Decode(*image->AsStream());
  // Bitmap and mask are read even when Decode reports failure, so a failed case still shows what
  // the decoder left behind.
  d.pixels = ToHex(decoder.Bitmap());
  d.mask = ToHex(decoder.Mask());
  d.mode = static_cast<int>(decoder.MaskMode());
  return d;
}

TEST(PdfImageDecoder, SamplesOfEveryDepthAndSpaceGiveTheirColours) {
  struct Case {
    const char* what;
    std::string entries;
    std::string data;  // hexadecimal
    std::vector<std::string> extra;
    std::string pixels;
    std::string mask = "";
    int mode = 0;
  };
  // The trailing space lets each case append its size entries directly.
  const std::string gray = "/ColorSpace /DeviceGray ";
  // Pixels are RGB, three bytes per pixel. Worked: at 2 bits 0x1b splits into levels 0, 1, 2, 3,
  // which scale to 00, 55, aa, ff; at 16 bits ff00 80ff 0001 keeps the high bytes ff 80 00; in the
  // colour key case 0x05 and 0x15 (21) lie outside [ 10 20 ] and show (ff), while 0x0f (15) lies
  // inside and is masked (00).
  const Case cases[] = {
      {"grey, 8 bits", gray + "/Width 2 /Height 1 /BitsPerComponent 8", "00ff", {},
       "000000ffffff"},
      {"grey, 4 bits", gray + "/Width 2 /Height 1 /BitsPerComponent 4", "0f", {}, "000000ffffff"},
      {"grey, 2 bits", gray + "/Width 4 /Height 1 /BitsPerComponent 2", "1b", {},
       "000000555555aaaaaaffffff"},
      {"grey, 1 bit, inverted by Decode", gray + "/Width 3 /Height 1 /BitsPerComponent 1 "
       "/Decode [ 1 0 ]", "a0", {}, "000000ffffff000000"},
      {"RGB, 16 bits: the high bytes", "/ColorSpace /DeviceRGB /Width 1 /Height 1 "
       "/BitsPerComponent 16", "ff0080ff0001", {}, "ff8000"},
      {"RGB with a Decode array inverting red", "/ColorSpace /DeviceRGB /Width 1 /Height 1 "
       "/BitsPerComponent 8 /Decode [ 1 0 0 1 0 1 ]", "ff1020", {}, "001020"},
      {"CMYK through the converter", "/ColorSpace /DeviceCMYK /Width 2 /Height 1 "
       "/BitsPerComponent 8", "ff00000000000080", {}, "00ffff7f7f7f"},
      {"Indexed: indexes past hival show the last entry",
       "/ColorSpace [ /Indexed /DeviceRGB 1 <ff000000ff00> ] /Width 3 /Height 1 "
       "/BitsPerComponent 8", "000105", {}, "ff000000ff0000ff00"},
      {"Indexed: entries past a short table read as zero",
       "/ColorSpace [ /Indexed /DeviceRGB 2 <ff0000> ] /Width 3 /Height 1 /BitsPerComponent 8",
       "000102", {}, "ff0000000000000000"},
      {"Indexed over CMYK, the table in a stream",
       "/ColorSpace [ /Indexed /DeviceCMYK 0 6 0 R ] /Width 1 /Height 1 /BitsPerComponent 8",
       "00", {"stream:|00ffff00"}, "ff0000"},
      {"ICCBased without Alternate: N components", "/ColorSpace [ /ICCBased 6 0 R ] /Width 1 "
       "/Height 1 /BitsPerComponent 8", "102030", {"stream:/N 3|00"}, "102030"},
      {"ICCBased with an Alternate", "/ColorSpace [ /ICCBased 6 0 R ] /Width 1 /Height 1 "
       "/BitsPerComponent 8", "40", {"stream:/N 3 /Alternate /DeviceGray|00"}, "404040"},
      {"a separation: ink darkens", "/ColorSpace [ /Separation /Spot /DeviceCMYK 6 0 R ] "
       "/Width 2 /Height 1 /BitsPerComponent 8", "00ff",
       {"<< /FunctionType 2 /Domain [ 0 1 ] /N 1 >>"}, "ffffff000000"},
      {"short data: the missing rows are zero", gray + "/Width 2 /Height 2 /BitsPerComponent 8",
       "80", {}, "808080000000000000000000"},
      {"hexadecimal run-length data", gray + "/Width 3 /Height 1 /BitsPerComponent 8 "
       "/Filter [ /ASCIIHexDecode /RunLengthDecode ]", "3032414142424242383e", {},
       "aaaaaabbbbbbbbbbbb"},
      {"a stencil mask paints the fill colour where its bits are 0",
       "/ImageMask true /Width 2 /Height 1", "40", {}, "ff0000ff0000", "ff00", 1},
      {"a stencil mask with Decode [ 1 0 ] paints where they are 1",
       "/ImageMask true /Width 2 /Height 1 /Decode [ 1 0 ]", "40", {}, "ff0000ff0000", "00ff", 1},
      {"colour key masking", gray + "/Width 3 /Height 1 /BitsPerComponent 8 /Mask [ 10 20 ]",
       "050f15", {}, "0505050f0f0f151515", "ff00ff", 4},
      {"a soft mask", gray + "/Width 2 /Height 1 /BitsPerComponent 8 /SMask 6 0 R", "0000",
       {"stream:/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8|0080"},
       "000000000000", "0080", 3},
      {"a stencil mask stream: 1 bits mask out", gray + "/Width 2 /Height 1 /BitsPerComponent 8 "
       "/Mask 6 0 R", "0000", {"stream:/Type /XObject /Subtype /Image /Width 2 /Height 1 "
       "/ImageMask true|80"}, "000000000000", "00ff", 2},
  };
  // Masks hold one byte per pixel, ff where the pixel shows: in the stencil case 0x40 gives bits 0
  // 1, so with the default Decode the first pixel is painted and the mask reads ff00, and Decode [
  // 1 0 ] swaps it to 00ff. Each case builds and parses its own document, so no objects pass
  // between cases.
  for (const Case& c : cases) {
    // Case data is written as hex and turned into bytes here; extra streams are converted inside
    // ImageDocument.
    const Decoded d = DecodeImage(ImageDocument(c.entries, FromHex(c.data), c.extra));
    // `what` labels every failure so its table row can be found.
    EXPECT_TRUE(d.ok) << c.what;
    EXPECT_EQ(d.pixels, c.pixels) << c.what;
    EXPECT_EQ(d.mask, c.mask) << c.what;
    EXPECT_EQ(d.mode, c.mode) << c.what;
  }
}

TEST(PdfImageDecoder, SizesPastTheLimitsOrTheDataAreNotDecoded) {
  const std::string gray = "/ColorSpace /DeviceGray /BitsPerComponent 8 ";
  struct Case {
    std::string entries;
    bool decoded;
  };
  // Cases expected to fail each break one rule: a width that is zero, negative or too large to
  // represent, a size too large for two bytes of data, a depth of 7, a Pattern space, or a JBIG2
  // filter.
  const Case cases[] = {
      {gray + "/Width 0 /Height 5", false},
      {gray + "/Width -3 /Height 5", false},
      {gray + "/Width 1e300 /Height 5", false},
      // 8192 x 4096 pixels from two bytes: past the data's budget.
      {gray + "/Width 8192 /Height 4096", false},
      // Within the allowance every image has, whatever its data: zero rows.
      {gray + "/Width 1024 /Height 1024", true},
      {"/ColorSpace /DeviceGray /BitsPerComponent 7 /Width 2 /Height 1", false},
      {"/ColorSpace /Pattern /BitsPerComponent 8 /Width 2 /Height 1", false},
      {gray + "/Width 2 /Height 1 /Filter /JBIG2Decode", false},
  };
  // Every case gets the same two data bytes, so only the dictionary decides the outcome.
  for (const Case& c : cases) {
    const Decoded d = DecodeImage(ImageDocument(c.entries, "\x01\x02"));
    EXPECT_EQ(d.ok, c.decoded) << c.entries;
    // The first twelve hex digits are the two pixels the data covers (010101 and 020202);
    // everything after them must be zero, so rows without data come out black.
    if (d.ok) {
      EXPECT_EQ(d.pixels.find_first_not_of('0', 12), std::string::npos) << c.entries;
    }
  }
  // Ties the 8192 x 4096 case to the limit: 33,554,432 pixels must exceed the allowance, so
  // raising the limit past it stops the build instead of quietly changing what that case tests.
  static_assert(uint64_t{8192} * 4096 > limits::kImageExpansionAllowance);
}

TEST(PdfImageDecoder, InlineImagesWithAbbreviationsAndNamedSpacesDecodeLikeXObjects) {
  // The page names an indexed space /P in its resources; the first inline image refers to it by
  // name, so decoding needs the page's resources as well as the image.
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 300 ] /Contents 4 0 R "
                 "/Resources << /ColorSpace << /P [ /Indexed /DeviceRGB 1 <0000ff00ff00> ] >> "
                 ">> >>")
      .Stream(4, "", "BI /W 2 /H 1 /BPC 8 /CS /P /F /AHx ID 0100> EI\n"
                     "BI /W 1 /H 1 /BPC 8 /CS /RGB /F /AHx ID 102030> EI\n"
                     "BI /W 2 /H 1 /IM true /D [ 1 0 ] ID \x40 EI\n"
                     "BI /W 2 /H 1 /BPC 8 /CS [ /I /G 1 <40c0> ] /F /AHx ID 0100> EI")
      .XRefTable()
      .Trailer("/Size 5 /Root 1 0 R")
      .StartXRef();
  TPDFDocument doc;
  ASSERT_TRUE(ReadFromText(doc, pdf.Text()));
  TDocumentResolver resolver(doc);
  // No fill colour is set on this decoder, and the stencil image's pixels come out all zero here;
  // only its mask shows where it paints.
  TPDFImageDecoder decoder(resolver);
  std::vector<std::string> pixels, masks;
  const TPDFObject* page = resolver.Resolve(3, 0);
  ASSERT_TRUE(page && page->AsDictionary());
  // Images are visited in content order, one callback each; image.Resources carries the resources
  // in force where the image is drawn, which DecodeInline uses to look up /P.
  ForEachDrawnImage(resolver, *page->AsDictionary(), [&](const TDrawnImage& image) {
    ASSERT_NE(image.Inline, nullptr);
    EXPECT_TRUE(decoder.DecodeInline(*image.Inline, image.Resources));
    pixels.push_back(ToHex(decoder.Bitmap()));
    masks.push_back(ToHex(decoder.Mask()));
  });
  // Worked: indexes 01 00 over the table 0000ff 00ff00 give 00ff00 then 0000ff; the fourth image's
  // grey table 40 c0 turns indexes 01 00 into c0c0c0 and 404040; the stencil's byte 0x40 with
  // Decode [ 1 0 ] paints only the second pixel, hence mask 00ff.
  EXPECT_EQ(pixels, (std::vector<std::string>{"00ff000000ff", "102030", "000000000000",
                                              "c0c0c0404040"}));
  EXPECT_EQ(masks, (std::vector<std::string>{"", "", "00ff", ""}));
}

// Rows of bits coded by hand: group 3 one-dimensional codes (white 2 =
// 0111, black 3 = 10, white 3 = 1000) and the same row under group 4
// (vertical modes against the white reference row).
TEST(CCITTDecoder, CodesEveryModeAndMarksItsRows) {
  // Eight columns make each row exactly one byte, so a decoded row compares as two hex digits.
  TCCITTParams p;
  p.Columns = 8;
  p.Rows = 2;
  // Row 1: white 2, black 3, white 3 = 0111 10 1000; row 2 likewise;
  // padded with zero bits.
  const std::string oneD = FromHex("7A1E80");  // 0111 1010 0001 1110 1000 0000
  TCCITTResult r = DecodeCCITT(oneD, p);
  EXPECT_EQ(r.RowsDecoded, 2);
  EXPECT_EQ(ToHex(r.Rows), "c7c7");  // 11000111: 0 bits black

  // With BlackIs1 each output byte is the complement: c7 becomes 38.
  p.BlackIs1 = true;
  EXPECT_EQ(ToHex(DecodeCCITT(oneD, p).Rows), "3838");

  // Group 4: row 1 against white: horizontal mode (001) white 2 black 3
  // (0111 10), then V0 closes at b1 = 8 (1); row 2 repeats row 1: V0 V0 V0
  // (111).
  p.K = -1;
  p.BlackIs1 = false;
  const std::string g4 = FromHex("2F78");  // 001 0111 10 1 | 111 000
  r = DecodeCCITT(g4, p);
  EXPECT_EQ(r.RowsDecoded, 2);
  EXPECT_EQ(ToHex(r.Rows), "c7c7");
  // Byte-aligned rows: the same codes, each row from a byte boundary; the
  // repacked codes are the unaligned ones.
  p.EncodedByteAlign = true;
  const std::string aligned = FromHex("2F40E0");  // 00101111 01000000 | 11100000
  r = DecodeCCITT(aligned, p);
  EXPECT_EQ(ToHex(r.Rows), "c7c7");
  // Repacking drops each aligned row's padding bits, so the result equals the unaligned group 4
  // codes 2F78.
  EXPECT_EQ(ToHex(RepackCCITTRows(aligned, r)), "2f78");

  // Broken data: the rows it did not reach stay white.
  p.EncodedByteAlign = false;
  // Three rows are asked of a single byte: 001 0111 1 starts row 1 but ends inside the code for
  // black 3.
  p.Rows = 3;
  r = DecodeCCITT(FromHex("2F"), p);
  EXPECT_LT(r.RowsDecoded, 3);
  // substr(2) skips row 1's byte; rows 2 and 3 read ff, all white, since BlackIs1 is off here.
  EXPECT_EQ(ToHex(r.Rows).substr(2), "ffff");
}

// A page drawing an image through a form whose resources are an indirect
// dictionary, a form that draws itself, and a CCITT image: FindImages
// finds each image once, makes a BMP file or a TIFF file of it, and adds
// them again when called again.
TEST(FindImages, SearchesFormsOnceThroughIndirectResourcesAndKeepsFiles) {
  // Image 5 can be reached several ways: through form 6 from page 1, again through form 6's own
  // /Me entry and through form 8, both sharing resource dictionary 7, and from page 10's
  // resources. Form 6 naming itself must not make the search loop.
  PdfText pdf;
  pdf.Header()
      .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [ 3 0 R 10 0 R ] /Count 2 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 300 ] /Contents 4 0 R "
                 "/Resources << /XObject << /Fm 6 0 R /Fax 9 0 R >> >> >>")
      .Stream(4, "", "/Fm Do /Fax Do")
      .Stream(5, "/Type /XObject /Subtype /Image /Width 3 /Height 1 /ColorSpace /DeviceRGB "
                 "/BitsPerComponent 8", FromHex("0000ff00ff00ff0000"))
      .Stream(6, "/Type /XObject /Subtype /Form /BBox [ 0 0 1 1 ] /Resources 7 0 R", "/Im Do")
      .Object(7, "<< /XObject << /Im 5 0 R /Me 6 0 R /Deep 8 0 R >> >>")
      .Stream(8, "/Type /XObject /Subtype /Form /BBox [ 0 0 1 1 ] /Resources 7 0 R", "")
      .Stream(9, "/Type /XObject /Subtype /Image /Width 8 /Height 2 /ImageMask true "
                 "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 8 >>",
              FromHex("2F78"))
      .Object(10, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 300 ] "
                  "/Resources << /XObject << /Again 5 0 R >> >> >>")
      .XRefTable()
      .Trailer("/Size 11 /Root 1 0 R")
      .StartXRef();
  const std::string path = platform::SystemTempPath() + "find-images.pdf";
  ASSERT_TRUE(platform::WriteWholeFile(path, pdf.Text()));
  TKestrel0712 api;
  // The API reports success as 1.
  ASSERT_EQ(api.LoadFromFile(path), 1);
  // Two distinct images, 5 and the fax image 9, however many routes lead to image 5.
  EXPECT_EQ(api.FindImages(), 2);
  ASSERT_EQ(api.ImageCount(), 2);

  // Image IDs are looked up by 1-based position; image 1 is the RGB image 5, whose ImageType is 2,
  // while the CCITT image's is 3.
  ASSERT_EQ(api.SelectImage(api.GetImageID(1)), 1);
  EXPECT_EQ(api.ImageWidth(), 3);
  EXPECT_EQ(api.ImageType(), 2);
  EXPECT_EQ(api.ImageFillColor(), 0x00FF00);  // the centre pixel, red in the low byte
  const std::string bmp = platform::SystemTempPath() + "find-images.bmp";
  ASSERT_EQ(api.SaveImageToFile(bmp), 1);
  Bytes file;
  ASSERT_TRUE(platform::ReadWholeFile(bmp, file));
  // Pixel data starts at byte 54, after the 14-byte file header and the 40-byte info header; three
  // pixels of three bytes make nine, padded to a multiple of four.
  EXPECT_EQ(file.substr(0, 2), "BM");
  // One row, padded to twelve bytes: blue, green, red per pixel.
  EXPECT_EQ(ToHex(file.substr(54)), "ff000000ff000000ff000000");

  ASSERT_EQ(api.SelectImage(api.GetImageID(2)), 1);
  EXPECT_EQ(api.ImageType(), 3);
  // The CCITT image is saved as TIFF, its encoded data written as the strip without being decoded.
  const std::string tif = platform::SystemTempPath() + "find-images.tif";
  ASSERT_EQ(api.SaveImageToFile(tif), 1);
  ASSERT_TRUE(platform::ReadWholeFile(tif, file));
  // II followed by 42 as a little-endian 16-bit number is the TIFF signature; the length argument
  // keeps the trailing zero byte in the string.
  EXPECT_EQ(file.substr(0, 4), std::string("II\x2a\x00", 4));
  EXPECT_EQ(ToHex(file.substr(128, 2)), "2f78");  // the fax data unchanged as the strip

  // A second search does not replace the list: it finds the same two images again and appends
  // them, doubling the count.
  EXPECT_EQ(api.FindImages(), 2);
  EXPECT_EQ(api.ImageCount(), 4);
}

}  // namespace
