// Images through the API object: adding them from files, file sections and
// strings, what they report, the selection, masks and decode arrays, and
// bad input that must add nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ImageFiles.h"
#include "document/Document.h"
#include "frame/API.h"
#include "images/Image.h"
#include "platform/Files.h"
#include "support/OutsideTools.h"

using namespace kestrel;
using namespace kestrel::testing;

namespace {

// Builds the path of a named corpus file under the directory the build passes in as
// KESTREL_SHARED_DIR. The file need not exist, and the page-count and bad-input tests use this to
// name missing files.
std::string CorpusPath(const std::string& name) {
  return std::string(KESTREL_SHARED_DIR) + "/corpus/imagefiles/" + name;
}

// A failed read is a non-fatal failure that names the file. The test then goes on with the buffer
// as it stands.
Bytes CorpusFile(const std::string& name) {
  Bytes data;
  EXPECT_TRUE(platform::ReadWholeFile(CorpusPath(name), data)) << name;
  return data;
}

// Writes `data` to a file of the test's own and gives its path.
std::string FileWith(const std::string& name, const Bytes& data) {
  // Every call with the same name writes to the same output file. For example, "padded" is
  // rewritten for each case of the first test before that case reads it.
  const std::string path = OutputPath("kestrel-image-list", name).string();
  EXPECT_TRUE(platform::WriteWholeFile(path, data));
  return path;
}

// The list is looked up through the API object's current document. After NewDocument or
// SelectDocument it is a different document's list.
TPDFImageList& ListOf(TKestrel0712& api) { return TPDFImageList::Of(*api.CurrentDocument); }

// The selected image's XObject dictionary.
TPDFDictionary* SelectedXObject(TKestrel0712& api) {
  // With nothing selected this returns null, so Entry can be used before any image is added.
  TPDFImage* image = ListOf(api).Selected();
  return image ? ListOf(api).XObjectDictionary(*image) : nullptr;
}

// A missing key, a missing dictionary or no selected image all give empty bytes. The tests
// therefore compare against "" to mean that an entry is absent.
Bytes Entry(TKestrel0712& api, const char* key) {
  TPDFDictionary* dict = SelectedXObject(api);
  TPDFObject* value = dict ? dict->GetValue(key) : nullptr;
  return value ? value->Serialize() : Bytes();
}

// Small PNG files: grey of one bit or eight, and RGB.
Bytes GreyPng(int depth, uint8_t value = 0) {
  // A row of 4 pixels at one bit fits in 1 byte, and at eight bits needs 4 bytes. Both rows are
  // filled with `value`, and PNG colour type 0 is greyscale.
  const int rowBytes = depth == 1 ? 1 : 4;
  return MakePng(4, 2, depth, 0, {Bytes(rowBytes, static_cast<char>(value)),
                                  Bytes(rowBytes, static_cast<char>(value))});
}
// PNG colour type 2 is RGB. Each of the 2 rows holds 2 pixels of 3 samples, which is 6 bytes, with
// every byte 0x10 in the first row and 0x20 in the second.
Bytes RgbPng() { return MakePng(2, 2, 8, 2, {Bytes(6, '\x10'), Bytes(6, '\x20')}); }

}  // namespace

// ---------------------------------------------------------------- adding

