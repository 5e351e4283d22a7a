/* kestrel demo: the showcase document. Every page is drawn through the
 * library's C interface, as any host program would draw it, and shows one
 * family of what the library can do. Coordinates are points from the top
 * left corner unless a panel says otherwise. */
#define _XOPEN_SOURCE 700
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "cli.h"

/* The images the showcase carries (made by cmake/EmbedFiles.cmake). */
struct showcase_file {
  const char* name;
  const unsigned char* data;
  unsigned long size;
};
extern const struct showcase_file showcase_files[];
extern const int showcase_file_count;

/* Printed on the cover and in the final message, and passed to KestrelEncrypt as the user
   password, so the text shown always matches the password that opens the copy. */
#define USER_PASSWORD "kestrel"
/* Passed to KestrelEncrypt as the owner password and spelled out on the cover in the same way. */
#define OWNER_PASSWORD "kestrel-owner"

/* Page numbers start at 1, and PAGE_TOTAL is the number of the last page, which is six; the
   drawing functions, the bookmarks and the final page-count check all rely on this numbering. */
enum { PAGE_COVER = 1, PAGE_GRAPHICS, PAGE_FONTS, PAGE_TEXT, PAGE_IMAGES, PAGE_CAPTURES, PAGE_TOTAL = PAGE_CAPTURES };

/* State shared by every drawing helper: the library handle, the first-failure record that check()
   keeps, and the font ids of the document currently being drawn into. */
typedef struct {
  int32_t lib;
  int ok;           /* cleared by the first call that fails */
  const char* failed; /* what failed first */
  /* Font ids belong to one document; captures() swaps helvetica and helvetica_bold for the second
     document's ids while it draws the cards, then puts them back. */
  int32_t helvetica, helvetica_bold, times, courier;
} showcase;

/* Every call goes through check(): the first failure is remembered and
 * reported, so a showcase with a hole in it never passes as made. */
#define check(s, call) check_result((s), (call) != 0, #call)
/* Every failure is printed, but only the first one's text (the stringified call, or a file name
   from add_image) is kept in failed; later failures only clear ok, which is already 0. */
static void check_result(showcase* s, int good, const char* what) {
  if (good) return;
  if (s->ok) s->failed = what;
  s->ok = 0;
  fprintf(stderr, "kestrel: demo: %s failed\n", what);
}

static void font(showcase* s, int32_t id, double size) {
  check(s, KestrelSelectFont(s->lib, id));
  check(s, KestrelSetTextSize(s->lib, size));
}

static void text_color(showcase* s, double r, double g, double b) {
  check(s, KestrelSetTextColor(s->lib, r, g, b));
}

static void text(showcase* s, double x, double y, const char* t) {
  check(s, KestrelDrawText(s->lib, x, y, t));
}

/* Leaves the caption font and grey colour selected, so any text drawn after a caption must choose
   its own font and colour first. */
static void caption(showcase* s, double x, double y, const char* t) {
  font(s, s->helvetica, 8.5);
  text_color(s, 0.35, 0.35, 0.4);
  text(s, x, y, t);
}

static void section(showcase* s, double x, double y, const char* t) {
  font(s, s->helvetica_bold, 12);
  text_color(s, 0.12, 0.23, 0.42);
  text(s, x, y, t);
}

/* The band across the top of every page, with the page's title. */
static void page_header(showcase* s, int page, const char* title, const char* subtitle) {
  /* Holds text such as "3 / 6"; 32 bytes is far more than two small ints and the separator need. */
  char number[32];
  int32_t lib = s->lib;
  /* Each page after the cover resets origin and units here, so its drawing uses top-left points
     whatever an earlier page left set. */
  check(s, KestrelSelectPage(lib, page));
  check(s, KestrelSetOrigin(lib, 1));
  check(s, KestrelSetMeasurementUnits(lib, 0));
  check(s, KestrelSetFillShader(lib, "band"));
  /* The band spans the full 612-point width and the top 64 points, filled with the "band" shader
     that make_showcase defines before any page is drawn. */
  check(s, KestrelDrawBox(lib, 0, 0, 612, 64, 1));
  font(s, s->helvetica_bold, 22);
  text_color(s, 1, 1, 1);
  text(s, 40, 38, title);
  font(s, s->helvetica, 10);
  text(s, 40, 54, subtitle);
  snprintf(number, sizeof number, "%d / %d", page, PAGE_TOTAL);
  /* Right alignment puts the end of the page number at x 572, which is 40 points in from the right
     edge, mirroring the 40-point left margin of the title. */
  check(s, KestrelSetTextAlign(lib, 2));
  text(s, 572, 38, number);
  /* Back to left alignment, because alignment stays set and later text on the page assumes left. */
  check(s, KestrelSetTextAlign(lib, 0));
  /* Footer at y 770, the same line the cover draws by hand because the cover does not use this
     header. */
  caption(s, 40, 770, "Kestrel showcase - every mark on this page was drawn through the library's C interface");
}

/* ---- 1: cover ------------------------------------------------------------ */

