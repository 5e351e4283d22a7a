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
inline constexpr std::size_t kMaxDecodedStreamSize = std::size_t{1} << 30;

// Largest object number the library accepts from a file or assigns.
inline constexpr int32_t kMaxObjectNumber = 8'388'607;

// How deeply a trailer's "XRefStm" may lead into further chains of
// cross-reference sections (real hybrid files need one level).
inline constexpr int kMaxXRefNesting = 8;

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

// The most pixels an image read from an image file may have (16384 x 16384).
// Larger declarations are refused before anything is allocated: at four
// bytes a pixel this is already a gigabyte of samples.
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

// The most image file directories (pages) followed in one TIFF file.
inline constexpr int kMaxTiffPages = 65536;

}  // namespace kestrel::limits