TEST(ImageList, EachKindOfFileIsAddedSelectedAndReportsItsProperties) {
  // Each row gives a corpus file and what the API must report for it. The same values are expected
  // whether the file is added by name, as a section or as a string.
  const struct {
    const char* file;
    int32_t width, height, type, xres, yres, units;
  } cases[] = {
      {"bmp-rgb24.bmp", 127, 64, 2, 0, 0, 0},
      {"gif-basic.gif", 128, 128, 2, 0, 0, 0},
      {"jpeg-baseline-rgb.jpg", 128, 128, 1, 96, 96, 2},
      {"jpeg-progressive.jpg", 256, 160, 1, 72, 72, 1},
      {"png-palette-8bit-basn3p08.png", 32, 32, 4, 96, 96, 2},
      {"tiff-lzw-rgb.tif", 128, 128, 3, 96, 96, 2},
      {"tiff-16bit-gray.tif", 64, 64, 3, 0, 0, 2},
  };
  // One API object collects the images of all cases. `ids` therefore ends up holding 21
  // identifiers (7 files, three ways each) in the order they were added.
  TKestrel0712 api;
  std::vector<int32_t> ids;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The same file three ways: by name, as a section of a larger file and
    // as a string.
    const Bytes data = CorpusFile(c.file);
    // "junk before" is 11 bytes long, so the section at offset 11 with length data.size() covers
    // the file exactly and leaves the trailing junk out.
    const std::string padded = FileWith("padded", "junk before" + data + "junk after");
    // The last argument is the page index. The TIFF page test shows that formats other than TIFF
    // ignore it.
    const int32_t byName = api.AddImageFromFile(CorpusPath(c.file), 1);
    const int32_t bySection =
        api.AddImageFromFileOffset(padded, 11, static_cast<int32_t>(data.size()), 1);
    const int32_t byString = api.AddImageFromString(data, 1);
    // Each identifier must be nonzero and selectable, and must report the row's values.
    for (int32_t id : {byName, bySection, byString}) {
      ASSERT_NE(id, 0);
      ids.push_back(id);
      ASSERT_EQ(api.SelectImage(id), 1);
      EXPECT_EQ(api.ImageWidth(), c.width);
      EXPECT_EQ(api.ImageHeight(), c.height);
      EXPECT_EQ(api.ImageType(), c.type);
      EXPECT_EQ(api.ImageHorizontalResolution(), c.xres);
      EXPECT_EQ(api.ImageVerticalResolution(), c.yres);
      EXPECT_EQ(api.ImageResolutionUnits(), c.units);
      EXPECT_EQ(api.ImageFillColor(), 0xFFFFFF);
    }
    // The loop selects the three images in turn. The last call was for byString, so this checks
    // that the selection holds after the property reads.
    EXPECT_EQ(api.SelectedImage(), byString);
  }
  // Every image has an identifier of its own, listed in the order added.
  ASSERT_EQ(api.ImageCount(), static_cast<int32_t>(ids.size()));
  // GetImageID counts from 1, so index i + 1 must give ids[i]. The inner loop compares each
  // identifier with every earlier one.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(api.GetImageID(static_cast<int32_t>(i + 1)), ids[i]);
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]);
  }
  // Index 0 and one past the count are out of range. Both give 0, the same value an add returns on
  // failure.
  EXPECT_EQ(api.GetImageID(0), 0);
  EXPECT_EQ(api.GetImageID(static_cast<int32_t>(ids.size() + 1)), 0);
  // Each has its own XObject and a resource name of the library's form.
  TPDFImageList& list = ListOf(api);
  // Each identifier must be found in the list. Its object number and resource name must differ
  // from those of every other image.
  for (int32_t id : ids) {
    const TPDFImage* image = list.Find(id);
    ASSERT_NE(image, nullptr);
    // The 17 bytes are the 9-byte prefix "KestrelIm" followed by 8 lowercase hexadecimal digits,
    // which are checked from offset 9 to the end.
    EXPECT_EQ(image->ResourceName.size(), 17u);
    EXPECT_EQ(image->ResourceName.rfind("KestrelIm", 0), 0u);
    EXPECT_EQ(image->ResourceName.find_first_not_of("0123456789abcdef", 9), Bytes::npos);
    for (int32_t other : ids)
      if (other != id) {
        EXPECT_NE(list.Find(other)->ObjectNumber, image->ObjectNumber);
        EXPECT_NE(list.Find(other)->ResourceName, image->ResourceName);
      }
  }
}

// Builds small JPEG files in memory: start of image, the given marker segments, a frame of 40 by
// 30 with the given component count, and the shared scan ending in end of image.
TEST(ImageList, JpegFilesAreStoredUnchangedWithTheirColourAndResolution) {
  const Bytes scan = Bytes("\xFF\xDA", 2) + Bytes("\x00\x08\x01\x01\x00\x00\x3F\x00", 8) +
                     "entropy coded data" + Bytes("\xFF\xD9", 2);
  auto jpeg = [&](const Bytes& markers, int components) {
    return Bytes("\xFF\xD8", 2) + markers + JpegFrame(40, 30, components) + scan;
  };
  // Three components give /DeviceRGB, one gives /DeviceGray, and four give /DeviceCMYK with an
  // inverting Decode. The table pairs a JFIF unit code of 1 with reported units 2, code 0 with
  // units 1, and no JFIF segment with zero resolution and units.
  const struct {
    Bytes file;
    const char* colorSpace;
    const char* decode;
    int32_t xres, yres, units;
  } cases[] = {
      {jpeg(JfifSegment(1, 300, 300), 3), "/DeviceRGB", "", 300, 300, 2},
      {jpeg(JfifSegment(0, 1, 2), 1), "/DeviceGray", "", 1, 2, 1},
      {jpeg("", 4), "/DeviceCMYK", "[ 1 0 1 0 1 0 1 0 ]", 0, 0, 0},
  };
  // All three cases share one API object. Each add selects its new image, so the reads that follow
  // apply to that image.
  TKestrel0712 api;
  for (const auto& c : cases) {
    ASSERT_NE(api.AddImageFromString(c.file, 1), 0);
    EXPECT_EQ(api.ImageWidth(), 40);
    EXPECT_EQ(api.ImageHeight(), 30);
    EXPECT_EQ(api.ImageType(), 1);
    EXPECT_EQ(api.ImageHorizontalResolution(), c.xres);
    EXPECT_EQ(api.ImageVerticalResolution(), c.yres);
    EXPECT_EQ(api.ImageResolutionUnits(), c.units);
    TPDFImage* image = ListOf(api).Selected();
    // The stream is fetched with generation 0 by the selected image's object number. Its raw data
    // must equal the input file byte for byte.
    TPDFObject* obj = api.CurrentDocument->ResolveIndirect(image->ObjectNumber, 0);
    ASSERT_NE(obj, nullptr);
    ASSERT_NE(obj->AsStream(), nullptr);
    EXPECT_EQ(obj->AsStream()->RawData(), c.file);
    // The order of the keys is checked as well as their presence. When Decode is present it sits
    // between ColorSpace and BitsPerComponent.
    std::vector<std::string> keys;
    for (const auto& e : obj->AsStream()->Dictionary()->Entries()) keys.push_back(e.Key->Value());
    std::vector<std::string> expected{"Length", "Type", "Subtype", "Width", "Height", "ColorSpace"};
    // An empty string's first character is the terminator, so only the CMYK case expects a Decode
    // key.
    if (*c.decode) expected.push_back("Decode");
    expected.insert(expected.end(), {"BitsPerComponent", "Filter"});
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(Entry(api, "ColorSpace"), c.colorSpace);
    EXPECT_EQ(Entry(api, "Decode"), c.decode);
    EXPECT_EQ(Entry(api, "Filter"), "/DCTDecode");
  }
}