static void cover(showcase* s, const char* encrypted_name) {
  static const char* const contents[] = {
      "1  This cover",
      "2  Graphics: units and origins, colours, shading, transparency, lines and shapes",
      "3  The fourteen standard fonts, each name drawn in its own font",
      "4  Text: alignment, rotation, styles, text on an arc, several lines",
      "5  Images in every supported format, scaled, turned and masked",
      "6  Captured pages drawn scaled and turned; merged documents",
  };
  char line[512];
  int32_t lib = s->lib;
  size_t i;
  /* The cover skips page_header and draws its own band, 250 points tall instead of 64, with no
     page number. */
  check(s, KestrelSelectPage(lib, PAGE_COVER));
  check(s, KestrelSetOrigin(lib, 1));
  check(s, KestrelSetFillShader(lib, "band"));
  check(s, KestrelDrawBox(lib, 0, 0, 612, 250, 1));
  /* A kestrel in flight: two curved wings and a tail, drawn as one path. */
  check(s, KestrelSetFillColor(lib, 1, 1, 1));
  /* The white bird is drawn partly see-through so the band shows through it; transparency is set
     back to 0 right after the path so later fills are opaque. */
  check(s, KestrelSetTransparency(lib, 15));
  /* The four curves end back at (430,120), the starting point, so the wings and tail form one
     closed outline before it is filled. */
  check(s, KestrelStartPath(lib, 430, 120));
  check(s, KestrelAddCurveToPath(lib, 470, 70, 520, 60, 560, 80));
  check(s, KestrelAddCurveToPath(lib, 520, 85, 490, 105, 470, 130));
  check(s, KestrelAddCurveToPath(lib, 500, 150, 520, 175, 515, 200));
  check(s, KestrelAddCurveToPath(lib, 485, 175, 460, 150, 430, 120));
  check(s, KestrelClosePath(lib));
  check(s, KestrelDrawPath(lib, 1));
  check(s, KestrelSetTransparency(lib, 0));
  font(s, s->helvetica_bold, 54);
  text_color(s, 1, 1, 1);
  text(s, 48, 130, "Kestrel");
  font(s, s->helvetica, 18);
  text(s, 50, 165, "a PDF library with a flat C interface");
  font(s, s->helvetica, 11);
  text(s, 50, 200, "This document was made by the command  kestrel demo");

  section(s, 48, 300, "What the following pages show");
  font(s, s->times, 12.5);
  text_color(s, 0.1, 0.1, 0.1);
  /* Six entries spaced 20 points apart, at y 326, 346 and so on down to 426. */
  for (i = 0; i < sizeof contents / sizeof contents[0]; ++i)
    text(s, 60, 326 + 20.0 * (double)i, contents[i]);

  section(s, 48, 470, "Bookmarks, an attachment and a locked copy");
  font(s, s->times, 12.5);
  text_color(s, 0.1, 0.1, 0.1);
  /* The "|" delimiter splits this into three lines; the fourth line is drawn separately below
     because it needs the encrypted file's name inserted. */
  check(s, KestrelDrawMultiLineText(
               lib, 60, 496, "|",
               "Every page has a bookmark; a PDF reader lists them beside the pages.|"
               "The file kestrel-notes.txt is embedded in this document as an attachment.|"
               "The library also encrypts: beside this file the demo wrote a copy"));
  /* The name comes from file_name(), so only the last part of the encrypted path appears; snprintf
     truncates anything beyond the 512-byte buffer. */
  snprintf(line, sizeof line, "%s, encrypted with AES-128 (128-bit key).", encrypted_name);
  /* y = 496 + 3 × 14 + 2 = 540, placing this as a fourth line after the three above it. */
  text(s, 60, 496 + 3 * 14.0 + 2, line);
  check(s, KestrelSetTextHighlight(lib, 2));
  check(s, KestrelSetTextHighlightColor(lib, 1, 0.9, 0.55));
  font(s, s->helvetica_bold, 13);
  text(s, 60, 580, "The password that opens it is:  " USER_PASSWORD);
  /* Highlighting stays on until it is switched off, so it is cleared right after the password
     line. */
  check(s, KestrelSetTextHighlight(lib, 0));
  caption(s, 60, 600, "(The owner password, which lifts every restriction, is " OWNER_PASSWORD ".)");

  /* A row of swatches as a closing ornament. */
  for (i = 0; i < 12; ++i) {
    /* t runs from 0 for the first swatch to 1 for the twelfth, and it drives all three colour
       ramps. */
    double t = (double)i / 11.0;
    /* Worked ends: i = 0 gives (0.15, 0.35, 0.75); i = 11 gives (0.95, about 0.35, 0.15), since
       sin(3.14) is near 0. The green channel peaks mid-row. */
    check(s, KestrelSetFillColor(lib, 0.15 + 0.8 * t, 0.35 + 0.3 * sin(t * 3.14), 0.75 - 0.6 * t));
    /* Swatches are 36 points wide and 43 points apart, so the last starts at 521 and ends at 557. */
    check(s, KestrelDrawRoundedBox(lib, 48 + 43.0 * (double)i, 660, 36, 36, 6, 1));
  }
  caption(s, 48, 770, "Kestrel showcase - every mark on this page was drawn through the library's C interface");
}

/* ---- 2: graphics --------------------------------------------------------- */

