// The raster canvas on hostile paths: the bytes are a program of canvas
// calls (paths with extreme and non-finite points, widths, caps, joins,
// miter limits, dash patterns, fill rules, clips saved and restored,
// images into parallelograms) on a small canvas.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "../FuzzTarget.h"
#include "render/Picasso.h"

namespace {

// Reads the input front to back, one call's operands at a time; past the end every byte reads as
// 0, so a call cut short still runs with zero operands.
class TReader {
 public:
  TReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // A coordinate: mostly on and around the canvas, sometimes extreme.
  double Number() {
    // Each coordinate takes three bytes: a kind, then two bytes joined into a signed 16-bit raw
    // value.
    const uint8_t kind = Byte();
    const int16_t raw = static_cast<int16_t>((Byte() << 8) | Byte());
    // Kinds are taken mod 16, so 11 of the 16 fall to the default; raw / 64 then lies within about
    // -512 to 512, on and around the 96 by 80 canvas. For example, kind 4 with raw -2 gives -2000.
    switch (kind % 16) {
      case 0: return std::numeric_limits<double>::quiet_NaN();
      // A raw of 0 counts as non-negative and gives +infinity.
      case 1: return std::numeric_limits<double>::infinity() * (raw < 0 ? -1 : 1);
      case 2: return raw * 1e300;
      case 3: return raw * 1e-300;
      case 4: return raw * 1000.0;
      default: return raw / 64.0;
    }
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

KESTREL_FUZZ_TARGET(render_paths) {
  using namespace kestrel;
  TReader in(data, size);
  TPDFPicasso canvas(96, 80);
  const uint8_t rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9, 1, 2, 3, 4, 5, 6};
  const uint8_t alpha[] = {0, 64, 128, 255, 7, 200};
  std::vector<int32_t> tokens;
  int steps = 0;
  // At most 1999 calls per input, so long inputs stay quick.
  while (in.More() && ++steps < 2000) {
    switch (in.Byte() % 20) {
      case 0: canvas.MoveTo(in.Number(), in.Number()); break;
      case 1: canvas.LineTo(in.Number(), in.Number()); break;
      case 2: {
        const double a = in.Number(), b = in.Number(), c = in.Number(), d = in.Number(), e = in.Number(),
                     f = in.Number();
        canvas.CurveTo(a, b, c, d, e, f);
        break;
      }
      case 3: {
        const double a = in.Number(), b = in.Number(), c = in.Number(), d = in.Number();
        canvas.QuadTo(a, b, c, d);
        break;
      }
      case 4: canvas.ClosePath(); break;
      case 5: canvas.FillPath(); break;
      case 6: canvas.StrokePath(); break;
      case 7: canvas.FillAndStrokePath(); break;
      case 8: canvas.SetLineWidth(in.Number()); break;
      case 9: canvas.SetLineCap(in.Byte() % 4); canvas.SetLineJoin(in.Byte() % 4); break;
      case 10: canvas.SetMiterLimit(in.Number()); break;
      case 11: {
        // Zero to five dash entries, then the phase; an empty pattern is included.
        std::vector<double> dash(in.Byte() % 6);
        for (double& d : dash) d = in.Number();
        canvas.SetDash(dash, in.Number());
        break;
      }
      case 12: canvas.SetFillRule(in.Byte() % 3); break;
      case 13: canvas.SetClipPending(in.Byte() % 3); break;
      case 14: canvas.EndPathWithClip(); break;
      case 15: tokens.push_back(canvas.SaveClip()); break;
      case 16:
        if (!tokens.empty()) {
          canvas.RestoreClip(tokens.back());
          tokens.pop_back();
        } else {
          // With no saved token left, a value from -3 to 252 is passed, so tokens the canvas never
          // handed out are restored too.
          canvas.RestoreClip(static_cast<int32_t>(in.Byte()) - 3);
        }
        break;
      case 17: {
        const double a = in.Number(), b = in.Number(), c = in.Number(), d = in.Number(), e = in.Number(),
                     f = in.Number();
        // A width of 1, 2 or 3 gives a height of 6, 3 or 2, so each image has 6 pixels: the 18 RGB
        // bytes and the 6 alpha values.
        const int32_t w = 1 + in.Byte() % 3;
        canvas.DrawImage({w, 6 / w, rgb, in.Byte() % 2 ? alpha : nullptr}, a, b, c, d, e, f);
        break;
      }
      case 18: canvas.SetFillColor(in.Byte() * 0x010203u); canvas.SetFillAlpha(in.Number()); break;
      default: canvas.BeginPath(); break;
    }
  }
  // Fills whatever path the program left open.
  canvas.FillPath();
  return 0;
}
