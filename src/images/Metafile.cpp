/*
 * Converts Windows metafiles (EMF, and WMF with a placeable header) into PDF drawing operators on
 * a canvas. The record readers split a file into bounds-checked records. ReadMetafileInfo uses
 * them to check the whole file and to take its frame. TPDFMetafile replays the records, keeping
 * GDI-like state between them: the window, a world scale, pens and brushes by index, the current
 * point and an open path. It maps every logical point into a 0..1000 square with y pointing up.
 * NewMetafileForm draws into a 1000 by 1000 form scaled by 0.001, so the result is a unit square;
 * an optional font from the process-wide font source is used for text.
 */
#include "images/Metafile.h"

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "Limits.h"
#include "content/Shapes.h"
#include "images/ImageDecoder.h"

namespace kestrel {

namespace {

using imagefile::Byte;
using imagefile::LE16;

// Built from two little-endian 16-bit halves, low half first.
uint32_t LE32(std::string_view d, std::size_t pos) {
  return LE16(d, pos) | LE16(d, pos + 2) << 16;
}
int32_t S32(std::string_view d, std::size_t pos) {
  return static_cast<int32_t>(LE32(d, pos));
}
// Sign-extends the 16-bit value, so FFFF reads as -1.
int32_t S16(std::string_view d, std::size_t pos) {
  return static_cast<int16_t>(static_cast<uint16_t>(LE16(d, pos)));
}
// The bit pattern is copied into a float rather than converted numerically.
float F32(std::string_view d, std::size_t pos) {
  const uint32_t bits = LE32(d, pos);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// ReadMetafileInfo only accepts a placeable WMF when its first 32-bit word equals this key. The
// placeable header is 22 bytes long and comes before the standard WMF header.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableHeader = 22;

// EMF record types.
enum : uint32_t {
  EMR_HEADER = 1,
  EMR_POLYBEZIER = 2,
  EMR_POLYGON = 3,
  EMR_POLYLINE = 4,
  EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6,
  EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10,
  EMR_EOF = 14,
  EMR_SETPOLYFILLMODE = 19,
  EMR_SETTEXTCOLOR = 24,
  EMR_MOVETOEX = 27,
  EMR_MODIFYWORLDTRANSFORM = 36,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_LINETO = 54,
  EMR_BEGINPATH = 59,
  EMR_ENDPATH = 60,
  EMR_CLOSEFIGURE = 61,
  EMR_FILLPATH = 62,
  EMR_STROKEANDFILLPATH = 63,
  EMR_STROKEPATH = 64,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTW = 84,
  EMR_POLYBEZIER16 = 85,
  EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87,
  EMR_POLYBEZIERTO16 = 88,
  EMR_POLYLINETO16 = 89,
  EMR_POLYPOLYGON16 = 91,
  EMR_EXTCREATEPEN = 95,
};

// WMF function numbers.
enum : uint32_t {
  META_EOF = 0x0000,
  META_SETPOLYFILLMODE = 0x0106,
  META_SELECTOBJECT = 0x012D,
  META_DELETEOBJECT = 0x01F0,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_LINETO = 0x0213,
  META_MOVETO = 0x0214,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYGON = 0x0324,
  META_POLYLINE = 0x0325,
  META_ELLIPSE = 0x0418,
  META_RECTANGLE = 0x041B,
  META_POLYPOLYGON = 0x0538,
};

// WMF records that make an object, which takes the lowest free slot of the
// object table whether or not it is one that draws.
bool CreatesWmfObject(uint32_t function) {
  switch (function) {
    case 0x00F7:  // palette
    case 0x01F9:  // pattern brush
    case 0x0142:  // DIB pattern brush
    case 0x02FA:  // pen
    case 0x02FB:  // font
    case 0x02FC:  // brush
    case 0x06FF:  // region
      return true;
    default:
      return false;
  }
}

struct TPoint {
  double X = 0, Y = 0;
};

// A pen or brush: its colour operator and (pens) width in form units; not
// drawn when `None`.
struct TGdiObject {
  bool IsBrush = false;
  bool None = false;
  Bytes Color;
  double Width = 0;
};

// The high bit of an object index marks a stock object; the remaining bits choose which one in
// SelectStock.
constexpr uint32_t kStockObject = 0x80000000u;

// The conversion of one metafile onto a canvas.
class TPDFMetafile {
 public:
  // The window and the bounds both start as the header's frame. Fill and stroke are preset to
  // black and the line width to 1, so shapes drawn before any object is selected still have a
  // colour.
  TPDFMetafile(TPDFCanvas& canvas, const TMetafileInfo& info, const TMetafileFont* font)
      : canvas_(canvas),
        out_(canvas.Out()),
        path_(TPDFPath::Buffered(canvas.Out())),
        font_(font),
        textColor_(canvas.OperatorText({0, 0, 0}, "rg")) {
    windowLeft_ = boundsLeft_ = info.Left;
    windowTop_ = boundsTop_ = info.Top;
    windowRight_ = boundsRight_ = info.Right;
    windowBottom_ = boundsBottom_ = info.Bottom;
    canvas_.SetPendingOperator(TPendingState::FillColor, canvas_.OperatorText({0, 0, 0}, "rg"));
    canvas_.SetPendingOperator(TPendingState::StrokeColor, canvas_.OperatorText({0, 0, 0}, "RG"));
    canvas_.SetLineWidthPoints(1);
  }

  // Map divides by the x and y spans, so each axis needs a nonzero span from either the window or
  // the bounds. DrawMetafile checks this again after every record, because window records can
  // collapse a span.
  bool Mappable() const {
    return (windowRight_ != windowLeft_ || boundsRight_ != boundsLeft_) &&
           (windowBottom_ != windowTop_ || boundsBottom_ != boundsTop_);
  }

  void Emf(const TMetafileRecord& r);
  void Wmf(const TMetafileRecord& r);

 private:
  // ---- coordinates
  double SpanX() const {
    return windowRight_ != windowLeft_ ? double(windowRight_) - windowLeft_
                                       : double(boundsRight_) - boundsLeft_;
  }
  // Only the world scale is applied, with no offset. Example: window origin (0,0) and extent
  // (1000,500) give right 999 and bottom 499. Then (999,0) maps to (1000,1000) and (0,499) maps to
  // (0,0).
  TPoint Map(double x, double y) const {
    const double l = windowRight_ != windowLeft_ ? windowLeft_ : boundsLeft_;
    const double t = windowBottom_ != windowTop_ ? windowTop_ : boundsTop_;
    const double h = windowBottom_ != windowTop_ ? double(windowBottom_) - windowTop_
                                                 : double(boundsBottom_) - boundsTop_;
    return {(x * scaleX_ - l) * 1000 / SpanX(), 1000 - (y * scaleY_ - t) * 1000 / h};
  }

  // ---- text
  // The size of a font of logical height h in form units: |h| is the em
  // height when negative, the cell (the font's box) when positive; scaled
  // by the window as every coordinate.
  void CreateFont(int32_t h) {
    if (!font_) return;
    // A positive height is treated as the cell and turned into an em size through BoxHeight, taken
    // per 1000 units of em. For example, h = -12 with a window height of 999 and scale 1 gives a
    // size of 12 * 1000 / 999, about 12.01.
    const double em = h < 0 ? -double(h) : h * 1000.0 / font_->BoxHeight;
    const double height = windowBottom_ != windowTop_ ? double(windowBottom_) - windowTop_
                                                      : double(boundsBottom_) - boundsTop_;
    const double size = em * std::fabs(scaleY_) * 1000 / std::fabs(height);
    // A size that fails the check leaves the previous size in place.
    if (std::isfinite(size) && size > 0 && size <= limits::kMaxTextSize) fontSize_ = size;
  }
  // UTF-16 text at the reference point (x, y), its top there.
  void TextOut(int32_t x, int32_t y, std::string_view utf16) {
    if (!font_ || fontSize_ <= 0) return;
    std::string text;
    // A trailing odd byte is dropped, and characters above 255 become '?'.
    for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) {
      const uint32_t c = LE16(utf16, i);
      text += c < 256 ? static_cast<char>(c) : '?';
    }
    const std::string codes = font_->Encode(text);
    if (codes.empty()) return;
    // The font resource is added once per conversion. When adding fails, the text is skipped and
    // the next call tries again.
    if (!fontEntered_) {
      TPDFObject* reference =
          canvas_.Document().Pool().NewReference(font_->Number, font_->Generation);
      fontEntered_ = canvas_.AddResource("Font", font_->ResourceName, reference);
      if (!fontEntered_) return;
    }
    const TPoint p = Map(x, y);
    // The reference point is the top of the text, so the baseline sits one box height, scaled to
    // the font size, below it.
    const double baseline = p.Y - font_->BoxHeight * fontSize_ / 1000;
    // The text colour is written directly. The fill colour is then marked pending so that the next
    // fill writes its own colour again.
    out_.Line(textColor_);
    canvas_.MarkPending(TPendingState::FillColor);
    out_.Op("BT");
    out_.Name(font_->ResourceName).Number(fontSize_).Op("Tf");
    out_.Number(1).Number(0).Number(0).Number(1).Number(p.X).Number(baseline).Op("Tm");
    out_.String(codes).Op("Tj");
    out_.Op("ET");
  }

  // ---- objects
  void CreatePen(uint32_t index, uint32_t style, double width, uint32_t color) {
    TGdiObject pen;
    pen.Color = ColorText(color, "RG");
    // The width is scaled by the x span only. A negative or non-finite width becomes 0.
    double w = width * scaleX_ * 1000 / SpanX();
    if (!std::isfinite(w) || w < 0) w = 0;
    pen.Width = w;
    // Any nonzero value in the low four style bits makes the pen one that does not draw.
    pen.None = (style & 0x0F) != 0;
    // Creating a pen already changes the pending stroke state, before any select. A later object
    // created at the same index replaces this one.
    canvas_.SetPendingOperator(TPendingState::StrokeColor, pen.Color);
    canvas_.SetLineWidthPoints(pen.Width);
    objects_[index] = std::move(pen);
  }
  void CreateBrush(uint32_t index, uint32_t style, uint32_t color) {
    TGdiObject brush;
    brush.IsBrush = true;
    brush.Color = ColorText(color, "rg");
    // Any brush style other than 0 makes a brush that does not fill.
    brush.None = style != 0;
    canvas_.SetPendingOperator(TPendingState::FillColor, brush.Color);
    objects_[index] = std::move(brush);
  }
  void Select(uint32_t index) {
    if (index & kStockObject) return SelectStock(index & ~kStockObject);
    auto it = objects_.find(index);
    // An index with no object, such as one that has been deleted, is ignored.
    if (it == objects_.end()) return;
    Use(it->second);
  }
  void Use(const TGdiObject& object) {
    if (object.IsBrush) {
      // A None object only switches drawing off; the current colour is left as it was.
      fillOn_ = !object.None;
      if (fillOn_) canvas_.SetPendingOperator(TPendingState::FillColor, object.Color);
    } else {
      strokeOn_ = !object.None;
      if (strokeOn_) {
        canvas_.SetPendingOperator(TPendingState::StrokeColor, object.Color);
        canvas_.SetLineWidthPoints(object.Width);
      }
    }
  }
  // WHITE_BRUSH 0, LTGRAY 1, GRAY 2, DKGRAY 3, BLACK 4, NULL_BRUSH 5,
  // WHITE_PEN 6, BLACK_PEN 7, NULL_PEN 8 (one logical unit wide pens).
  void SelectStock(uint32_t stock) {
    // The grey levels for stock brushes 0 to 4. Stock pens are one logical unit wide: with SpanX
    // 999, that is about 1.001 form units. Stock indices above 8 are ignored.
    static constexpr double kGrey[] = {1, 0xC0 / 255.0, 0x80 / 255.0, 0x40 / 255.0, 0};
    TGdiObject object;
    if (stock <= 5) {
      object.IsBrush = true;
      object.None = stock == 5;
      if (stock < 5)
        object.Color = canvas_.OperatorText({kGrey[stock], kGrey[stock], kGrey[stock]}, "rg");
    } else if (stock <= 8) {
      object.None = stock == 8;
      const double v = stock == 6 ? 1 : 0;
      object.Color = canvas_.OperatorText({v, v, v}, "RG");
      object.Width = 1000 / SpanX();
      if (!std::isfinite(object.Width) || object.Width < 0) object.Width = 0;
    } else {
      return;
    }
    Use(object);
  }
  // The colour operator of a COLORREF (red in the low byte).
  Bytes ColorText(uint32_t color, std::string_view op) const {
    // Example: 0x0000FF gives red 1, green 0, blue 0.
    return canvas_.OperatorText(
        {(color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, ((color >> 16) & 0xFF) / 255.0},
        op);
  }

  // ---- drawing
  void Paint() {
    // With neither fill nor stroke on, the path is discarded and nothing is written.
    if (!fillOn_ && !strokeOn_) {
      path_.Clear();
      return;
    }
    canvas_.WritePendingSet(strokeOn_, fillOn_, strokeOn_, strokeOn_);
    // The options are 2 for fill and stroke, 1 for fill only and 0 for stroke only. The fill-mode
    // flag is set only when the mode is 1, which is the default.
    const int32_t options = fillOn_ && strokeOn_ ? 2 : (fillOn_ ? 1 : 0);
    PaintPath(out_, path_, options, polyFillMode_ == 1);
  }
  void Stroke() {
    // Fill is switched off only for this one paint, then restored.
    const bool fill = fillOn_;
    fillOn_ = false;
    Paint();
    fillOn_ = fill;
  }
  // Points in the record from `at`, 16-bit or 32-bit pairs, mapped; false
  // when they do not all lie inside the record.
  static bool ReadPoints(std::string_view r, std::size_t at, uint64_t count, bool wide,
                         std::vector<TPoint>& points) {
    const uint64_t each = wide ? 8 : 4;
    // Dividing instead of multiplying keeps count * each from overflowing. Example: a 36-byte
    // record with points at 28 holds at most one 32-bit pair. The points are stored unmapped;
    // StartFigure, LineFigure and CurvesTo map them.
    if (at > r.size() || count > (r.size() - at) / each) return false;
    points.clear();
    for (uint64_t i = 0; i < count; ++i) {
      const std::size_t p = at + static_cast<std::size_t>(i * each);
      if (wide)
        points.push_back({double(S32(r, p)), double(S32(r, p + 4))});
      else
        points.push_back({double(S16(r, p)), double(S16(r, p + 2))});
    }
    return true;
  }
  void StartFigure(const TPoint& logical) {
    const TPoint p = Map(logical.X, logical.Y);
    path_.MoveTo(p.X, p.Y);
  }
  void LineFigure(const TPoint& logical) {
    const TPoint p = Map(logical.X, logical.Y);
    path_.LineTo(p.X, p.Y);
  }
  void Polygon(const std::vector<TPoint>& points) {
    if (points.empty()) return;
    StartFigure(points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) LineFigure(points[i]);
    path_.Close();
  }
  void Polyline(const std::vector<TPoint>& points) {
    if (points.empty()) return;
    StartFigure(points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) LineFigure(points[i]);
  }
  // Curves from the current point: three points each.
  void CurvesTo(const std::vector<TPoint>& points) {
    // One or two points left over at the end are ignored. The current point follows the end of
    // each curve, in mapped units.
    for (std::size_t i = 0; i + 2 < points.size(); i += 3) {
      const TPoint a = Map(points[i].X, points[i].Y), b = Map(points[i + 1].X, points[i + 1].Y),
                   c = Map(points[i + 2].X, points[i + 2].Y);
      path_.CurveTo(a.X, a.Y, b.X, b.Y, c.X, c.Y);
      currentX_ = c.X;
      currentY_ = c.Y;
    }
  }
  // Outside a path: a figure of its own from the current position, stroked.
  void BeginLoose() {
    // Inside a BEGINPATH bracket, the segments join the open path instead.
    if (!inPath_) {
      path_.Clear();
      path_.MoveTo(currentX_, currentY_);
    }
  }
  void EndLoose() {
    if (!inPath_) Stroke();
  }
  void PolyTo(const std::vector<TPoint>& points, bool curves) {
    if (points.empty()) return;
    BeginLoose();
    // A path with no open figure starts one at the current point.
    if (!path_.Open()) path_.MoveTo(currentX_, currentY_);
    if (curves) {
      CurvesTo(points);
    } else {
      for (const TPoint& p : points) {
        LineFigure(p);
        const TPoint m = Map(p.X, p.Y);
        currentX_ = m.X;
        currentY_ = m.Y;
      }
    }
    EndLoose();
  }
  void Shape(const std::vector<TPoint>& points, bool closed) {
    if (points.empty()) return;
    if (!inPath_) path_.Clear();
    if (closed)
      Polygon(points);
    else
      Polyline(points);
    // Outside a path, the shape is painted at once: a polygon is filled and stroked as the state
    // allows, and a polyline is only stroked.
    if (inPath_) return;
    if (closed)
      Paint();
    else
      Stroke();
  }
  void Box(double left, double top, double right, double bottom, bool ellipse) {
    // The corners are mapped first, and the y flip can make ry negative. The four curves still
    // trace the full ellipse.
    const TPoint a = Map(left, top), b = Map(right, bottom);
    if (!inPath_) path_.Clear();
    if (ellipse) {
      const double cx = (a.X + b.X) / 2, cy = (a.Y + b.Y) / 2;
      const double rx = (b.X - a.X) / 2, ry = (b.Y - a.Y) / 2;
      // The usual Bézier constant for a quarter circle, 4(√2 - 1)/3.
      constexpr double k = 0.5522847498;
      path_.MoveTo(cx + rx, cy);
      path_.CurveTo(cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
      path_.CurveTo(cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
      path_.CurveTo(cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
      path_.CurveTo(cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
      path_.Close();
    } else {
      path_.MoveTo(a.X, a.Y);
      path_.LineTo(b.X, a.Y);
      path_.LineTo(b.X, b.Y);
      path_.LineTo(a.X, b.Y);
      path_.Close();
    }
    if (!inPath_) Paint();
  }
  void MoveTo(double x, double y) {
    const TPoint p = Map(x, y);
    // Outside a path, only the current point moves.
    if (inPath_) path_.MoveTo(p.X, p.Y);
    currentX_ = p.X;
    currentY_ = p.Y;
  }
  void LineTo(double x, double y) {
    const TPoint p = Map(x, y);
    if (inPath_) {
      if (!path_.Open()) path_.MoveTo(currentX_, currentY_);
      path_.LineTo(p.X, p.Y);
    } else if (strokeOn_) {
      path_.Clear();
      path_.MoveTo(currentX_, currentY_);
      path_.LineTo(p.X, p.Y);
      Stroke();
    }
    currentX_ = p.X;
    currentY_ = p.Y;
  }

  // ---- WMF objects: the lowest free slot of the table (slots are 16-bit
  // numbers; an object past the last one is dropped)
  std::optional<uint32_t> NewWmfSlot() {
    // A freed slot is reused before new ones, lowest number first, so the numbering matches the
    // WMF object table.
    if (!freeSlots_.empty()) {
      const uint32_t slot = *freeSlots_.begin();
      freeSlots_.erase(freeSlots_.begin());
      return slot;
    }
    if (nextSlot_ > 0xFFFF) return std::nullopt;
    return nextSlot_++;
  }
  void FreeWmfSlot(uint32_t slot) {
    // Slots that were never handed out are not added to the free set.
    if (slot < nextSlot_) freeSlots_.insert(slot);
  }

  TPDFCanvas& canvas_;
  TPDFContentWriter& out_;
  TPDFPath path_;
  const TMetafileFont* font_;
  double fontSize_ = 0;
  bool fontEntered_ = false;
  Bytes textColor_;
  // The window's right and bottom are origin + extent - 1. The bounds are the header's frame, used
  // on any axis where the window span is 0.
  int32_t windowLeft_, windowTop_, windowRight_, windowBottom_;
  int32_t boundsLeft_, boundsTop_, boundsRight_, boundsBottom_;
  // Scale factors from the world transform, applied in Map before the window.
  double scaleX_ = 1, scaleY_ = 1;
  int32_t polyFillMode_ = 1;
  bool inPath_ = false, fillOn_ = false, strokeOn_ = false;
  double currentX_ = 0, currentY_ = 0;
  std::map<uint32_t, TGdiObject> objects_;
  std::set<uint32_t> freeSlots_;
  uint32_t nextSlot_ = 0;
  // A buffer reused by each point-list record.
  std::vector<TPoint> points_;
};

void TPDFMetafile::Emf(const TMetafileRecord& record) {
  const std::string_view r = record.Bytes;
  const std::size_t n = r.size();
  switch (record.Type) {
    case EMR_SETWINDOWEXTEX:
      if (n < 16) return;
      // The sum is done in 64 bits before being narrowed. An origin set later does not move right
      // and bottom, so the span then changes.
      windowRight_ = static_cast<int32_t>(int64_t(S32(r, 8)) + windowLeft_ - 1);
      windowBottom_ = static_cast<int32_t>(int64_t(S32(r, 12)) + windowTop_ - 1);
      return;
    case EMR_SETWINDOWORGEX:
      if (n < 16) return;
      windowLeft_ = S32(r, 8);
      windowTop_ = S32(r, 12);
      return;
    case EMR_SETPOLYFILLMODE:
      if (n >= 12) polyFillMode_ = S32(r, 8);
      return;
    case EMR_MOVETOEX:
      if (n >= 16) MoveTo(S32(r, 8), S32(r, 12));
      return;
    case EMR_SETTEXTCOLOR:
      if (n >= 12) textColor_ = ColorText(LE32(r, 8), "rg");
      return;
    case EMR_EXTCREATEFONTINDIRECTW:
      if (n >= 16) CreateFont(S32(r, 12));
      return;
    case EMR_EXTTEXTOUTW: {
      if (n < 76) return;
      // The reference point is at 36 and 40, the character count at 44 and the string's offset at
      // 48, counted from the record's start. The check keeps chars * 2 bytes inside the record.
      const uint64_t chars = LE32(r, 44), at = LE32(r, 48);
      if (at > n || chars > (n - at) / 2) return;
      TextOut(S32(r, 36), S32(r, 40),
              r.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(chars * 2)));
      return;
    }
    case EMR_LINETO:
      if (n >= 16) LineTo(S32(r, 8), S32(r, 12));
      return;
    case EMR_MODIFYWORLDTRANSFORM: {
      if (n < 36) return;
      // Mode 1 resets the scale. Other modes replace the scale with the matrix's M11 at 8 and M22
      // at 20, and ignore shear and offset.
      if (LE32(r, 32) == 1) {
        scaleX_ = scaleY_ = 1;
        return;
      }
      const double sx = F32(r, 8), sy = F32(r, 20);
      if (std::isfinite(sx) && std::isfinite(sy)) {
        scaleX_ = sx;
        scaleY_ = sy;
      }
      return;
    }
    case EMR_SELECTOBJECT:
      if (n >= 12) Select(LE32(r, 8));
      return;
    case EMR_CREATEPEN:
      // The index is at 8, the style at 12, the x width at 16 and the colour at 24.
      if (n >= 28) CreatePen(LE32(r, 8), LE32(r, 12), S32(r, 16), LE32(r, 24));
      return;
    case EMR_EXTCREATEPEN:
      // The extended pen's style is at 28, its width at 32 and its colour at 40.
      if (n >= 44) CreatePen(LE32(r, 8), LE32(r, 28), LE32(r, 32), LE32(r, 40));
      return;
    case EMR_CREATEBRUSHINDIRECT:
      if (n >= 24) CreateBrush(LE32(r, 8), LE32(r, 12), LE32(r, 16));
      return;
    case EMR_DELETEOBJECT:
      // Deleting an object does not change the fill or stroke state it set.
      if (n >= 12) objects_.erase(LE32(r, 8));
      return;
    case EMR_BEGINPATH:
      inPath_ = true;
      path_.Clear();
      return;
    case EMR_CLOSEFIGURE:
      if (inPath_ && path_.Open()) path_.Close();
      return;
    case EMR_FILLPATH: {
      // Fill only: the pen is switched off for this paint, then restored.
      const bool stroke = strokeOn_;
      strokeOn_ = false;
      Paint();
      strokeOn_ = stroke;
      inPath_ = false;
      return;
    }
    case EMR_STROKEANDFILLPATH:
      Paint();
      inPath_ = false;
      return;
    case EMR_STROKEPATH:
      Stroke();
      inPath_ = false;
      return;
    case EMR_RECTANGLE:
    case EMR_ELLIPSE:
      if (n >= 24) Box(S32(r, 8), S32(r, 12), S32(r, 16), S32(r, 20), record.Type == EMR_ELLIPSE);
      return;
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYGON:
    case EMR_POLYLINE: {
      const bool wide = record.Type == EMR_POLYGON || record.Type == EMR_POLYLINE;
      // The point count is at 24, after the 16-byte bounds rectangle, and the points start at 28.
      // The 16-bit variants use 4-byte pairs.
      if (n < 28 || !ReadPoints(r, 28, LE32(r, 24), wide, points_)) return;
      Shape(points_, record.Type == EMR_POLYGON16 || record.Type == EMR_POLYGON);
      return;
    }
    case EMR_POLYBEZIERTO16:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO16:
    case EMR_POLYLINETO: {
      const bool wide = record.Type == EMR_POLYBEZIERTO || record.Type == EMR_POLYLINETO;
      if (n < 28 || !ReadPoints(r, 28, LE32(r, 24), wide, points_)) return;
      PolyTo(points_, record.Type == EMR_POLYBEZIERTO16 || record.Type == EMR_POLYBEZIERTO);
      return;
    }
    case EMR_POLYBEZIER16:
    case EMR_POLYBEZIER: {
      const bool wide = record.Type == EMR_POLYBEZIER;
      if (n < 28 || !ReadPoints(r, 28, LE32(r, 24), wide, points_) || points_.empty()) return;
      if (!inPath_) path_.Clear();
      StartFigure(points_[0]);
      // The first point starts the figure, and the rest are taken three at a time as curves.
      CurvesTo(std::vector<TPoint>(points_.begin() + 1, points_.end()));
      if (!inPath_) Stroke();
      return;
    }
    case EMR_POLYPOLYGON16: {
      if (n < 32) return;
      // The per-polygon counts start at 32 and the points follow them. Example: 2 polygons put the
      // points at 40.
      const uint64_t polygons = LE32(r, 24), total = LE32(r, 28);
      if (polygons > (n - 32) / 4) return;
      const std::size_t pointsAt = 32 + static_cast<std::size_t>(polygons) * 4;
      std::vector<TPoint> all;
      if (!ReadPoints(r, pointsAt, total, false, all)) return;
      if (!inPath_) path_.Clear();
      uint64_t used = 0;
      for (uint64_t k = 0; k < polygons; ++k) {
        const uint64_t count = LE32(r, 32 + static_cast<std::size_t>(k) * 4);
        // A count that runs past the declared total clears the whole path, including anything
        // collected since BEGINPATH, and draws nothing.
        if (count > total - used) return path_.Clear();
        Polygon(std::vector<TPoint>(all.begin() + static_cast<std::ptrdiff_t>(used),
                                    all.begin() + static_cast<std::ptrdiff_t>(used + count)));
        used += count;
      }
      if (!inPath_) Paint();
      return;
    }
    default:
      return;
  }
}

void TPDFMetafile::Wmf(const TMetafileRecord& record) {
  const std::string_view r = record.Bytes;
  const std::size_t n = r.size();
  // Parameters start after the size (4 bytes) and the function (2 bytes).
  auto p16 = [&](std::size_t i) { return S16(r, 6 + 2 * i); };
  // The reader guarantees at least 3 words, so n - 6 does not underflow.
  auto params = (n - 6) / 2;
  // Every object-making record takes a slot, even kinds that are not built here, so later slot
  // numbers stay in step. A pen has its style at parameter 0, its x width at 1 and a 32-bit colour
  // at parameters 3 and 4. A brush has its style at 0 and its colour at 1 and 2.
  if (CreatesWmfObject(record.Type)) {
    const std::optional<uint32_t> made = NewWmfSlot();
    if (!made) return;
    const uint32_t slot = *made;
    if (record.Type == META_CREATEPENINDIRECT && params >= 5)
      CreatePen(slot, static_cast<uint16_t>(p16(0)), p16(1), LE32(r, 6 + 2 * 3));
    else if (record.Type == META_CREATEBRUSHINDIRECT && params >= 3)
      CreateBrush(slot, static_cast<uint16_t>(p16(0)), LE32(r, 6 + 2 * 1));
    return;
  }
  switch (record.Type) {
    case META_SETWINDOWORG:
      if (params >= 2) {
        // WMF parameters come in reverse order: parameter 0 is y and parameter 1 is x.
        windowLeft_ = p16(1);
        windowTop_ = p16(0);
      }
      return;
    case META_SETWINDOWEXT:
      if (params >= 2) {
        // The extent is added to the origin set before it, as in EMF.
        windowRight_ = p16(1) + windowLeft_ - 1;
        windowBottom_ = p16(0) + windowTop_ - 1;
      }
      return;
    case META_SETPOLYFILLMODE:
      if (params >= 1) polyFillMode_ = p16(0);
      return;
    case META_SELECTOBJECT:
      // A 16-bit slot number never has the stock bit set, so WMF never selects stock objects.
      if (params >= 1) Select(static_cast<uint16_t>(p16(0)));
      return;
    case META_DELETEOBJECT:
      if (params >= 1) {
        objects_.erase(static_cast<uint16_t>(p16(0)));
        FreeWmfSlot(static_cast<uint16_t>(p16(0)));
      }
      return;
    case META_MOVETO:
      if (params >= 2) MoveTo(p16(1), p16(0));
      return;
    case META_LINETO:
      if (params >= 2) LineTo(p16(1), p16(0));
      return;
    case META_RECTANGLE:
    case META_ELLIPSE:
      // The parameters are bottom, right, top, left.
      if (params >= 4) Box(p16(3), p16(2), p16(1), p16(0), record.Type == META_ELLIPSE);
      return;
    case META_POLYGON:
    case META_POLYLINE: {
      if (params < 1) return;
      const int32_t count = p16(0);
      // The count is parameter 0, and the points start at byte 8.
      if (count < 0 || !ReadPoints(r, 8, static_cast<uint64_t>(count), false, points_)) return;
      Shape(points_, record.Type == META_POLYGON);
      return;
    }
    case META_POLYPOLYGON: {
      if (params < 1) return;
      const uint64_t polygons = static_cast<uint16_t>(p16(0));
      // This keeps every per-polygon count inside the record. The points come after the counts.
      if (polygons > params - 1) return;
      uint64_t total = 0;
      for (uint64_t k = 0; k < polygons; ++k) total += static_cast<uint16_t>(p16(1 + k));
      std::vector<TPoint> all;
      if (!ReadPoints(r, 8 + static_cast<std::size_t>(polygons) * 2, total, false, all)) return;
      // WMF has no path bracket, so the figures are always collected afresh and painted at once.
      path_.Clear();
      uint64_t used = 0;
      for (uint64_t k = 0; k < polygons; ++k) {
        const uint64_t count = static_cast<uint16_t>(p16(1 + k));
        Polygon(std::vector<TPoint>(all.begin() + static_cast<std::ptrdiff_t>(used),
                                    all.begin() + static_cast<std::ptrdiff_t>(used + count)));
        used += count;
      }
      Paint();
      return;
    }
    default:
      return;
  }
}

}  // namespace

// ---------------------------------------------------------------- readers

bool TEmfRecordReader::Next(TMetafileRecord& record) {
  // After a failure or the EOF record, no more records are returned. Bytes after EOF are never
  // read.
  if (failed_ || done_ || at_ >= file_.size()) return false;
  if (file_.size() - at_ < 8) {
    failed_ = true;
    return false;
  }
  const uint32_t type = LE32(file_, at_), size = LE32(file_, at_ + 4);
  // The size covers the 8-byte type and size fields, is a multiple of 4 and must fit in the rest
  // of the file.
  if (size < 8 || size % 4 != 0 || size > file_.size() - at_) {
    failed_ = true;
    return false;
  }
  record.Type = type;
  record.Bytes = file_.substr(at_, size);
  at_ += size;
  if (type == EMR_EOF) done_ = true;
  return true;
}

TWmfRecordReader::TWmfRecordReader(std::string_view file) : file_(file) {
  // The placeable header, then the metafile header whose size (in words)
  // is its second word.
  const std::size_t headerWords = LE16(file_, kPlaceableHeader + 2);
  // The header is at least 9 words, or 18 bytes. Example: 9 words put the first record at 22 + 18
  // = 40.
  if (file_.size() < kPlaceableHeader + 18 || headerWords < 9 ||
      headerWords * 2 > file_.size() - kPlaceableHeader)
    failed_ = true;
  else
    at_ = kPlaceableHeader + headerWords * 2;
}

bool TWmfRecordReader::Next(TMetafileRecord& record) {
  if (failed_ || done_ || at_ >= file_.size()) return false;
  if (file_.size() - at_ < 6) {
    failed_ = true;
    return false;
  }
  // The record size in words is at its start and the function number at 4. At least 3 words are
  // needed to cover those two fields.
  const uint64_t words = LE32(file_, at_);
  if (words < 3 || words > (file_.size() - at_) / 2) {
    failed_ = true;
    return false;
  }
  record.Type = LE16(file_, at_ + 4);
  record.Bytes = file_.substr(at_, static_cast<std::size_t>(words * 2));
  at_ += static_cast<std::size_t>(words * 2);
  if (record.Type == META_EOF) done_ = true;
  return true;
}

// ---------------------------------------------------------------- conversion

std::optional<TMetafileInfo> ReadMetafileInfo(std::string_view file) {
  TMetafileInfo info;
  const ImageFileFormat format = DetectImageFormat(file);
  std::size_t records = 0;
  if (format == ImageFileFormat::EnhancedMetafile) {
    info.Enhanced = true;
    TEmfRecordReader reader(file);
    TMetafileRecord record;
    if (!reader.Next(record) || record.Type != EMR_HEADER || record.Bytes.size() < 88)
      return std::nullopt;
    info.Left = S32(record.Bytes, 8);
    info.Top = S32(record.Bytes, 12);
    info.Right = S32(record.Bytes, 16);
    info.Bottom = S32(record.Bytes, 20);
    while (reader.Next(record))
      if (++records > limits::kMaxMetafileRecords) return std::nullopt;
    if (reader.Failed()) return std::nullopt;
  } else if (format == ImageFileFormat::PlaceableMetafile && LE32(file, 0) == kPlaceableKey) {
    info.Left = S16(file, 6);
    info.Top = S16(file, 8);
    info.Right = S16(file, 10);
    info.Bottom = S16(file, 12);
    TWmfRecordReader reader(file);
    TMetafileRecord record;
    while (reader.Next(record))
      if (++records > limits::kMaxMetafileRecords) return std::nullopt;
    if (reader.Failed()) return std::nullopt;
  } else {
    return std::nullopt;
  }
  const int64_t width = int64_t(info.Right) - info.Left, height = int64_t(info.Bottom) - info.Top;
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return std::nullopt;
  info.Width = static_cast<int32_t>(width);
  info.Height = static_cast<int32_t>(height);
  return info;
}

namespace {
TMetafileFontSource& FontSource() {
  // A function-local static shared by every conversion; it is null until SetMetafileFontSource
  // sets it.
  static TMetafileFontSource source = nullptr;
  return source;
}
}  // namespace

void SetMetafileFontSource(TMetafileFontSource source) {
  FontSource() = source;
}

bool DrawMetafile(TPDFCanvas& canvas, std::string_view file, const TMetafileInfo& info,
                  const TMetafileFont* font) {
  TPDFMetafile metafile(canvas, info, font);
  // A false return can come after part of the drawing has already been written to the canvas.
  if (!metafile.Mappable()) return false;
  TMetafileRecord record;
  if (info.Enhanced) {
    TEmfRecordReader reader(file);
    while (reader.Next(record)) {
      metafile.Emf(record);
      if (!metafile.Mappable()) return false;
    }
  } else {
    TWmfRecordReader reader(file);
    while (reader.Next(record)) {
      metafile.Wmf(record);
      if (!metafile.Mappable()) return false;
    }
  }
  return true;
}

std::optional<TMetafileForm> NewMetafileForm(TPDFDocument& document, std::string_view file) {
  const std::optional<TMetafileInfo> info = ReadMetafileInfo(file);
  if (!info) return std::nullopt;
  // The form's 1000 by 1000 box matches Map's output range, and the 0.001 matrix shrinks it to a
  // unit square.
  TPDFFormCanvas form(document, 0, 0, 1000, 1000);
  // A form numbered 0 is not used, so nothing is returned.
  if (form.Number() == 0) return std::nullopt;
  form.SetPrecision(4);
  form.SetMatrix({0.001, 0, 0, 0.001, 0, 0});
  std::optional<TMetafileFont> font;
  if (FontSource()) font = FontSource()(document);
  // The result is ignored: the form is finished and returned even when drawing stopped early.
  DrawMetafile(form, file, *info, font ? &*font : nullptr);
  form.Finish(true);
  // The form's object number and generation, together with the metafile's logical width and
  // height.
  return TMetafileForm{form.Number(), form.Generation(), info->Width, info->Height};
}

}  // namespace kestrel