static void graphics(showcase* s) {
  /* The order matches the loop cases 0 to 3, and the captions below pick the labels by index to
     sit beside their squares. */
  static const char* const origins[] = {"points from the bottom left", "millimetres from the top left",
                                        "inches from the top right", "points from the bottom right"};
  static const char* const blends[] = {"Normal", "Multiply", "Screen", "Difference"};
  /* Parallel to blends[]: each mode number is drawn under the name at the same index. */
  static const int blend_modes[] = {0, 1, 2, 10};
  int32_t lib = s->lib;
  int i;
  page_header(s, PAGE_GRAPHICS, "Graphics", "coordinates, colours, shading, transparency, lines and shapes");

  /* Units and origins: the same 40-point square drawn from each corner, each
   * time in other units, 40 points in from both edges of a frame. */
  section(s, 40, 92, "One square, four ways of saying where");
  check(s, KestrelSetLineColor(lib, 0.6, 0.6, 0.65));
  check(s, KestrelSetLineWidth(lib, 0.5));
  /* The frame is drawn with the grey line colour and width set just above; the coloured squares
     are placed inside it. */
  check(s, KestrelDrawBox(lib, 40, 100, 250, 180, 0));
  for (i = 0; i < 4; ++i) {
    /* The frame spans x 40..290 and y 100..280 from the top left, which is
     * x 40..290 and y 512..692 from the bottom left. */
    double r = 0.2 + 0.2 * i, g = 0.5, b = 0.9 - 0.2 * i;
    check(s, KestrelSetFillColor(lib, r, g, b));
    switch (i) {
      case 0: /* points from the bottom left */
        check(s, KestrelSetOrigin(lib, 0));
        check(s, KestrelSetMeasurementUnits(lib, 0));
        check(s, KestrelDrawBox(lib, 50, 562, 40, 40, 1));
        break;
      case 1: /* millimetres from the top left */
        check(s, KestrelSetOrigin(lib, 1));
        check(s, KestrelSetMeasurementUnits(lib, 1));
        /* Points are converted to millimetres by × 25.4 / 72, so x 50 points becomes about 17.64
           mm, which is the same spot as in the other cases. */
        check(s, KestrelDrawBox(lib, 50 * 25.4 / 72, 110 * 25.4 / 72, 40 * 25.4 / 72,
                                40 * 25.4 / 72, 1));
        break;
      case 2: /* inches from the top right: the left side 372 points in */
        check(s, KestrelSetOrigin(lib, 2));
        check(s, KestrelSetMeasurementUnits(lib, 2));
        /* Points are divided by 72 to give inches, so 372 points becomes about 5.17 inches from
           the right edge. */
        check(s, KestrelDrawBox(lib, 372 / 72.0, 110 / 72.0, 40 / 72.0, 40 / 72.0, 1));
        break;
      default: /* points from the bottom right */
        check(s, KestrelSetOrigin(lib, 3));
        check(s, KestrelSetMeasurementUnits(lib, 0));
        check(s, KestrelDrawBox(lib, 372, 562, 40, 40, 1));
        break;
    }
  }
  /* The loop leaves the origin at the bottom right, so the origin and units are put back to
     top-left points before the captions and the rest of the page. */
  check(s, KestrelSetOrigin(lib, 1));
  check(s, KestrelSetMeasurementUnits(lib, 0));
  caption(s, 50, 162, origins[1]);
  caption(s, 50, 222, origins[0]);
  /* Right-aligned captions end at x 280, 10 points inside the frame's right edge at 290, next to
     the two right-hand squares. */
  check(s, KestrelSetTextAlign(lib, 2));
  caption(s, 280, 162, origins[2]);
  caption(s, 280, 222, origins[3]);
  /* Centred at x 165, the middle of the frame's 40 to 290 span. */
  check(s, KestrelSetTextAlign(lib, 1));
  caption(s, 165, 194, "each square: 40 points, 10 in from a corner");
  check(s, KestrelSetTextAlign(lib, 0));

  /* Colours: RGB, CMYK and a separation ink at five tints. */
  section(s, 320, 92, "Colours: RGB, CMYK and a spot ink");
  for (i = 0; i < 6; ++i) {
    /* Maps i to a hue around the colour wheel. For i = 0 the formulas give red 1, green 0, blue 0;
       for i = 2 (6h = 2) they give red 0, green 1, blue 0. */
    double h = i / 6.0;
    /* The red channel is |6h−3|−1 clamped to 0..1, written as a ternary for the low end and fmin
       for the high end. */
    check(s, KestrelSetFillColor(lib, fabs(h * 6 - 3) - 1 < 0 ? 0 : fmin(1, fabs(h * 6 - 3) - 1),
                                 fmin(1, fmax(0, 2 - fabs(h * 6 - 2))),
                                 fmin(1, fmax(0, 2 - fabs(h * 6 - 4)))));
    check(s, KestrelDrawBox(lib, 320 + 42.0 * i, 104, 36, 28, 1));
  }
  caption(s, 320, 144, "RGB");
  for (i = 0; i < 6; ++i) {
    /* The first four rows are pure cyan, magenta, yellow and black; the last two are mixes. */
    static const double cmyk[6][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
                                      {0, 0, 0, 1}, {0.6, 0, 0.9, 0.1}, {0, 0.5, 1, 0}};
    check(s, KestrelSetFillColorCMYK(lib, cmyk[i][0], cmyk[i][1], cmyk[i][2], cmyk[i][3]));
    check(s, KestrelDrawBox(lib, 320 + 42.0 * i, 152, 36, 28, 1));
  }
  caption(s, 320, 192, "CMYK");
  /* Compared with >= 0 rather than through check()'s non-zero test, because a zero result here is
     accepted. The name must match the one used with SetFillColorSep below. */
  check(s, KestrelAddSeparationColor(lib, "Kestrel Rust", 0, 0.65, 0.9, 0.15) >= 0);
  for (i = 0; i < 6; ++i) {
    /* Tints run 0.2, 0.36, … up to 1.0 at i = 5. */
    check(s, KestrelSetFillColorSep(lib, "Kestrel Rust", 0.2 + 0.16 * i));
    check(s, KestrelDrawBox(lib, 320 + 42.0 * i, 200, 36, 28, 1));
  }
  caption(s, 320, 240, "Separation ink \"Kestrel Rust\" at six tints");

  /* Shading and transparency. */
  section(s, 40, 312, "Shading");
  /* The gradient runs from x 40 to x 290, the same span as the rounded box it fills, so the box
     shows the whole ramp. */
  check(s, KestrelNewRGBAxialShader(lib, "sunset", 40, 0, 0.98, 0.8, 0.2, 290, 0, 0.55, 0.1, 0.45, 1));
  check(s, KestrelSetFillShader(lib, "sunset"));
  check(s, KestrelDrawRoundedBox(lib, 40, 322, 250, 70, 12, 1));
  section(s, 320, 312, "Transparency and blend modes");
  /* Each pair is drawn as an opaque blue circle in normal mode, then an offset orange circle in
     the chosen mode at transparency 35; both settings are reset afterwards so the next blue circle
     is unaffected. */
  for (i = 0; i < 4; ++i) {
    double x = 340 + 62.0 * i;
    check(s, KestrelSetBlendMode(lib, 0));
    check(s, KestrelSetFillColor(lib, 0.1, 0.45, 0.85));
    check(s, KestrelDrawCircle(lib, x, 352, 20, 1));
    check(s, KestrelSetBlendMode(lib, blend_modes[i]));
    check(s, KestrelSetTransparency(lib, 35));
    check(s, KestrelSetFillColor(lib, 0.95, 0.55, 0.1));
    check(s, KestrelDrawCircle(lib, x + 16, 366, 20, 1));
    check(s, KestrelSetTransparency(lib, 0));
    check(s, KestrelSetBlendMode(lib, 0));
    caption(s, x - 18, 402, blends[i]);
  }

  /* Lines: widths, caps, dashes. */
  section(s, 40, 432, "Lines: widths, dashes and caps");
  check(s, KestrelSetLineColor(lib, 0.15, 0.15, 0.2));
  /* Widths are 0.5, 2, 3.5, 5 and 6.5; caps cycle 0, 1, 2, 0, 1. The dash set at i = 3 is replaced
     by the custom pattern at i = 4. */
  for (i = 0; i < 5; ++i) {
    check(s, KestrelSetLineWidth(lib, 0.5 + 1.5 * i));
    check(s, KestrelSetLineCap(lib, i % 3));
    if (i == 3) check(s, KestrelSetLineDash(lib, 6, 4));
    if (i == 4) check(s, KestrelSetCustomLineDash(lib, "12,3,2,3", 0));
    check(s, KestrelDrawLine(lib, 50, 450 + 16.0 * i, 280, 450 + 16.0 * i));
  }
  /* Dash, cap and width persist, so they are reset here; width 1.5 is the outline width used for
     the shapes below. */
  check(s, KestrelSetLineDash(lib, 0, 0));
  check(s, KestrelSetLineCap(lib, 0));
  check(s, KestrelSetLineWidth(lib, 1.5));

  /* Shapes. */
  section(s, 320, 432, "Shapes and paths");
  check(s, KestrelSetLineColor(lib, 0.12, 0.23, 0.42));
  check(s, KestrelSetFillColor(lib, 0.75, 0.85, 0.95));
  check(s, KestrelDrawEllipse(lib, 350, 475, 50, 30, 2));
  check(s, KestrelSetFillColor(lib, 0.95, 0.8, 0.5));
  check(s, KestrelDrawArc(lib, 420, 475, 22, 30, 320, 1, 2));
  check(s, KestrelSetFillColor(lib, 0.8, 0.9, 0.7));
  check(s, KestrelDrawRoundedBox(lib, 460, 455, 50, 40, 10, 2));
  /* A closed shape: two straight sides down to (545,455) and back up, then a curve returning to
     the start point (525,495). */
  check(s, KestrelStartPath(lib, 525, 495));
  check(s, KestrelAddLineToPath(lib, 545, 455));
  check(s, KestrelAddLineToPath(lib, 565, 495));
  check(s, KestrelAddCurveToPath(lib, 555, 510, 535, 510, 525, 495));
  check(s, KestrelClosePath(lib));
  check(s, KestrelSetFillColor(lib, 0.9, 0.6, 0.7));
  check(s, KestrelDrawPath(lib, 2));

  /* Clipping: stripes seen through a star. */
  section(s, 40, 560, "Clipping: stripes seen through a star");
  /* The state is saved before the clip is set and restored after the stripes, so the star-shaped
     clip does not limit the rest of the page. */
  check(s, KestrelSaveState(lib));
  for (i = 0; i < 10; ++i) {
    /* Ten vertices 36° (π/5) apart, starting at −90°, which is straight up because y grows
       downward. Even i use radius 55 and odd i use radius 22, giving a five-pointed star centred
       on (165,640). */
    double angle = -3.14159265 / 2 + i * 3.14159265 / 5;
    double radius = (i % 2) ? 22 : 55;
    double x = 165 + radius * cos(angle), y = 640 + radius * sin(angle);
    if (i == 0)
      check(s, KestrelStartPath(lib, x, y));
    else
      check(s, KestrelAddLineToPath(lib, x, y));
  }
  check(s, KestrelClosePath(lib));
  check(s, KestrelSetClippingPath(lib));
  /* Fourteen 9-point stripes cover x 100 to 226 and y 580 to 700, which encloses the star's 110 to
     220 by 585 to 695 extent. */
  for (i = 0; i < 14; ++i) {
    check(s, KestrelSetFillColor(lib, i % 2 ? 0.95 : 0.12, i % 2 ? 0.75 : 0.23, i % 2 ? 0.2 : 0.42));
    check(s, KestrelDrawBox(lib, 100 + 9.0 * i, 580, 9, 120, 1));
  }
  check(s, KestrelLoadState(lib));

  section(s, 320, 560, "A chart from the same calls");
  check(s, KestrelSetLineColor(lib, 0.4, 0.4, 0.45));
  check(s, KestrelSetLineWidth(lib, 0.75));
  check(s, KestrelDrawLine(lib, 330, 720, 570, 720));
  check(s, KestrelDrawLine(lib, 330, 720, 330, 575));
  for (i = 0; i < 8; ++i) {
    /* Bar heights run between 30 and 130; for i = 0, sin(0.4) ≈ 0.389 gives v ≈ 68.9. */
    double v = 30 + 100 * fabs(sin(i * 0.8 + 0.4));
    check(s, KestrelSetFillColor(lib, 0.12 + 0.09 * i, 0.35, 0.7 - 0.06 * i));
    /* Each box starts at 720 − v with height v, so every bar rises from the baseline drawn at y
       720. */
    check(s, KestrelDrawBox(lib, 340 + 28.0 * i, 720 - v, 20, v, 1));
  }
}

