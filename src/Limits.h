// Every limit the library enforces against hostile or broken input lives here,
// one named constant each, so that a reader of a bad file hits a named limit
// instead of a stack overflow, a hang or an unbounded allocation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel::limits {

// Deepest nesting of arrays and dictionaries (streams count through their
// dictionary) that the object model serializes, walks or parses. Deeper
// levels are written as "null" and are not read by the parser; 500 levels
// keep every recursive walk far inside the default thread stack even in a
// sanitizer build, and no real file comes near it.
inline constexpr int kMaxObjectDepth = 500;

// The largest decoded stream a filter chain may produce (bytes). A decoder
// that would grow past it stops and keeps what it produced so far.
//
// 1 GiB in a 64-bit process. The 32-bit DLL gets 128 MiB: its process has
// 2 GiB of address space, shared with the host program and with the loaded
// file (held whole), and a decode holds the chain's input, the output of
// the step before and the growing output, which while it grows is copied
// into a buffer twice its size: three to four times the cap at the peak,
// in a few contiguous blocks. Next to 1 GiB that cannot be found, and a
// bomb would end in an allocation failure half-way through; 128 MiB keeps
// the peak near half a gigabyte and still holds a 7000 by 6000 RGB image.
inline constexpr std::size_t kMaxDecodedStreamSize =
    sizeof(void*) >= 8 ? std::size_t{1} << 30 : std::size_t{128} << 20;

// Decompression bombs. The decoded size of a whole filter chain is bounded
// by the size of its input times kMaxDecodeExpansion, but never below
// kMinDecodeBudget (and never above kMaxDecodedStreamSize). One layer of a
// real filter never comes near the bound: Flate expands at most 1032 times
// and LZW at most about 2600 times (a long run of one byte), run-length
// data 128 times. A bomb nests layers: two Flate layers expand a million
// times, so 1.8 KB of them would otherwise decode to the full cap.
inline constexpr std::size_t kMaxDecodeExpansion = 4096;
// Every stream may decode to this much, however small it is.
inline constexpr std::size_t kMinDecodeBudget = std::size_t{1} << 20;

// Warnings kept per document (what loading tolerated or repaired). A file
// with more faults than this still loads; the rest are only counted.
inline constexpr std::size_t kMaxWarnings = 1000;

// Largest object number the library accepts from a file or assigns.
inline constexpr int32_t kMaxObjectNumber = 8'388'607;

// How deeply a trailer's "XRefStm" may lead into further chains of
// cross-reference sections (real hybrid files need one level).
inline constexpr int kMaxXRefNesting = 8;

// Widest field of a cross-reference stream's entries ("W"): values wider
// than 8 bytes saturate, wider than this the section is not read.
inline constexpr int kMaxXRefFieldWidth = 32;

// Most bytes of a cross-reference stream's data read, whatever its "Length"
// says (8 million entries of 20 bytes fit well below it).
inline constexpr uint64_t kMaxXRefStreamLength = uint64_t{256} << 20;

// Deepest chain of "Pages" nodes a page lookup follows below the root, and
// the longest "Parent" chain followed for inherited page attributes. Real
// page trees are a handful of levels deep; the limit stops a "Kids" or
// "Parent" loop in a broken file.
inline constexpr int kMaxPageTreeDepth = 256;

// How many indirect objects may be in the middle of loading at once (one
// object's loading can need another, e.g. a stream whose "Length" is a
// reference, or an object inside an object stream). Deeper requests are
// answered with nothing, which keeps a chain of such objects in a hostile
// file from exhausting the stack.
inline constexpr int kMaxNestedObjectLoads = 32;

// Deepest chain of "Kids" followed in a number tree (page labels). Real
// trees are two or three levels deep.
inline constexpr int kMaxNumberTreeDepth = 64;

// Longest run of one letter in a page label: the thousands of a Roman
// numeral ("MMM...") and the repeated letter of the letter style. A label
// range whose start number is near the int32 limit would otherwise make a
// label of tens of millions of letters.
inline constexpr int64_t kMaxPageLabelRepeat = 1000;