// The index is held to the pages of the file. -4, 0 and 1 all give the first page (10 wide), while
// 3 and 7 give the third page (20 wide).
TEST(ImageList, ATiffPageIsChosenByItsIndexHeldToThePagesOfTheFile) {
  // The corpus file's pages are 10, 10 and 20 pixels wide.
  const std::string path = CorpusPath("tiff-multipage.tiff");
  TKestrel0712 api;
  for (auto [index, width] : {std::pair{-4, 10}, {0, 10}, {1, 10}, {3, 20}, {7, 20}}) {
    ASSERT_NE(api.AddImageFromFile(path, index), 0) << index;
    EXPECT_EQ(api.ImageWidth(), width) << index;
  }
  // Other formats ignore the index.
  EXPECT_NE(api.AddImageFromFile(CorpusPath("gif-basic.gif"), 9), 0);
}

// The expected counts are three for the multipage TIFF and one for each single-image file,
// including the animated GIF. They are zero for both metafiles, a missing file, plain text and an
// empty file.
TEST(ImageList, GetImagePageCountCountsTheImagesOfAFile) {
  const struct {
    std::string path;
    int32_t count;
  } cases[] = {
      {CorpusPath("tiff-multipage.tiff"), 3},   {CorpusPath("tiff-ccitt-g4.tif"), 1},
      {CorpusPath("jpeg-gray.jpg"), 1},         {CorpusPath("bmp-pal8-rle.bmp"), 1},
      {CorpusPath("png-rgba-8bit-basn6a08.png"), 1}, {CorpusPath("gif-animated.gif"), 1},
      {CorpusPath("emf-drawing.emf"), 0},       {CorpusPath("wmf-drawing.wmf"), 0},
      {CorpusPath("no-such-file.png"), 0},      {FileWith("text.txt", "plain text"), 0},
      {FileWith("empty.png", ""), 0},
  };
  TKestrel0712 api;
  for (const auto& c : cases) EXPECT_EQ(api.GetImagePageCount(c.path), c.count) << c.path;
}