/* ---- 3: fonts ------------------------------------------------------------ */

static void fonts(showcase* s) {
  /* The order matches the index passed to KestrelAddStandardFont: make_showcase uses 4, 5, 8 and 0
     for Helvetica, Helvetica-Bold, Times-Roman and Courier, the names at those positions. */
  static const char* const names[14] = {
      "Courier",       "Courier-Bold",  "Courier-BoldOblique",  "Courier-Oblique",
      "Helvetica",     "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique",
      "Times-Roman",   "Times-Bold",    "Times-Italic",         "Times-BoldItalic",
      "Symbol",        "ZapfDingbats"};
  int32_t lib = s->lib;
  int i;
  page_header(s, PAGE_FONTS, "The standard fonts", "fourteen fonts every PDF reader has; nothing to embed");
  for (i = 0; i < 14; ++i) {
    /* Rows are 44 points apart, from y 110 down to 682 for the fourteenth, whose rule falls at
       704. */
    double y = 110 + 44.0 * i;
    /* Reuses the four fonts already added in make_showcase and adds the other ten here; a zero id
       counts as a failure in check(), but the row is still attempted. */
    int32_t id = i == 4 ? s->helvetica : i == 5 ? s->helvetica_bold : i == 8 ? s->times
               : i == 0 ? s->courier : KestrelAddStandardFont(lib, i);
    check(s, id);
    check(s, KestrelSelectFont(lib, id));
    check(s, KestrelSetTextSize(lib, 20));
    text_color(s, 0.1, 0.1, 0.15);
    if (i < 12) {
      text(s, 48, y, names[i]);
      check(s, KestrelSetTextSize(lib, 12));
      text_color(s, 0.35, 0.35, 0.4);
      text(s, 330, y, "The quick brown fox jumps");
    } else {
      /* The symbol fonts have no letters of their own: their name is set in
       * Helvetica and a row of their characters follows. */
      text(s, 330, y, i == 12 ? "abgdpqSW" : "2345HIJK");
      font(s, s->helvetica, 20);
      text_color(s, 0.1, 0.1, 0.15);
      text(s, 48, y, names[i]);
    }
    /* caption() changes the font and colour, which is why each iteration selects the row's font
       again. */
    caption(s, 48, y + 14, i < 12 ? "name drawn in the font itself" : "name in Helvetica, characters of the font on the right");
    check(s, KestrelSetLineColor(lib, 0.85, 0.85, 0.88));
    check(s, KestrelSetLineWidth(lib, 0.5));
    check(s, KestrelDrawLine(lib, 48, y + 22, 564, y + 22));
  }
}