// Deepest nesting of outline items (bookmarks) below the outline root that
// is walked, and the longest "Parent" chain followed from an item. Real
// outlines are a handful of levels deep; the limit bounds the work of every
// ancestor walk in a file whose links lie, and items are not added below it.
inline constexpr int kMaxOutlineDepth = 1000;

// Deepest nesting of the arrays of an optional content "Order" that a
// removal walks. Viewers show a few levels; the limit ends a loop of
// indirect arrays.
inline constexpr int kMaxOptionalContentOrderDepth = 32;

// Deepest chain of "Kids" a name tree walk or lookup follows below its
// root. Real name trees are two or three levels deep; the limit ends a
// "Kids" loop or a hostile chain of nodes.
inline constexpr int kMaxNameTreeDepth = 64;

// How many steps turning a destination into its array may take: a name
// found in a name tree, a reference followed, a dictionary's "D" taken.
// Two or three suffice in real files; the limit stops a loop of them.
inline constexpr int kMaxDestinationSteps = 16;

// Longest chain of actions linked through "Next" that is searched for a
// web link or a file to open.
inline constexpr int kMaxActionChain = 64;

// The most pixels an image read from an image file may have (16384 x 16384).
// Larger declarations are refused before anything is allocated: at four
// bytes a pixel this is already a gigabyte of samples.
// Records of one metafile read before it is refused as too long (each
// record draws at most in proportion to its own bytes).
inline constexpr std::size_t kMaxMetafileRecords = std::size_t{1} << 22;
inline constexpr uint64_t kMaxImagePixels = uint64_t{1} << 28;

// How many decoded bytes, and how many pixels, an image file may call for
// per byte of the file. Compressed samples expand legitimately (a blank page
// packs near 1000:1 with Flate and further with LZW), so the factor is
// generous; it only keeps a small file from declaring a large image that
// nothing in it can fill. The same budget bounds the pixels a GIF's frames
// may paint all together.
inline constexpr uint64_t kMaxImageExpansion = 4096;
// Images up to this many decoded bytes and pixels are allowed whatever the
// file's size.
inline constexpr uint64_t kImageExpansionAllowance = uint64_t{1} << 24;

// The most pixels an image of a PDF file is decoded to (an image XObject or
// an inline image, its masks each on their own). The decoded picture takes
// three bytes a pixel: 16384 x 16384 pixels in a 64-bit process, 32
// million (some 100 MB) in the 32-bit DLL, whose address space the host and
// the document share. Larger images are not decoded. Below the limit the
// pixels are further held to the image's data: at most
// kMaxImageExpansion a byte of the stream, or kImageExpansionAllowance.
inline constexpr uint64_t kMaxDecodedImagePixels =
    sizeof(void*) >= 8 ? uint64_t{1} << 28 : uint64_t{1} << 25;

// Widest row of CCITT fax data decoded (pixels). Fax machines send 1728 to
// 4864 pixels; scanners at 1200 dpi make some 40,000 for a large sheet.
inline constexpr int32_t kMaxCCITTColumns = 1 << 17;

// Deepest nesting of colour spaces read for an image: an Indexed space's
// base, an ICC profile's alternate, a separation's alternate. One or two
// levels are real; the limit stops a space that names itself.
inline constexpr int kMaxColorSpaceDepth = 8;

// The most image file directories (pages) followed in one TIFF file.
inline constexpr int kMaxTiffPages = 65536;

// The largest sweep, in degrees either way, of an arc added to a path. The
// arc is drawn one curve per quarter turn, so a caller's sweep of 1e300
// degrees would never end; a hundred full turns is far beyond any drawing.
inline constexpr double kMaxPathArcSweep = 360.0 * 100;

// Most pages one range list may name (each names a page to copy or a blank
// page to make), so that a list such as "1-2000000000" cannot make a
// document of billions of pages. A larger extraction is done in parts.
inline constexpr int32_t kMaxRangeListPages = 100000;