// For every case the add must return 0, the count must stay at 1, and `good` must remain selected.
TEST(ImageList, BadInputAddsNothingAndLeavesTheSelectionAlone) {
  const Bytes png = RgbPng();
  const std::string pngFile = FileWith("good.png", png);
  const int32_t size = static_cast<int32_t>(png.size());
  Bytes bmpLookalike = MakeBmp(2, 2, 24, {}, Bytes(16, '\0'));
  bmpLookalike[6] = 1;  // "BM" with a nonzero word at byte 6 is no BMP
  // The first 20 bytes of the PNG hold its 8-byte signature and part of its first chunk, so the
  // image's header is incomplete.
  Bytes cutPng = png.substr(0, 20);
  // Width and height are both zero, and there are no rows.
  Bytes zeroDimensions = MakePng(0, 0, 8, 0, {});
  // Tags 256 and 257 are the TIFF width and height, here 100000 each, which makes 10^10 pixels.
  // The strip holds only "tiny".
  const Bytes hugeTiff = MakeTiff({TiffPage{{{256, 4, {100000}}, {257, 4, {100000}},
                                             {258, 3, {8}}, {259, 3, {1}}, {262, 3, {1}}},
                                            {"tiny"}}});
  const Bytes zeroBytes(64, '\0');

  TKestrel0712 api;
  // This first good image is the baseline: the count of 1 and the selection of `good` that every
  // case below must leave alone.
  const int32_t good = api.AddImageFromString(png, 1);
  ASSERT_NE(good, 0);
  const struct {
    const char* what;
    std::function<int32_t()> add;
  } cases[] = {
      {"missing file", [&] { return api.AddImageFromFile(CorpusPath("missing.png"), 1); }},
      {"a folder", [&] { return api.AddImageFromFile(std::string(KESTREL_SHARED_DIR), 1); }},
      {"an empty name", [&] { return api.AddImageFromFile("", 1); }},
      {"cut enhanced metafile",
       [&] { return api.AddImageFromFileOffset(CorpusPath("emf-drawing.emf"), 0, 200, 1); }},
      {"cut placeable metafile",
       [&] { return api.AddImageFromFileOffset(CorpusPath("wmf-drawing.wmf"), 0, 200, 1); }},
      {"empty string", [&] { return api.AddImageFromString("", 1); }},
      {"zero bytes", [&] { return api.AddImageFromString(zeroBytes, 1); }},
      {"not an image", [&] { return api.AddImageFromString("%PDF-1.4 not an image", 1); }},
      {"BMP look-alike", [&] { return api.AddImageFromString(bmpLookalike, 1); }},
      {"truncated PNG", [&] { return api.AddImageFromString(cutPng, 1); }},
      {"PNG of no size", [&] { return api.AddImageFromString(zeroDimensions, 1); }},
      {"TIFF of ten gigapixels", [&] { return api.AddImageFromString(hugeTiff, 1); }},
      {"negative offset", [&] { return api.AddImageFromFileOffset(pngFile, -1, size, 1); }},
      {"offset past the end", [&] { return api.AddImageFromFileOffset(pngFile, size + 5, 1, 1); }},
      {"section past the end", [&] { return api.AddImageFromFileOffset(pngFile, 1, size, 1); }},
      {"empty section", [&] { return api.AddImageFromFileOffset(pngFile, 0, 0, 1); }},
      {"negative length", [&] { return api.AddImageFromFileOffset(pngFile, 0, -10, 1); }},
      {"largest length", [&] {
         // The largest int32 length reaches far past the end of the file. The sum of offset and
         // length also sits at the edge of the int32 range.
         return api.AddImageFromFileOffset(pngFile, 0, std::numeric_limits<int32_t>::max(), 1);
       }},
  };
  // For example, "section past the end" starts at byte 1 and runs `size` bytes, which ends one
  // byte beyond the file. "offset past the end" starts 5 bytes beyond it.
  for (const auto& c : cases) {
    EXPECT_EQ(c.add(), 0) << c.what;
    EXPECT_EQ(api.ImageCount(), 1) << c.what;
    EXPECT_EQ(api.SelectedImage(), good) << c.what;
  }
  // The whole file as a section is fine.
  EXPECT_NE(api.AddImageFromFileOffset(pngFile, 0, size, 1), 0);
}

// Each cut is a prefix of the file, starting with the empty prefix at cut 0.
TEST(ImageList, EveryCutOfTheCorpusFilesAddsAnImageOrNothing) {
  // A cut file is refused or gives an image whose XObject saves to a file
  // the outside readers accept. (A JPEG file is stored as it is, so a cut
  // one is as broken in the PDF as it was; those are only added and drawn.)
  TKestrel0712 others, jpegs;
  int32_t added = 0;
  for (const char* name : {"png-interlaced-rgb16-basi2c16.png", "tiff-lzw-rgb.tif",
                           "tiff-ccitt-g4.tif", "gif-animated.gif", "bmp-pal8-rle.bmp",
                           "jpeg-progressive.jpg"}) {
    // Images are split by file name between two API objects. Only `others` is saved and checked;
    // the JPEG cuts go to `jpegs`, where they are only added and drawn.
    TKestrel0712& api = Bytes(name).rfind("jpeg", 0) == 0 ? jpegs : others;
    const Bytes file = CorpusFile(name);
    // The step of 1 + size / 40 gives about 40 cuts whatever the file's size. For example, a
    // 4000-byte file is cut at 0, 101, 202 and so on.
    for (std::size_t cut = 0; cut < file.size(); cut += 1 + file.size() / 40) {
      const int32_t before = api.ImageCount();
      const int32_t id = api.AddImageFromString(file.substr(0, cut), 1);
      // The count must grow by exactly one when a nonzero identifier comes back, and by none on
      // refusal.
      EXPECT_EQ(api.ImageCount(), before + (id ? 1 : 0)) << name << " cut at " << cut;
      if (id) {
        ++added;
        // Drawing each added image puts it into the page's content and resources, so the saved
        // file carries its XObject.
        EXPECT_EQ(api.DrawImage(0, 792, 10, 10), 1);
      }
    }
  }
  // At least one cut must give an image, or the save and check below would prove nothing about cut
  // files.
  EXPECT_GT(added, 0);
  const std::string path = OutputPath("kestrel-image-list", "cuts.pdf").string();
  ASSERT_EQ(others.SaveToFile(path), 1);
  // RunPdfCheck returns an empty string when the outside readers report nothing.
  EXPECT_EQ(RunPdfCheck(path), "");
}