/* ---- 4: text ------------------------------------------------------------- */

static void text_page(showcase* s) {
  static const char* const aligned[] = {"left aligned", "centred", "right aligned"};
  int32_t lib = s->lib;
  int i;
  page_header(s, PAGE_TEXT, "Text", "alignment, rotation, styles, arcs, several lines, measuring");

  section(s, 40, 92, "Alignment at one guide line");
  check(s, KestrelSetLineColor(lib, 0.9, 0.4, 0.3));
  check(s, KestrelSetLineWidth(lib, 0.5));
  check(s, KestrelDrawLine(lib, 180, 100, 180, 170));
  /* Align values 0, 1 and 2 give left, centred and right, matching aligned[]; all three lines are
     anchored on the guide line at x 180. */
  for (i = 0; i < 3; ++i) {
    font(s, s->times, 14);
    text_color(s, 0.1, 0.1, 0.15);
    check(s, KestrelSetTextAlign(lib, i));
    text(s, 180, 118 + 20.0 * i, aligned[i]);
  }
  check(s, KestrelSetTextAlign(lib, 0));

  section(s, 330, 92, "Rotated about one point");
  font(s, s->helvetica, 11);
  /* Eight steps of 45° make a full turn about (440,175); the leading spaces push the visible words
     away from the shared centre. */
  for (i = 0; i < 8; ++i) {
    text_color(s, 0.1 + 0.1 * i, 0.3, 0.7 - 0.07 * i);
    check(s, KestrelDrawRotatedText(lib, 440, 175, 45.0 * i, "     turned text"));
  }

  section(s, 40, 260, "Styles");
  font(s, s->helvetica, 13);
  text_color(s, 0.1, 0.1, 0.15);
  check(s, KestrelSetTextUnderline(lib, 1));
  text(s, 48, 285, "underlined");
  check(s, KestrelSetTextUnderline(lib, 2));
  text(s, 150, 285, "doubly underlined");
  check(s, KestrelSetTextUnderline(lib, 3));
  text(s, 290, 285, "struck through");
  check(s, KestrelSetTextUnderline(lib, 0));
  check(s, KestrelSetTextHighlight(lib, 1));
  check(s, KestrelSetTextHighlightColor(lib, 0.75, 0.95, 0.75));
  text(s, 420, 285, "highlighted");
  check(s, KestrelSetTextHighlight(lib, 0));
  font(s, s->helvetica_bold, 26);
  check(s, KestrelSetLineColor(lib, 0.12, 0.23, 0.42));
  check(s, KestrelSetLineWidth(lib, 0.8));
  /* Modes 1 and 2 outline the glyphs with the line colour and width set just above. */
  check(s, KestrelSetTextMode(lib, 1));
  text(s, 48, 325, "outlined");
  check(s, KestrelSetTextMode(lib, 2));
  text_color(s, 0.95, 0.8, 0.3);
  text(s, 190, 325, "filled and outlined");
  check(s, KestrelSetTextMode(lib, 0));
  /* Like "sunset", the gradient spans x 440 to 570, where the word "shaded" is drawn. */
  check(s, KestrelNewRGBAxialShader(lib, "textshade", 440, 0, 0.1, 0.5, 0.9, 570, 0, 0.9, 0.2, 0.4, 1));
  check(s, KestrelSetTextShader(lib, "textshade"));
  text(s, 440, 325, "shaded");
  font(s, s->times, 14);
  text_color(s, 0.1, 0.1, 0.15);
  check(s, KestrelSetTextCharSpacing(lib, 4));
  text(s, 48, 360, "letter spacing");
  check(s, KestrelSetTextCharSpacing(lib, 0));
  /* 100 is the value restored afterwards, so 160 is wider than normal and 60 narrower. */
  check(s, KestrelSetTextScaling(lib, 160));
  text(s, 200, 360, "wide");
  check(s, KestrelSetTextScaling(lib, 60));
  text(s, 270, 360, "narrow");
  check(s, KestrelSetTextScaling(lib, 100));
  text(s, 330, 360, "rise:");
  check(s, KestrelSetTextRise(lib, 5));
  /* Appended text continues after "rise:" at the current rise: first raised by 5, then lowered by
     4, then the rise is reset to 0. */
  check(s, KestrelAppendText(lib, " up"));
  check(s, KestrelSetTextRise(lib, -4));
  check(s, KestrelAppendText(lib, " down"));
  check(s, KestrelSetTextRise(lib, 0));
  check(s, KestrelSetTextWordSpacing(lib, 9));
  text(s, 440, 360, "wide word spaces");
  check(s, KestrelSetTextWordSpacing(lib, 0));

  section(s, 40, 410, "Text on an arc");
  font(s, s->helvetica_bold, 13);
  text_color(s, 0.12, 0.23, 0.42);
  check(s, KestrelSetFillColor(lib, 0.95, 0.75, 0.2));
  check(s, KestrelDrawCircle(lib, 165, 520, 58, 1));
  /* The text circles at radius 64, just outside the filled disc of radius 58 with the same centre. */
  check(s, KestrelDrawTextArc(lib, 165, 520, 64, 270, "ROUND AND ROUND THE TEXT GOES", 0));

  section(s, 330, 410, "Several lines, measured");
  font(s, s->times, 12);
  text_color(s, 0.1, 0.1, 0.15);
  /* Extra spacing between the delimited lines; it is cleared after the block so later multi-line
     text is unaffected. */
  check(s, KestrelSetTextSpacing(lib, 4));
  check(s, KestrelDrawMultiLineText(lib, 330, 434, "\n",
                                    "Lines split at a delimiter are set\n"
                                    "one below the other, spaced by the\n"
                                    "font's height and the line spacing.\n"
                                    "Widths come from the font metrics:"));
  check(s, KestrelSetTextSpacing(lib, 0));
  {
    const char* sample = "Kestrel measures this line";
    /* This first measurement uses the current Times 12 font and only serves to check that
       measuring returns a positive width. */
    double width = KestrelGetTextWidth(lib, sample);
    char note[96];
    check(s, width > 0);
    font(s, s->helvetica, 12);
    /* Measured again after switching to Helvetica 12, because a width depends on the selected font
       and the red line must match the text actually drawn. */
    width = KestrelGetTextWidth(lib, sample);
    text(s, 330, 520, sample);
    check(s, KestrelSetLineColor(lib, 0.9, 0.4, 0.3));
    check(s, KestrelSetLineWidth(lib, 1));
    check(s, KestrelDrawLine(lib, 330, 526, 330 + width, 526));
    snprintf(note, sizeof note, "the red line is GetTextWidth long: %.2f points", width);
    caption(s, 330, 540, note);
  }

  section(s, 40, 640, "Saved styles");
  font(s, s->helvetica_bold, 16);
  text_color(s, 0.7, 0.15, 0.2);
  check(s, KestrelSetTextUnderline(lib, 1));
  /* The style is saved after the bold font, red colour and underline are set, so "warning" holds
     those settings under that name. */
  check(s, KestrelSaveStyle(lib, "warning"));
  check(s, KestrelClearTextFormatting(lib));
  font(s, s->times, 13);
  text(s, 48, 670, "Plain text, then");
  /* Applying the saved style by name brings back the settings cleared just above for the second
     piece of text. */
  check(s, KestrelApplyStyle(lib, "warning"));
  text(s, 160, 670, "a style saved once and applied again");
  /* Cleared at the end so the page's text settings do not carry into the next page. */
  check(s, KestrelClearTextFormatting(lib));
}