// The largest text size in points. Sizes beyond it are refused: the
// content number format cannot write them, and measurements made with them
// would no longer match what is drawn. A hundred thousand points is far
// beyond the largest page a reader shows.
inline constexpr double kMaxTextSize = 100000;

// Markup text: the largest font size a style takes (what the continuation
// block's size field holds) and the most styles open at once (deeper
// opening tags are ignored; the continuation block writes every open style).
inline constexpr double kMaxHtmlFontSize = 9999.999;
inline constexpr std::size_t kMaxHtmlStyleDepth = 1000;

// Highest character code of a font read from a file ("FirstChar",
// "LastChar", the codes of a composite font's "W" array). Simple fonts use
// one byte and composite fonts at most two; codes beyond are ignored, so a
// lying range never makes a widths table larger than this.
inline constexpr int32_t kMaxFontCode = 65535;

// How many code widths one composite font's "W" array may set in all. Its
// ranges may overlap without end; real fonts set each code once.
inline constexpr int64_t kMaxFontWidthAssignments = int64_t{1} << 20;

// ---- fonts

// The most code space ranges one CMap may declare; real ones have a few
// (four at most in the predefined CJK maps).
inline constexpr std::size_t kMaxCMapCodeSpaceRanges = 256;

// The most "cidchar" and "cidrange" entries, and the most "bfchar" pairs
// and "bfrange" ranges (all kept as ranges, never expanded), one CMap or
// ToUnicode map gives. The largest predefined CJK maps have some 20,000.
inline constexpr std::size_t kMaxCMapMappings = std::size_t{1} << 17;

// The longest text one ToUnicode destination stands for, in UTF-16 units:
// ligatures and decomposed characters take a few, nothing real takes more.
inline constexpr std::size_t kMaxToUnicodeUnits = 64;


// The largest font file read whole: a font to embed, a Type 1 program, a
// TrueType or OpenType file read from disk. The largest real fonts, CJK
// collections, come near 40 MB; the 32-bit DLL, whose address space the
// host and the document share, takes at most 64 MiB.
inline constexpr std::size_t kMaxFontFileSize =
    sizeof(void*) >= 8 ? std::size_t{256} << 20 : std::size_t{64} << 20;

// The most points one glyph outline may have. A TrueType glyph holds at
// most 65535 points, and a composite one rarely more than a few thousand;
// an outline past this is refused instead of being written out as a
// glyph procedure of megabytes.
inline constexpr std::size_t kMaxGlyphOutlinePoints = 100'000;

// The most distinct characters between which kerning pairs are looked up
// in one face (every ordered pair is tried): a code page has 256.
inline constexpr std::size_t kMaxKerningCharacters = 1024;

// The most faces read from one font collection file.
inline constexpr long kMaxCollectionFaces = 256;

// The largest Type 1 font metrics file (PFM). Real ones are a few
// kilobytes: a header, 256 widths, kerning pairs and names.
inline constexpr std::size_t kMaxPfmFileSize = std::size_t{1} << 20;

// The largest SVG file an SVG annotation embeds. Drawings meant for a
// page come to a few megabytes at most.
inline constexpr std::size_t kMaxSvgFileSize = std::size_t{16} << 20;

// ---- page content

// Most operands kept waiting for their operator. No operator takes more
// than a few dozen (a pattern colour in a space of many inks); when a
// broken stream piles up more, the waiting ones are dropped.
inline constexpr std::size_t kMaxContentOperands = 4096;

// Deepest nesting of arrays and dictionaries inside one content operand
// (marked-content properties, a TJ array). Brackets deeper than this are
// skipped and their items land in the enclosing array.
inline constexpr int kMaxContentOperandDepth = 64;

// The largest inline image whose data is kept (bytes between "ID" and
// "EI"). Inline images are meant to be small; one beyond this is still
// stepped over, its data dropped.
inline constexpr std::size_t kMaxInlineImageData = std::size_t{16} << 20;

// Deepest nesting of saved graphics states ("q"). Real content rarely
// goes past a few dozen; further "q" are counted so that their "Q" match,
// but save nothing.
inline constexpr int kMaxGraphicsStateDepth = 256;

