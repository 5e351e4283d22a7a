// Reading the font dictionaries of loaded documents into fonts: what kind
// each is, the standard font it stands for, its metrics and widths, and for
// composite fonts the character codes their ToUnicode map gives. Files may
// say anything here: every entry is checked for its type, ranges are held
// to limits::kMaxFontCode, and a font that says too little just keeps zero
// widths and metrics.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "fonts/Font.h"

namespace kestrel {

// The (source code, destination text) pairs of a ToUnicode character map,
// in file order: every "bfchar" pair of two strings, and the pairs of every
// "bfrange" (a destination string counting up in its last unit, or an
// array of destinations). Ranges give only the pairs whose destination is
// one UTF-16 unit that Windows-1252 host text can name: the only ones text
// encoding asks for.
std::vector<std::pair<Bytes, Bytes>> ReadToUnicodePairs(std::string_view cmap);

// Fills `font` (whose FontNumber names `dict`) from a loaded font
// dictionary: kind, name, standard font recognition, metrics, widths and
// ToUnicode codes.
void ReadLoadedFont(TPDFFont& font, TPDFDictionary* dict);

}  // namespace kestrel