/* ---- 5: images ----------------------------------------------------------- */

static const struct showcase_file* find_file(const char* name) {
  int i;
  /* A linear search for an exact name match; it returns NULL when no embedded file has that name. */
  for (i = 0; i < showcase_file_count; ++i)
    if (strcmp(showcase_files[i].name, name) == 0) return &showcase_files[i];
  return NULL;
}

/* Adds an image from the bytes the tool carries, through a buffer (the
 * bytes hold zeros, so they cannot travel as a plain string). */
static int32_t add_image(showcase* s, const char* name) {
  const struct showcase_file* f = find_file(name);
  const char* buffer;
  int32_t id = 0;
  /* A missing file, or one too large for the int32_t size the buffer calls take, is recorded as a
     failure under the file's name and yields 0. */
  if (!f || f->size > INT_MAX) {
    check_result(s, 0, name);
    return 0;
  }
  /* If the buffer cannot be made, id stays 0 and the same failure path is taken. */
  buffer = KestrelCreateBuffer(s->lib, (int32_t)f->size);
  if (buffer) {
    KestrelAddToBuffer(s->lib, buffer, (const char*)f->data, (int32_t)f->size);
    id = KestrelAddImageFromString(s->lib, buffer, 1);
    /* The buffer is released once the image has been added, whether or not adding succeeded. */
    KestrelReleaseBuffer(s->lib, buffer);
  }
  check_result(s, id != 0, name);
  /* Returns 0 on any failure, so callers test the id before drawing; images() draws straight after
     adding, relying on the new image being the current one. */
  return id;
}

static void images(showcase* s) {
  static const struct {
    const char* file;
    const char* label;
  } formats[] = {{"scene.jpg", "JPEG, passed through"},
                 {"scene.png", "PNG"},
                 {"scene.gif", "GIF, 64 colours"},
                 {"scene.bmp", "BMP, 128-colour palette"},
                 {"scene.tif", "TIFF, LZW"}};
  int32_t lib = s->lib, badge, ids[5];
  int i;
  page_header(s, PAGE_IMAGES, "Images", "JPEG, PNG, GIF, BMP and TIFF files placed, scaled, turned and masked");
  section(s, 40, 92, "One picture in every file format the library reads");
  for (i = 0; i < 5; ++i) {
    /* A three-column grid: x is 40, 220 or 400, and y is 104 for the first three and 244 for the
       last two. The empty sixth cell at (400,244) receives the two captions below. */
    double x = 40 + 180.0 * (i % 3), y = 104 + 140.0 * (i / 3);
    ids[i] = add_image(s, formats[i].file);
    if (ids[i]) check(s, KestrelDrawImage(lib, x, y, 160, 100));
    caption(s, x, y + 114, formats[i].label);
  }
  caption(s, 400, 258, "Each is 160 by 100 pixels, drawn");
  caption(s, 400, 270, "160 by 100 points.");

  section(s, 40, 400, "Scaled and turned");
  /* The PNG is selected again because the TIFF, added last, is the current image; if the PNG is
     missing or cannot be selected, these drawings are skipped without a recorded failure. */
  if (ids[1] && KestrelSelectImage(lib, ids[1])) {
    check(s, KestrelDrawImage(lib, 40, 412, 80, 50));
    check(s, KestrelDrawImage(lib, 130, 412, 40, 25));
    check(s, KestrelDrawRotatedImage(lib, 200, 520, 120, 75, 30));
    check(s, KestrelDrawImage(lib, 350, 412, 220, 40));
  }
  caption(s, 350, 468, "Stretched to any box");

  section(s, 40, 560, "A colour-key mask: the magenta around the disc is left out");
  check(s, KestrelSetFillShader(lib, "band"));
  check(s, KestrelDrawBox(lib, 40, 572, 530, 150, 1));
  /* White stripes alternate between the top half (y 572) and the bottom half (y 647), forming a
     checker so the masked-out parts of the badge visibly show what lies beneath. */
  for (i = 0; i < 12; ++i) {
    check(s, KestrelSetFillColor(lib, 1, 1, 1));
    check(s, KestrelDrawBox(lib, 40 + 44.0 * i, 572 + (i % 2) * 75, 22, 75, 1));
  }
  badge = add_image(s, "badge.png");
  if (badge) {
    /* Set once after the badge is added; all three draws of the badge use it. */
    check(s, KestrelSetImageMask(lib, 1, 0, 1, 1, 0, 1));
    check(s, KestrelDrawImage(lib, 90, 587, 120, 120));
    check(s, KestrelDrawImage(lib, 260, 607, 80, 80));
    check(s, KestrelDrawImage(lib, 390, 622, 50, 50));
  }
}

/* ---- 6: captured pages --------------------------------------------------- */