// Deepest chain of form XObjects drawn inside one another (a form drawing
// itself, directly or through others, is stopped on its first repeat).
inline constexpr int kMaxFormDepth = 32;

// Most glyphs handed to a device in one call. A longer string (a content
// stream may hold one of a gigabyte) is shown in parts of this many
// glyphs, so that its glyph list never takes more memory than this.
inline constexpr std::size_t kMaxGlyphsPerShow = 65536;

// How many bytes of form XObject content one run of the interpreter (a
// page) may go through, counting a form again each time it is drawn. A
// form drawing another a hundred times, which draws a third a hundred
// times, and so on, would otherwise cost exponential time in the nesting;
// real pages stay far below this. Forms past the budget are skipped.
inline constexpr std::size_t kMaxFormContentPerRun = std::size_t{256} << 20;

// Deepest chain of form fields below one another (through "Kids", and
// through "Parent" when an entry is inherited); a chain that loops stops
// at its first repeat long before.
inline constexpr int kMaxFieldDepth = 256;

// Most widgets gathered below one field when it is deleted.
inline constexpr int kMaxFormFields = 1'000'000;
// ---- raster canvas and glyphs

// The most pixels a raster canvas may have (16384 x 16384); a larger one
// is refused before anything is allocated.
inline constexpr uint64_t kMaxRasterPixels = uint64_t{1} << 28;

// Device coordinates are held to this distance from the origin (pixels).
// Anything beyond lies far outside every canvas; a hostile path of 1e300
// would otherwise overflow the rasterizer's fixed-point cells.
inline constexpr double kMaxDeviceCoordinate = 1e7;

// Most straight pieces one curve is cut into, however long it is.
inline constexpr int kMaxCurvePieces = 4096;

// Most dashes one stroked path may be cut into. A pattern of tiny dashes
// along a long path would otherwise make billions of them; such a path is
// stroked solid. A dashed line across a page at 150 dpi with dashes of a
// pixel makes about a thousand.
inline constexpr double kMaxDashPieces = 1 << 16;

// Most points one path may hold when painted (after curves are cut); the
// rest of a larger path is dropped.
inline constexpr std::size_t kMaxPathPoints = std::size_t{1} << 22;

// Bytes of glyph coverage bitmaps one font collection keeps; when full,
// the cache is emptied and fills again.
inline constexpr std::size_t kMaxGlyphCacheBytes = std::size_t{32} << 20;

// Glyphs larger than this many pixels on a side are drawn as paths, not
// cached as bitmaps.
inline constexpr int kMaxCachedGlyphSize = 256;

// How many fonts one font collection (one render) loads; fonts past it
// draw nothing.
inline constexpr std::size_t kMaxCollectionFonts = 4096;

// Text read back from a page: the blocks one page may make, and the bytes
// of plain text one page may give; text past them is dropped.
inline constexpr std::size_t kMaxTextBlocks = std::size_t{1} << 21;
inline constexpr std::size_t kMaxExtractedText = std::size_t{64} << 20;
// ---- page renderer

// Bytes of decoded images one renderer keeps between draws (and between
// the pages of one document); the oldest leave first. Held low enough for
// a scanned book in a 32-bit process.
inline constexpr std::size_t kMaxRenderImageCacheBytes = std::size_t{64} << 20;
// Annotations of one page whose appearances are drawn.
inline constexpr int kMaxRenderedAnnotations = 10000;
// The operand stack of a calculator function, as PDF allows it; a program
// that needs more is refused.
inline constexpr std::size_t kMaxCalculatorStack = 100;
// Operators one calculator evaluation may run (procedures included).
inline constexpr int kMaxCalculatorSteps = 10000;
// Samples of a sampled function's table.
inline constexpr uint64_t kMaxFunctionSamples = uint64_t{1} << 24;
// Pages one render call writes files for.
inline constexpr int kMaxRenderedPagesPerCall = 1'000'000;

}  // namespace kestrel::limits
