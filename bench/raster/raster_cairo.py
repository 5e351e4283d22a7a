#!/usr/bin/python3
"""The cairo side of bench/raster.sh: the same glyphs and shapes as
raster_driver (same generator, same positions, same sizes) drawn with
cairo's image surface (ARGB32, anti-aliased). Glyphs go through cairo's
FreeType font backend and its glyph cache in one show_glyphs call; shapes
one path at a time, so Python's per-call cost counts on cairo's side.
Prints the seconds of the drawing alone.

usage: raster_cairo.py glyphs FONT-FAMILY | shapes
"""
import sys
import time

import cairo

WIDTH, HEIGHT = 1275, 1650
TEXT = "The quick brown fox jumps over the lazy dog; 0123456789 PACK MY BOX WITH FIVE DOZEN."


class Random:
    def __init__(self):
        self.x = 20261213

    def next(self):
        self.x = (self.x * 1103515245 + 12345) % 2147483648
        return self.x / 2147483648.0


def glyphs(family):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, WIDTH, HEIGHT)
    ctx = cairo.Context(surface)
    ctx.set_source_rgb(1, 1, 1)
    ctx.paint()
    ctx.select_font_face(family)
    ctx.set_font_size(21)
    ctx.set_source_rgb(0, 0, 0)
    scaled = ctx.get_scaled_font()
    index = {c: scaled.text_to_glyphs(0, 0, c, False)[0].index for c in set(TEXT)}
    run = [cairo.Glyph(index[TEXT[i % len(TEXT)]], 20 + (i % 80) * 15.37, 40 + (i // 80) * 30)
           for i in range(4000)]
    start = time.perf_counter()
    ctx.show_glyphs(run)
    surface.flush()
    print("%.4f" % (time.perf_counter() - start))


def color(ctx, value):
    v = int(value * 0xFFFFFF)
    ctx.set_source_rgb((v & 255) / 255, ((v >> 8) & 255) / 255, ((v >> 16) & 255) / 255)


def shapes():
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, WIDTH, HEIGHT)
    ctx = cairo.Context(surface)
    ctx.set_source_rgb(1, 1, 1)
    ctx.paint()
    r = Random()
    caps = [cairo.LINE_CAP_BUTT, cairo.LINE_CAP_ROUND, cairo.LINE_CAP_SQUARE]
    joins = [cairo.LINE_JOIN_MITER, cairo.LINE_JOIN_ROUND, cairo.LINE_JOIN_BEVEL]
    start = time.perf_counter()
    for i in range(5000):
        x0, y0 = r.next() * WIDTH, r.next() * HEIGHT
        x1, y1 = x0 + (r.next() - 0.5) * 300, y0 + (r.next() - 0.5) * 300
        x2, y2 = x0 + (r.next() - 0.5) * 300, y0 + (r.next() - 0.5) * 300
        width = 1 + r.next() * 3
        style = int(r.next() * 3)
        color(ctx, r.next())
        ctx.set_line_width(width)
        ctx.set_line_cap(caps[style])
        ctx.set_line_join(joins[style])
        ctx.set_dash([6, 3] if i % 5 == 0 else [])
        ctx.move_to(x0, y0)
        if i % 2 == 0:
            ctx.curve_to(x1, y1, x2, y2, x0 + 100, y0)
        else:
            ctx.line_to(x1, y1)
            ctx.line_to(x2, y2)
        ctx.stroke()
    for i in range(2000):
        cx, cy, size = r.next() * WIDTH, r.next() * HEIGHT, 10 + r.next() * 100
        color(ctx, r.next())
        ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD if i % 2 else cairo.FILL_RULE_WINDING)
        ctx.move_to(cx, cy - size)
        for k in range(1, 5):
            ctx.line_to(cx + size * r.next() * (1 if k % 2 else -1), cy + size * (r.next() - 0.5))
        ctx.close_path()
        ctx.fill()
    surface.flush()
    print("%.4f" % (time.perf_counter() - start))


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "glyphs":
        glyphs(sys.argv[2])
    elif len(sys.argv) >= 2 and sys.argv[1] == "shapes":
        shapes()
    else:
        sys.exit(__doc__)