// ---------------------------------------------------------------- selection

TEST(ImageSelection, ImagesBelongToTheirDocumentAndSelectingItSelectsItsFirstImage) {
  // A fresh API object has a current document; its identifier is kept for the switches below.
  TKestrel0712 api;
  const int32_t firstDoc = api.SelectedDocument();
  // Without images every property reads 0 and nothing can be drawn.
  EXPECT_EQ(api.SelectedImage(), 0);
  EXPECT_EQ(api.ImageWidth(), 0);
  EXPECT_EQ(api.ImageHeight(), 0);
  EXPECT_EQ(api.ImageType(), 0);
  EXPECT_EQ(api.ImageHorizontalResolution(), 0);
  EXPECT_EQ(api.ImageResolutionUnits(), 0);
  EXPECT_EQ(api.ImageFillColor(), 0);
  EXPECT_EQ(api.SelectImage(0), 0);
  EXPECT_EQ(api.DrawImage(0, 0, 10, 10), 0);
  EXPECT_EQ(api.SetImageMask(0, 0, 0, 1, 1, 1), 0);
  EXPECT_EQ(api.ReverseImage(1), 0);

  // Adding `b` after `a` leaves `b` selected, as the next check shows.
  const int32_t a = api.AddImageFromString(RgbPng(), 1);
  const int32_t b = api.AddImageFromString(GreyPng(8), 1);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_EQ(api.SelectedImage(), b);
  // The new document becomes current, and its image list starts empty.
  const int32_t secondDoc = api.NewDocument();
  EXPECT_EQ(api.SelectedImage(), 0);
  EXPECT_EQ(api.ImageCount(), 0);
  EXPECT_EQ(api.SelectImage(a), 0);  // an image of another document
  const int32_t c = api.AddImageFromString(RgbPng(), 1);
  EXPECT_EQ(api.SelectImage(firstDoc), 0);  // a document's identifier
  EXPECT_EQ(api.SelectImage(c), 1);

  // Back on the first document its first image is selected, not the one
  // selected when it was left.
  ASSERT_EQ(api.SelectDocument(firstDoc), 1);
  EXPECT_EQ(api.SelectedImage(), a);
  // `c` belongs to the second document, so selecting it here fails, while `b` of this document can
  // be selected.
  EXPECT_EQ(api.SelectImage(c), 0);
  EXPECT_EQ(api.SelectImage(b), 1);
  // Returning to the second document selects its first and only image, `c`.
  ASSERT_EQ(api.SelectDocument(secondDoc), 1);
  EXPECT_EQ(api.SelectedImage(), c);
}

// These six property reads must reset ErrorCode to 0, whatever nonzero value was set before each
// call.
TEST(ImageSelection, PropertyCallsClearTheErrorCode) {
  TKestrel0712 api;
  const std::vector<std::pair<const char*, std::function<void()>>> clearing{
      {"ImageCount", [&] { api.ImageCount(); }},
      {"GetImageID", [&] { api.GetImageID(1); }},
      {"ImageWidth", [&] { api.ImageWidth(); }},
      {"ImageHeight", [&] { api.ImageHeight(); }},
      {"ImageType", [&] { api.ImageType(); }},
      {"ImageFillColor", [&] { api.ImageFillColor(); }},
  };
  for (const auto& [name, call] : clearing) {
    api.ErrorCode = 202;
    call();
    EXPECT_EQ(api.ErrorCode, 0) << name;
  }
  // ImageResolutionUnits, SelectedImage and a failed AddImageFromFile must leave the value set
  // here unchanged.
  api.ErrorCode = 202;
  api.ImageResolutionUnits();
  api.SelectedImage();
  api.AddImageFromFile("missing", 1);
  EXPECT_EQ(api.ErrorCode, 202);
}

// ---------------------------------------------------------------- masks

