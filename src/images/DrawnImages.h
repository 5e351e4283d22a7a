// The images a page draws, found by reading its content: image XObjects
// drawn with "Do" (inside forms too) and inline images, in the order the
// content draws them, each with what the image decoder needs to decode it.
#pragma once

#include <cstdint>
#include <functional>

#include "content/Interpreter.h"

namespace kestrel {

struct TDrawnImage {
  // The image XObject, or nullptr for an inline image.
  const TPDFStream* XObject = nullptr;
  int32_t ObjectNumber = 0;  // 0 for an inline image
  // An inline image as the lexer read it, with the resources its content
  // is read with; nullptr for an XObject.
  const TContentValue* Inline = nullptr;
  const TPDFDictionary* Resources = nullptr;
  // Where it lands: the unit square under this matrix.
  TMatrix CTM;
};

// Interprets the page and calls `fn` for every image it draws (borrowed
// values, valid during the call).
void ForEachDrawnImage(TResolver& resolver, const TPDFDictionary& page,
                       const std::function<void(const TDrawnImage&)>& fn);

}  // namespace kestrel