/* Draws a small page of its own kind: a coloured card with a big number. */
static void card(showcase* s, int page, double r, double g, double b) {
  /* Draws into the currently selected document, using s->helvetica_bold, which must be that
     document's font id. */
  char label[32];
  int32_t lib = s->lib;
  check(s, KestrelSelectPage(lib, page));
  check(s, KestrelSetOrigin(lib, 1));
  check(s, KestrelSetFillColor(lib, r, g, b));
  /* The card fills the 612-point-wide page with a 20-point margin; x 306 is its centre line for
     the disc and the text. */
  check(s, KestrelDrawRoundedBox(lib, 20, 20, 572, 752, 30, 1));
  check(s, KestrelSetFillColor(lib, 1, 1, 1));
  check(s, KestrelDrawCircle(lib, 306, 330, 170, 1));
  font(s, s->helvetica_bold, 200);
  text_color(s, r, g, b);
  check(s, KestrelSetTextAlign(lib, 1));
  snprintf(label, sizeof label, "%d", page);
  text(s, 306, 400, label);
  font(s, s->helvetica_bold, 40);
  text_color(s, 1, 1, 1);
  text(s, 306, 640, "a whole page");
  check(s, KestrelSetTextAlign(lib, 0));
}

static void captures(showcase* s) {
  /* The main document's id is kept so it can be selected again after the card document has been
     built and removed. */
  int32_t lib = s->lib, main_doc = KestrelSelectedDocument(lib), cards;
  int32_t helvetica = s->helvetica, helvetica_bold = s->helvetica_bold;
  int32_t captured[4];
  int i, first_card;
  page_header(s, PAGE_CAPTURES, "Captured pages", "whole pages of another document, merged in, captured and drawn small");

  /* A second document of four pages, made in memory and merged behind this
   * one's pages; each merged page is then captured (taken out of the page
   * list) and drawn like a picture. */
  cards = KestrelNewDocument(lib);
  check(s, cards);
  check(s, KestrelSelectDocument(lib, cards));
  /* Font ids are per document, so the card document gets its own ids here; the main ones are held
     in locals and restored after the merge. */
  s->helvetica = KestrelAddStandardFont(lib, 4);
  s->helvetica_bold = KestrelAddStandardFont(lib, 5);
  /* The new document starts with one page, and three more give the four cards. */
  check(s, KestrelNewPages(lib, 3));
  card(s, 1, 0.12, 0.23, 0.42);
  card(s, 2, 0.75, 0.3, 0.15);
  card(s, 3, 0.2, 0.55, 0.3);
  card(s, 4, 0.5, 0.25, 0.6);
  check(s, KestrelSelectDocument(lib, main_doc));
  /* The merged pages are appended after the main document's own, so with six pages the cards
     become pages 7 to 10. */
  first_card = (int)KestrelPageCount(lib) + 1;
  /* Merging is counted a success only when it returns 1. */
  check(s, KestrelMergeDocument(lib, cards) == 1);
  KestrelRemoveDocument(lib, cards);
  /* Selected again after removal so that page selection and drawing go to the main document. */
  check(s, KestrelSelectDocument(lib, main_doc));
  /* The main document's fonts again (the cards had fonts of their own). */
  s->helvetica = helvetica;
  s->helvetica_bold = helvetica_bold;
  for (i = 3; i >= 0; --i) {
    /* Capture from the last so the page numbers of the others hold. */
    captured[i] = KestrelCapturePage(lib, first_card + i);
    check(s, captured[i]);
  }
  /* Page 6 is selected again before drawing the captured forms onto it. */
  check(s, KestrelSelectPage(lib, PAGE_CAPTURES));
  check(s, KestrelSetOrigin(lib, 1));
  section(s, 40, 92, "Four pages at a quarter of their size");
  /* Four copies 120 × 155 points, 132 points apart, at x 40, 172, 304 and 436. */
  for (i = 0; i < 4; ++i)
    check(s, KestrelDrawCapturedPage(lib, captured[i], 40 + 132.0 * i, 104, 120, 155));
  section(s, 40, 300, "Turned and at other sizes");
  check(s, KestrelDrawRotatedCapturedPage(lib, captured[0], 60, 520, 120, 155, 20));
  check(s, KestrelDrawRotatedCapturedPage(lib, captured[1], 300, 470, 120, 155, -15));
  check(s, KestrelDrawCapturedPage(lib, captured[2], 420, 320, 60, 78));
  check(s, KestrelDrawCapturedPage(lib, captured[3], 490, 320, 30, 39));
  caption(s, 40, 700, "A captured page becomes a form: the page's content drawn once and placed as often as wanted.");
  caption(s, 40, 714, "The four cards were pages of a second document, merged into this one and then captured.");
}

/* ---- the document -------------------------------------------------------- */

/* Writes the text file to attach into a new private folder, so that it
 * carries its own name (readers show the attachment under it). */
static int write_notes(char* folder, size_t folder_size, char* path, size_t path_size) {
  /* sizeof notes − 1 is written below, so the terminating NUL is not stored in the file. */
  static const char notes[] =
      "Kestrel showcase notes\n"
      "\n"
      "This text file travelled inside the showcase PDF as an attachment.\n"
      "It was embedded with EmbedFile and can be saved out of any PDF reader.\n";
  const char* temp = getenv("TMPDIR");
  FILE* f;
  /* TMPDIR is used when set and non-empty, otherwise /tmp; mkdtemp replaces the XXXXXX with a
     unique suffix. */
  snprintf(folder, folder_size, "%s/kestrel-demo-XXXXXX", temp && temp[0] ? temp : "/tmp");
  if (!mkdtemp(folder)) return 0;
  /* %.1024s caps the folder part so the path fits the caller's 1024 + 32 byte buffer. */
  snprintf(path, path_size, "%.1024s/kestrel-notes.txt", folder);
  f = fopen(path, "wb");
  /* On any failure everything made so far is removed and 0 is returned; on success the file and
     folder stay, and the caller deletes them after saving. */
  if (!f) {
    rmdir(folder);
    return 0;
  }
  fwrite(notes, 1, sizeof notes - 1, f);
  if (fclose(f) != 0) {
    unlink(path);
    rmdir(folder);
    return 0;
  }
  return 1;
}

static void bookmarks(showcase* s) {
  static const char* const titles[PAGE_TOTAL] = {"Cover", "Graphics", "The standard fonts",
                                                 "Text", "Images", "Captured pages"};
  int32_t lib = s->lib, top;
  int i;
  check(s, KestrelSetOrigin(lib, 1));
  /* The top-level entry has parent 0; each page's entry is hung beneath it. */
  top = KestrelNewStaticOutline(lib, 0, "Kestrel showcase");
  check(s, top);
  check(s, KestrelSetOutlineStyle(lib, top, 0, 1));
  for (i = 0; i < PAGE_TOTAL; ++i) {
    int32_t item;
    /* The page is selected before its entry is made; the entry also names page i + 1 directly. */
    check(s, KestrelSelectPage(lib, i + 1));
    item = KestrelNewOutline(lib, top, titles[i], i + 1, 0);
    check(s, item);
    /* The same navy as the section headings. */
    check(s, KestrelSetOutlineColor(lib, item, 0.12, 0.23, 0.42));
  }
}