TEST(ImageMasks, ColourKeyValuesAreClampedAndScaledToBytes) {
  TKestrel0712 api;
  ASSERT_NE(api.AddImageFromString(RgbPng(), 1), 0);
  // Arguments give the low values for red, green and blue, then the high ones. The array pairs low
  // and high for each component, scaled by 255 and rounded: 0.5 gives 127.5, written 128, and 0.2
  // gives 51.
  EXPECT_EQ(api.SetImageMask(0.5, 0, 0, 1, 0.2, 0.2), 1);
  EXPECT_EQ(Entry(api, "Mask"), "[ 128 255 0 51 0 51 ]");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Values are held to 0..1 before scaling: -1 gives 0, 2 gives 255, and NaN gives 0. 0.002 × 255
  // = 0.51 rounds to 1, and 0.998 × 255 = 254.49 rounds to 254.
  EXPECT_EQ(api.SetImageMask(-1, 2, nan, 0.002, 0.998, 1), 1);
  EXPECT_EQ(Entry(api, "Mask"), "[ 0 1 255 254 0 255 ]");
  // Four pairs for C, M, Y and K. 0.1 and 0.9 give 26 and 230, while 0.3 and 0.7 give 76 and 178,
  // since those products fall just below the half in doubles.
  EXPECT_EQ(api.SetImageMaskCMYK(0, 0.1, 0.2, 0.3, 1, 0.9, 0.8, 0.7), 1);
  EXPECT_EQ(Entry(api, "Mask"), "[ 0 255 26 230 51 204 76 178 ]");
}

TEST(ImageMasks, StencilAndGreyImagesBecomeMasksOfOtherImages) {
  TKestrel0712 api;
  const int32_t stencil = api.AddImageFromString(GreyPng(1), 1);
  // Type 1 makes the one-bit grey image a stencil: ImageMask becomes true and ColorSpace is
  // removed.
  ASSERT_EQ(api.SetImageAsMask(1), 1);
  EXPECT_EQ(Entry(api, "ImageMask"), "true");
  EXPECT_EQ(Entry(api, "ColorSpace"), "");
  const int32_t grey = api.AddImageFromString(GreyPng(8), 1);
  const int32_t rgb = api.AddImageFromString(RgbPng(), 1);
  const int32_t jpeg = api.AddImageFromFile(CorpusPath("jpeg-gray.jpg"), 1);
  const int32_t photo = api.AddImageFromString(RgbPng(), 1);
  // Gives the text "N 0 R" that a Mask or SMask entry serializes to for the image with that
  // identifier.
  auto objectOf = [&](int32_t id) {
    return std::to_string(ListOf(api).Find(id)->ObjectNumber) + " 0 R";
  };

  ASSERT_EQ(api.SelectImage(photo), 1);
  // A stencil becomes the photo's Mask, while a grey image, including a JPEG one, becomes its
  // SMask.
  EXPECT_EQ(api.SetImageMaskFromImage(stencil), 1);
  EXPECT_EQ(Entry(api, "Mask"), objectOf(stencil));
  EXPECT_EQ(api.SetImageMaskFromImage(grey), 1);
  EXPECT_EQ(Entry(api, "SMask"), objectOf(grey));
  EXPECT_EQ(api.SetImageMaskFromImage(jpeg), 1);  // grey, whatever its filter
  EXPECT_EQ(Entry(api, "SMask"), objectOf(jpeg));
  // Neither a stencil nor a plain grey image, an image that has a mask
  // itself, the image itself, or no image of this document: no mask.
  EXPECT_EQ(api.SetImageMaskFromImage(rgb), 0);
  EXPECT_EQ(api.SetImageMaskFromImage(photo), 0);
  EXPECT_EQ(api.SetImageMaskFromImage(123456), 0);
  // Once `grey` has its own mask it can no longer mask another image. The refused call leaves
  // `rgb` with no SMask entry.
  ASSERT_EQ(api.SelectImage(grey), 1);
  ASSERT_EQ(api.SetImageMaskFromImage(stencil), 1);
  ASSERT_EQ(api.SelectImage(rgb), 1);
  EXPECT_EQ(api.SetImageMaskFromImage(grey), 0);
  EXPECT_EQ(Entry(api, "SMask"), "");

  // The saved document is one the outside readers accept.
  ASSERT_EQ(api.SelectImage(photo), 1);
  // Drawing the masked photo puts it and the images it refers to into the saved file for the
  // outside check.
  ASSERT_EQ(api.DrawImage(100, 700, 100, 100), 1);
  const std::string path = OutputPath("kestrel-image-list", "masks.pdf").string();
  ASSERT_EQ(api.SaveToFile(path), 1);
  EXPECT_EQ(RunPdfCheck(path), "");
}

