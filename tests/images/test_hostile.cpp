// Truncated, corrupt and hostile image files: each is refused, or read into
// an image whose samples are exactly as long as its size calls for; none
// crashes, reads outside the file or allocates for a size the file cannot
// fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ImageFiles.h"
#include "Limits.h"
#include "images/ImageDecoder.h"
#include "objects/Structure.h"
#include "platform/Files.h"

using namespace kestrel;
using namespace kestrel::testing;

namespace {

// Reads the file and, when it is accepted, makes its XObject; the samples
// must fill the image exactly.
std::optional<DecodedImage> ReadAndCheck(const Bytes& file) {
  // Reads the first image of the file; a refused file comes back as an empty optional and skips
  // every check below.
  std::optional<DecodedImage> image = ReadImageFile(file, 1);
  if (!image) return image;
  EXPECT_GT(image->Width, 0);
  EXPECT_GT(image->Height, 0);
  // Only sample-encoded images are held decoded; DCT and CCITT images keep their compressed data,
  // so their length says nothing about the pixel count.
  if (image->Encoding == ImageEncoding::Samples) {
    EXPECT_EQ(image->Data.size(), image->RowBytes() * static_cast<std::size_t>(image->Height));
  }
  // A bare structure whose number callback hands object 7, generation 0 to every object, so
  // NewImageXObject can build its objects without a document.
  TPDFStructure pool;
  pool.AssignNumber = [](TPDFObject*) { return std::pair<int32_t, int32_t>{7, 0}; };
  // The name callback yields S1, S2 and so on, one new name each time the XObject code asks.
  int names = 0;
  EXPECT_NE(NewImageXObject(pool, *image, false, [&] { return "S" + std::to_string(++names); }),
            nullptr);
  return image;
}

// Concatenates `piece` the given number of times; zero times gives an empty string.
Bytes Repeat(std::string_view piece, std::size_t times) {
  Bytes out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Starts from an 8-bit, one-sample page of the given size and compression with photometric value
// 1, then lets `more` replace a field of the same tag in place or add a new one. MakeTiff sorts
// the fields by tag later, so their order here does not matter.
TiffPage Page(uint32_t w, uint32_t h, uint32_t compression, std::vector<Bytes> strips,
              std::vector<TiffField> more = {}) {
  TiffPage page;
  page.fields = {{256, 4, {w}}, {257, 4, {h}}, {258, 3, {8}}, {259, 3, {compression}},
                 {262, 3, {1}}};
  for (const TiffField& f : more) {
    auto same = std::find_if(page.fields.begin(), page.fields.end(),
                             [&](const TiffField& g) { return g.tag == f.tag; });
    if (same != page.fields.end()) {
      *same = f;
    } else {
      page.fields.push_back(f);
    }
  }
  page.strips = std::move(strips);
  return page;
}

// A TIFF with its strip offset set to `offset` whatever the data.
Bytes TiffWithStripAt(uint32_t offset, uint32_t count) {
  // The page has no strips, so MakeTiff adds no 273 or 279 of its own and the offset and count
  // given here are written unchanged.
  return MakeTiff({Page(4, 4, 1, {}, {{273, 4, {offset}}, {279, 4, {count}}})});
}

// The file with the count of `tag` in its first directory changed.
Bytes WithCount(Bytes file, uint16_t tag, uint32_t count) {
  // Reads the first directory's offset from bytes 4 and 5 as little-endian and the entry count
  // from the low byte only. It therefore works on MakeTiff's little-endian files whose first
  // directory lies below 65536 and holds fewer than 256 entries.
  const std::size_t dir = static_cast<uint8_t>(file[4]) | static_cast<uint8_t>(file[5]) << 8;
  for (std::size_t i = 0; i < static_cast<uint8_t>(file[dir]); ++i) {
    // Entries are 12 bytes each after the 2-byte entry count; the count field sits 4 bytes into an
    // entry, after the tag and type.
    const std::size_t pos = dir + 2 + 12 * i;
    if ((static_cast<uint8_t>(file[pos]) | static_cast<uint8_t>(file[pos + 1]) << 8) != tag) continue;
    Bytes le;
    PutLE(le, count, 4);
    file.replace(pos + 4, 4, le);
  }
  return file;
}

Bytes Bmp24(int32_t w, int32_t h, std::size_t dataBytes) {
  // Filler bytes of 0x40 stand in for pixel data, and `dataBytes` is free to fall short of what
  // the width and height need.
  return MakeBmp(w, h, 24, {}, Bytes(dataBytes, '\x40'));
}

}  // namespace

TEST(HostileImages, EachIsRefusedOrReadWithinItsSize) {
  const Bytes sig("\x89PNG\r\n\x1A\n", 8);
  const Bytes tinyIdat = PngChunk("IDAT", Zlib(Bytes(8, '\0')));
  const Bytes grey4 = Bytes{0, 0, 0, 0x3F, 0x7F, 0, 0, 0, 0, 0x3F, 0x7F, 0};
  // LZW codes that never end: a 4 x 4 frame given a megabyte of them.
  GifFrame endless{0, 0, 4, 4, {}, false, std::vector<uint8_t>(1 << 20, 1), 2};
  // With no indices GifCodes writes only the end code, so this frame carries no pixel codes at
  // all.
  GifFrame onlyClears{0, 0, 4, 4, {}, false, {}, 2};
  // Twelve bytes are four RGB entries. TableSizeField(12) stops at 1 because 3 << 2 is not below
  // 12, and a field of 1 stands for 2^(1+1) = 4 entries.
  const Bytes table = Bytes("\x00\x00\x00\xFF\xFF\xFF\x10\x20\x30\x40\x50\x60", 12);
  Bytes clears = MakeGif(4, 4, table, 2, {onlyClears});
  // A TIFF LZW strip of clear codes and literals far past the strip.
  Bytes lzwStrip;
  // 200000 pieces of 4 bytes make an 800000-byte strip for a 4 x 4 image.
  for (int i = 0; i < 200000; ++i) lzwStrip += Bytes("\x80\x10\x20\x08", 4);  // 256 'A' 'A' ...
  std::vector<uint32_t> shortMap(3 * 16, 0x8000);  // 4-bit palette with 16 of 256 entries
  const struct {
    const char* what;
    Bytes file;
    // A width of 0 marks a file that must be refused; the height is then ignored.
    int32_t width;  // 0: refused
    int32_t height;
  } cases[] = {
      // Declared sizes far past what the file could fill.
      {"PNG of 100000 x 100000", sig + PngHeader(100000, 100000, 8, 0) + tinyIdat, 0, 0},
      {"PNG of 16000 x 16000 in a few bytes", sig + PngHeader(16000, 16000, 8, 2) + tinyIdat, 0, 0},
      {"PNG width past int32", sig + PngHeader(0x80000000u, 1, 8, 0) + tinyIdat, 0, 0},
      {"BMP of 100000 x 100000", Bmp24(100000, 100000, 4), 0, 0},
      {"BMP with the lowest height", Bmp24(4, INT32_MIN, 4), 0, 0},
      {"BMP of 9000 x 9000 in a few bytes", Bmp24(9000, 9000, 64), 0, 0},
      {"TIFF of 70000 x 70000", MakeTiff({Page(70000, 70000, 1, {"x"})}), 0, 0},
      {"TIFF tiles of a million pixels a side",
       MakeTiff({Page(16, 16, 1, {}, {{322, 4, {1u << 20}}, {323, 4, {1u << 20}},
                                       {324, 4, {8}}, {325, 4, {16}}})}), 0, 0},
      {"GIF screen of 65535 x 65535", MakeGif(65535, 65535, table, 0, {}), 0, 0},
      {"GIF screen of 8000 x 8000 in a few bytes", MakeGif(8000, 8000, table, 0, {}), 0, 0},
      {"JPEG of 65535 x 65535 (passed through, nothing decoded)",
       "\xFF\xD8" + JpegFrame(65535, 65535, 3), 65535, 65535},
      // Sizes that disagree with the data.
      {"PNG declaring more rows than its data holds",
       sig + PngHeader(4, 4, 8, 0) + PngChunk("IDAT", Zlib(Bytes(5, '\x01'))), 4, 4},
      {"PNG whose data goes on past the image",
       sig + PngHeader(1, 1, 8, 0) + PngChunk("IDAT", Zlib(Bytes(5000, '\x01'))), 1, 1},
      {"BMP whose rows stop early", Bmp24(10, 10, 10), 10, 10},
      {"TIFF strip shorter than the image", MakeTiff({Page(100, 100, 1, {"0123456789"})}), 100,
       100},
      {"GIF frame larger than the screen",
       MakeGif(2, 2, table, 0, {{1, 1, 300, 300, {}, false, std::vector<uint8_t>(90000, 1), 2}}),
       2, 2},
      {"GIF frame off the screen",
       MakeGif(2, 2, table, 0, {{5000, 5000, 3, 3, {}, false, std::vector<uint8_t>(9, 1), 2}}), 2,
       2},
      // Palettes too short for their indices.
      {"TIFF colour map shorter than its depth needs",
       MakeTiff({Page(2, 1, 1, {"\x01\xFF"}, {{262, 3, {3}}, {320, 3, shortMap}})}), 0, 0},
      {"PNG palette of two entries for 8-bit indices",
       MakePng(2, 1, 8, 3, {"\x01\xFF"}, PngChunk("PLTE", "\x01\x02\x03\x04\x05\x06")), 2, 1},
      {"BMP palette of two entries for 8-bit indices",
       MakeBmp(2, 1, 8, {0x102030, 0x405060}, Bytes("\x01\xFF\0\0", 4)), 2, 1},
      {"BMP palette cut off by the end of the file",
       MakeBmp(2, 1, 8, {}, "").substr(0, 54) + Bytes(2, '\0'), 0, 0},
      {"GIF index past its colour table", MakeGif(2, 1, table, 0, {{0, 0, 2, 1, {}, false, {3, 3}, 2}}),
       2, 1},
      // Offsets past the end.
      {"TIFF strip offset past the end", TiffWithStripAt(1 << 30, 16), 0, 0},
      {"TIFF strip byte count past the end", TiffWithStripAt(8, 1 << 30), 4, 4},
      {"TIFF second strip past the end",
       MakeTiff({Page(4, 2, 1, {}, {{273, 4, {8, 1u << 31}}, {278, 4, {1}}, {279, 4, {4, 4}}})}),
       4, 2},
      {"TIFF directory past the end", Bytes("II*\0\xFF\xFF\xFF\x7F", 8), 0, 0},
      {"TIFF offsets and counts of different lengths",
       MakeTiff({Page(4, 2, 1, {}, {{273, 4, {8, 8}}, {279, 4, {4}}})}), 0, 0},
      // The counts move the offsets out of the directory into the strip
      // data, where they point nowhere.
      {"TIFF with strip counts in the billions",
       WithCount(WithCount(MakeTiff({Page(4, 2, 1, {"abcdefgh"})}), 273, 0x7FFFFFFF), 279,
                 0x7FFFFFFF),
       0, 0},
      {"BMP pixel data offset past the end", MakeBmp(2, 2, 24, {}, "").replace(10, 4, "\xFF\xFF\0\0"),
       0, 0},
      {"TIFF fax strips that all name the same bytes",
       MakeTiff({Page(64, 4000, 4, {}, {{273, 4, std::vector<uint32_t>(4000, 8)}, {278, 4, {1}},
                                        {279, 4, std::vector<uint32_t>(4000, 1000)}})}) +
           Bytes(1000, '\x55'),
       0, 0},
      {"TIFF LZW strips that all name the same bytes",
       MakeTiff({Page(64, 4000, 5, {}, {{273, 4, std::vector<uint32_t>(4000, 8)}, {278, 4, {1}},
                                        {279, 4, std::vector<uint32_t>(4000, 1000)}})}) +
           Bytes(1000, '\x55'),
       64, 4000},
      // LZW codes that never end, or never start.
      {"GIF frame with a megabyte of codes", MakeGif(4, 4, table, 0, {endless}), 4, 4},
      {"GIF frame of nothing but clear codes", clears, 4, 4},
      {"TIFF LZW strip decoding far past the strip", MakeTiff({Page(4, 4, 5, {lzwStrip})}), 4, 4},
      {"TIFF LZW strip of undefined codes", MakeTiff({Page(4, 4, 5, {Bytes(64, '\xFF')})}), 4, 4},
      {"TIFF PackBits strip of endless runs",
       MakeTiff({Page(4, 4, 32773, {Repeat("\x81\x55", 100000)})}), 4, 4},
      {"TIFF Deflate strip that is not zlib data", MakeTiff({Page(4, 4, 8, {"not zlib"})}), 4, 4},
      // Directories that never end.
      {"TIFF of one page whose directory points to itself", [] {
         // A one-page file whose next-directory pointer is made to equal the header's
         // first-directory pointer, so the directory names itself as the next one.
         Bytes f = MakeTiff({Page(1, 1, 1, {"x"})});
         const std::size_t dir = static_cast<uint8_t>(f[4]) | static_cast<uint8_t>(f[5]) << 8;
         // The next pointer follows the 2-byte entry count and the 12-byte entries.
         const std::size_t next = dir + 2 + 12 * static_cast<uint8_t>(f[dir]);
         f.replace(next, 4, f.substr(4, 4));
         return f;
       }(), 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case, refused or not, goes through ReadAndCheck, so an accepted one is also checked
    // for exact sample length and for making an XObject.
    const std::optional<DecodedImage> image = ReadAndCheck(c.file);
    if (c.width == 0) {
      EXPECT_FALSE(image.has_value());
      continue;
    }
    // ASSERT rather than EXPECT, because the lines after it dereference the image.
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->Width, c.width);
    EXPECT_EQ(image->Height, c.height);
  }
}

TEST(HostileImages, ShortPalettesShowTheirMissingEntriesAsBlack) {
  const Bytes table = Bytes("\x00\x00\x00\xFF\xFF\xFF", 6);
  // Six bytes give TableSizeField 0, a two-entry table. Index 1 is white, and index 3 lies past
  // the table, so the second pixel is expected as black.
  const std::optional<DecodedImage> gif =
      ReadImageFile(MakeGif(2, 1, table, 1, {{0, 0, 2, 1, {}, false, {1, 3}, 2}}), 1);
  ASSERT_TRUE(gif.has_value());
  EXPECT_EQ(gif->Data, Bytes("\xFF\xFF\xFF\0\0\0", 6));
  const std::optional<DecodedImage> bmp =
      ReadImageFile(MakeBmp(2, 1, 8, {0x102030, 0x405060}, Bytes("\x01\xFF\0\0", 4)), 1);
  ASSERT_TRUE(bmp.has_value());
  EXPECT_EQ(bmp->Data, Bytes("\x40\x50\x60\0\0\0", 6));
}

TEST(HostileImages, DirectoryLoopsEndThePageCount) {
  // Each page's single strip is one sample byte, 'a' or 'b', which tells the two pages apart when
  // read back.
  Bytes file = MakeTiff({Page(1, 1, 1, {"a"}), Page(1, 1, 1, {"b"})});
  EXPECT_EQ(CountImages(file), 2);
  // Point the second directory's next offset back at the first.
  const std::size_t first = static_cast<uint8_t>(file[4]) | static_cast<uint8_t>(file[5]) << 8;
  const std::size_t firstNext = first + 2 + 12 * static_cast<uint8_t>(file[first]);
  // That pointer gives the second directory, whose own next pointer is then found the same way.
  const std::size_t second = static_cast<uint8_t>(file[firstNext]) |
                             static_cast<uint8_t>(file[firstNext + 1]) << 8;
  const std::size_t secondNext = second + 2 + 12 * static_cast<uint8_t>(file[second]);
  // Copying the header's four offset bytes points the second directory back at the first, closing
  // a loop of two.
  file.replace(secondNext, 4, file.substr(4, 4));
  // The count must stop once the walk returns to a directory already seen, not circle forever.
  EXPECT_EQ(CountImages(file), 2);
  // Image 9 of 2 is asked for; the read is expected to give the second page, whose data is the
  // single byte "b".
  const std::optional<DecodedImage> last = ReadImageFile(file, 9);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->Data, "b");
}

TEST(HostileImages, EveryCutOfTheCorpusFilesIsRefusedOrReadWithinItsSize) {
  namespace fs = std::filesystem;
  for (const auto& entry : fs::directory_iterator(std::string(KESTREL_SHARED_DIR) +
                                                  "/corpus/imagefiles")) {
    Bytes file;
    ASSERT_TRUE(platform::ReadWholeFile(entry.path().string(), file));
    SCOPED_TRACE(entry.path().filename().string());
    // About two hundred cuts a file, every byte near the start where the
    // headers are.
    const std::size_t step = std::max<std::size_t>(1, file.size() / 200);
    // Cuts start at 0, so the empty file is tried, and stop short of the whole file.
    for (std::size_t cut = 0; cut < file.size(); cut += cut < 256 ? 1 : step) {
      const Bytes part = file.substr(0, cut);
      // The results are not compared; what counts is that the checks inside ReadAndCheck hold and
      // that neither call crashes on a cut file.
      ReadAndCheck(part);
      CountImages(part);
    }
  }
}