static const char* file_name(const char* path) {
  /* Returns the part after the last '/', or the whole path when it has none, so the cover shows
     only the file name. */
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

static int make_showcase(const char* path, const char* encrypted_path) {
  showcase s;
  char folder[1024], notes[1024 + 32];
  int have_notes;
  /* Zeroing leaves every font id at 0 and failed NULL until they are set; ok starts at 1 so
     check() can record the first failure. */
  memset(&s, 0, sizeof s);
  s.ok = 1;
  s.lib = cli_library();
  /* If the library cannot be had, nothing is drawn and there is nothing to release. */
  if (!s.lib) return 0;
  check(&s, KestrelSetInformation(s.lib, 1, "Kestrel developers"));
  check(&s, KestrelSetInformation(s.lib, 2, "Kestrel showcase"));
  check(&s, KestrelSetInformation(s.lib, 3, "What the library can do"));
  check(&s, KestrelSetInformation(s.lib, 4, "PDF, library, showcase, graphics, text, images"));
  check(&s, KestrelSetInformation(s.lib, 5, "kestrel demo"));
  /* The document starts with one page; adding five must leave PAGE_TOTAL pages, the value the
     check expects back. */
  check(&s, KestrelNewPages(s.lib, PAGE_TOTAL - 1) == PAGE_TOTAL);
  check(&s, KestrelSetPageMode(s.lib, 1));
  check(&s, KestrelSetOpenActionDestination(s.lib, 1, -1));
  check(&s, KestrelCompressImages(s.lib, 1));
  /* Fonts used throughout. */
  s.helvetica = KestrelAddStandardFont(s.lib, 4);
  s.helvetica_bold = KestrelAddStandardFont(s.lib, 5);
  s.times = KestrelAddStandardFont(s.lib, 8);
  s.courier = KestrelAddStandardFont(s.lib, 0);
  check(&s, s.helvetica && s.helvetica_bold && s.times && s.courier);
  check(&s, KestrelSetOrigin(s.lib, 1));
  /* The "band" shader is defined once, spanning x 0 to 612, before the cover and page headers use
     it by name. */
  check(&s, KestrelNewRGBAxialShader(s.lib, "band", 0, 0, 0.08, 0.16, 0.33, 612, 0, 0.2, 0.45, 0.7, 1));

  /* The pages are drawn in order; bookmarks come after captures, whose merged pages 7 to 10 are
     all captured again, so the outline covers exactly pages 1 to 6. */
  cover(&s, file_name(encrypted_path));
  graphics(&s);
  fonts(&s);
  text_page(&s);
  images(&s);
  captures(&s);
  bookmarks(&s);
  /* The notes file is written only now and stays on disk until both saves are done; it is removed
     at the end. */
  have_notes = write_notes(folder, sizeof folder, notes, sizeof notes);
  check_result(&s, have_notes, "writing the notes to attach");
  if (have_notes) {
    check(&s, KestrelEmbedFile(s.lib, "kestrel-notes.txt", notes, "text/plain"));
  }
  check(&s, KestrelCompressContent(s.lib));
  /* A final guard that capturing really removed every merged page. */
  check(&s, KestrelPageCount(s.lib) == PAGE_TOTAL);
  /* With any recorded failure nothing is saved, and the first failed call is named. */
  if (!s.ok) {
    cli_error("demo: the showcase could not be made: %s failed", s.failed);
  } else if (cli_save(s.lib, path)) {
    /* The same document, locked: AES with a 128-bit key. */
    if (KestrelEncrypt(s.lib, OWNER_PASSWORD, USER_PASSWORD, 2,
                       KestrelEncodePermissions(s.lib, 1, 1, 0, 1, 1, 1, 0, 1)) != 1) {
      /* KestrelEncrypt succeeds only when it returns 1; otherwise the library's last error code is
         reported. */
      cli_error("demo: the showcase could not be encrypted (error %d)",
                (int)KestrelLastErrorCode(s.lib));
      s.ok = 0;
    } else if (!cli_save(s.lib, encrypted_path)) {
      s.ok = 0;
    }
  } else {
    s.ok = 0;
  }
  if (have_notes) {
    unlink(notes);
    rmdir(folder);
  }
  /* Released on every path once the library was obtained, after the temporary notes are gone. */
  KestrelReleaseLibrary(s.lib);
  return s.ok;
}

static int run_demo(const cli_args* a) {
  const char* out = a->count > 0 ? a->args[0] : "showcase.pdf";
  size_t n = strlen(out);
  /* 16 bytes leaves room for "-encrypted.pdf" (14 characters) and the NUL. */
  char* encrypted = malloc(n + 16);
  char* full;
  int ok;
  if (!encrypted) return EXIT_FAILED;
  /* showcase.pdf -> showcase-encrypted.pdf beside it */
  if (n > 4 && strcmp(out + n - 4, ".pdf") == 0)
    snprintf(encrypted, n + 16, "%.*s-encrypted.pdf", (int)(n - 4), out);
  else
    snprintf(encrypted, n + 16, "%s-encrypted.pdf", out);
  ok = make_showcase(out, encrypted);
  if (ok) {
    /* realpath allocates the absolute path; when it fails, the name as given is printed, and
       free(NULL) is harmless. */
    full = realpath(out, NULL);
    printf("%s\n", full ? full : out);
    free(full);
    full = realpath(encrypted, NULL);
    printf("%s (user password: %s)\n", full ? full : encrypted, USER_PASSWORD);
    free(full);
  }
  free(encrypted);
  return ok ? EXIT_OK : EXIT_FAILED;
}

const command cmd_demo = {
    "demo", "demo [OUT.pdf]",
    "Write the showcase: a document that shows what the library can do.",
    "Writes OUT.pdf (showcase.pdf by default) and beside it OUT-encrypted.pdf,\n"
    "the same document encrypted with AES-128; the showcase's cover gives the\n"
    "password. Prints the full paths of both.\n",
    0, 1, {{0, 0}}, run_demo};