TEST(ImageMasks, SetImageAsMaskTurnsGreyImagesIntoMasksAndBack) {
  TKestrel0712 api;
  // A one-bit grey image becomes a stencil and back a grey image.
  ASSERT_NE(api.AddImageFromString(GreyPng(1), 1), 0);
  // A colour-key Mask set first is removed when the image becomes a stencil, as the check of
  // "Mask" shows.
  EXPECT_EQ(api.SetImageMask(0, 0, 0, 1, 1, 1), 1);
  EXPECT_EQ(api.SetImageAsMask(1), 1);
  EXPECT_EQ(Entry(api, "ImageMask"), "true");
  EXPECT_EQ(Entry(api, "ColorSpace"), "");
  EXPECT_EQ(Entry(api, "Mask"), "");
  EXPECT_EQ(api.SetImageAsMask(1), 1);  // a stencil stays one
  EXPECT_EQ(Entry(api, "ImageMask"), "true");
  // Type 2 turns the stencil back into a one-bit /DeviceGray image with ImageMask false.
  EXPECT_EQ(api.SetImageAsMask(2), 1);
  EXPECT_EQ(Entry(api, "ImageMask"), "false");
  EXPECT_EQ(Entry(api, "ColorSpace"), "/DeviceGray");
  EXPECT_EQ(Entry(api, "BitsPerComponent"), "1");
  // Eight-bit grey can only be a soft mask's kind of image.
  ASSERT_NE(api.AddImageFromString(GreyPng(8), 1), 0);
  // A refused call writes no ImageMask entry at all.
  EXPECT_EQ(api.SetImageAsMask(1), 0);
  EXPECT_EQ(Entry(api, "ImageMask"), "");
  EXPECT_EQ(api.SetImageAsMask(2), 1);
  EXPECT_EQ(Entry(api, "ImageMask"), "false");
  // Colour images, and types other than 1 and 2, change nothing.
  ASSERT_NE(api.AddImageFromString(RgbPng(), 1), 0);
  // Every type is refused for an RGB image, and its ColorSpace stays /DeviceRGB.
  for (int32_t type : {1, 2, 0, 3, -1}) EXPECT_EQ(api.SetImageAsMask(type), 0) << type;
  EXPECT_EQ(Entry(api, "ImageMask"), "");
  EXPECT_EQ(Entry(api, "ColorSpace"), "/DeviceRGB");
}

TEST(ImageDecode, ReverseImageAddsInvertsAndRemovesTheDecodeArray) {
  TKestrel0712 api;
  ASSERT_NE(api.AddImageFromString(GreyPng(8), 1), 0);
  // With no Decode entry, the call adds the inverting [ 1 0 ] and returns 0. A second call finds
  // the inversion, writes [ 0 1 ] and returns 1, and ReverseImage(1) then removes the entry.
  EXPECT_EQ(api.ReverseImage(0), 0);
  EXPECT_EQ(Entry(api, "Decode"), "[ 1 0 ]");
  EXPECT_EQ(api.ReverseImage(0), 1);
  EXPECT_EQ(Entry(api, "Decode"), "[ 0 1 ]");
  EXPECT_EQ(api.ReverseImage(1), 1);
  EXPECT_EQ(Entry(api, "Decode"), "");

  ASSERT_NE(api.AddImageFromString(RgbPng(), 1), 0);
  EXPECT_EQ(api.ReverseImage(0), 0);
  // Three components give three inverting pairs.
  EXPECT_EQ(Entry(api, "Decode"), "[ 1 0 1 0 1 0 ]");
  // A CMYK JPEG comes with the inverting array.
  ASSERT_NE(api.AddImageFromFile(CorpusPath("jpeg-cmyk-adobe.jpg"), 1), 0);
  // The CMYK file already carries the inverting array, so this call turns it back to [ 0 1 ] for
  // each of the four components and returns 1.
  EXPECT_EQ(api.ReverseImage(0), 1);
  EXPECT_EQ(Entry(api, "Decode"), "[ 0 1 0 1 0 1 0 1 ]");

  // Arrays that are not a plain inversion, or of the wrong length, stay.
  for (const char* odd : {"[ 0 1 1 0 0 1 0 1 ]", "[ 0 1 ]", "[ 0 0.5 0 1 0 1 0 1 ]", "/Name"}) {
    TPDFDictionary* dict = SelectedXObject(api);
    // The odd value is written straight into the dictionary through the document's pool. It is
    // compared after serializing a fresh parse, because Entry returns serialized text.
    dict->SetValueByName("Decode", api.CurrentDocument->Pool().Parse(odd));
    EXPECT_EQ(api.ReverseImage(0), 0) << odd;
    EXPECT_EQ(Entry(api, "Decode"), api.CurrentDocument->Pool().Parse(odd)->Serialize());
  }
}

// ---------------------------------------------------------------- files

TEST(ImageFiles, SaveImageToFileWritesWhatTheImageHolds) {
  TKestrel0712 api;
  const std::string target = OutputPath("kestrel-image-list", "saved.bin").string();
  EXPECT_EQ(api.SaveImageToFile(target), 0);  // no image selected
  ASSERT_NE(api.AddImageFromFile(CorpusPath("jpeg-gray.jpg"), 1), 0);
  // Writing earlier contents first shows that the save replaces them rather than leaving the file
  // untouched.
  ASSERT_TRUE(platform::WriteWholeFile(target, "previous contents"));
  // An image added from a file holds no source data: the file is emptied.
  EXPECT_EQ(api.SaveImageToFile(target), 1);
  Bytes written;
  ASSERT_TRUE(platform::ReadWholeFile(target, written));
  EXPECT_EQ(written, "");
  // Saving to a path inside a folder that does not exist returns 0.
  EXPECT_EQ(api.SaveImageToFile(target + ".missing-folder/x.jpg"), 0);
}

TEST(ImageFiles, CompressImagesAppliesToSamplesAddedLaterAndPngAndGifAlwaysAre) {
  const Bytes bmp = CorpusFile("bmp-rgb24.bmp");
  const Bytes gif = CorpusFile("gif-basic.gif");
  const Bytes png = RgbPng();
  TKestrel0712 api;
  // Only 0 and 1 are accepted; 2 returns 0.
  EXPECT_EQ(api.CompressImages(2), 0);
  for (int32_t compress : {0, 1}) {
    ASSERT_EQ(api.CompressImages(compress), 1);
    ASSERT_NE(api.AddImageFromString(bmp, 1), 0);
    // BMP samples get /FlateDecode only when compression was on at the time of adding. The image's
    // CompressSamples field records that setting.
    EXPECT_EQ(Entry(api, "Filter"), compress ? "/FlateDecode" : "") << compress;
    EXPECT_EQ(ListOf(api).Selected()->CompressSamples, compress == 1);
    // GIF and PNG images get /FlateDecode under either setting.
    for (const Bytes* always : {&gif, &png}) {
      ASSERT_NE(api.AddImageFromString(*always, 1), 0);
      EXPECT_EQ(Entry(api, "Filter"), "/FlateDecode") << compress;
    }
  }
}

TEST(ImageFiles, TheSelectedImageIsReachableForPageEntries) {
  // Other parts of the library (a page's thumbnail) refer to the selected
  // image's XObject.
  TKestrel0712 api;
  TPDFImageList& list = ListOf(api);
  // With no image selected there is no reference to give.
  EXPECT_EQ(list.NewSelectedImageReference(), nullptr);
  ASSERT_NE(api.AddImageFromString(RgbPng(), 1), 0);
  // The caller owns the returned reference and releases it at the end of the test.
  TPDFIndRef* ref = list.NewSelectedImageReference();
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->Number, list.Selected()->ObjectNumber);
  ASSERT_NE(ref->Resolve(), nullptr);
  EXPECT_EQ(ref->Resolve()->AsStream()->Dictionary()->GetText("Subtype"), "Image");
  ref->Release();
}

TEST(ImageFiles, PageThumbnailIsTheSelectedImage) {
  TKestrel0712 api;
  EXPECT_EQ(api.SetPageThumbnail(), 0);  // no image selected
  // The test expects 2 back from adding one page to the new document.
  ASSERT_EQ(api.NewPages(1), 2);
  const int32_t image = api.AddImageFromString(RgbPng(), 1);
  ASSERT_NE(image, 0);
  ASSERT_EQ(api.SelectPage(2), 1);
  EXPECT_EQ(api.SetPageThumbnail(), 1);
  // The saved bytes are reloaded to show they parse with two pages, then written to a file for the
  // outside tools.
  const Bytes saved = api.SaveToString();
  TKestrel0712 reader;
  ASSERT_EQ(reader.LoadFromString(saved), 1);
  ASSERT_EQ(reader.PageCount(), 2);
  const std::string path = FileWith("thumbnail.pdf", saved);
  EXPECT_EQ(RunPdfCheck(path), "");
  // One page has a thumbnail, and it names the image's object; mutool
  // finds it on the second page.
  const size_t at = saved.find("/Thumb ");
  ASSERT_NE(at, Bytes::npos);
  // Searching again from one byte past the first match finds none, so only one page has a
  // thumbnail.
  EXPECT_EQ(saved.find("/Thumb ", at + 1), Bytes::npos);
  int status = 0;
  // mutool must exit with status 0 and show /Image at that path in the object tree.
  const std::string shown =
      CommandOutput("mutool show " + path + " trailer/Root/Pages/Kids/2/Thumb/Subtype", status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(shown.find("/Image"), std::string::npos) << shown;
}
