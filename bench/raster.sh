#!/usr/bin/env bash
# The raster canvas and glyph cache beside cairo, in the same run, on the
# same work (bench/raster/raster_driver.cpp and raster_cairo.py, one
# generator for both): a page of 4,000 glyphs of DejaVu Sans at 21 pixels
# an em, and 5,000 strokes plus 2,000 fills on a 1275 x 1650 canvas. Each
# side times its drawing only. Cairo's shapes are driven from Python (one
# call per path), which adds its per-call cost to cairo's side; its glyphs
# are one call. Best of several rounds; a ratio above 1 means kestrel is
# faster. A run of December 2026 (a shared, loaded machine): glyphs 0.0098 s,
# cairo 0.0076 s (0.78x: kestrel keeps each glyph at four horizontal
# quarter-pixel phases and rasterizes 228 glyph bitmaps for the page, while
# cairo 1.16's image backend puts glyphs on whole pixels and needs fewer);
# shapes 0.54 s, cairo 0.69 s (1.28x).
# usage: raster.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$1 rounds=${2:-3}
driver=$build/bench/raster_driver
here=$(cd "$(dirname "$0")" && pwd)
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
. "$here/common.bash"
ratio() { awk -v k="$1" -v p="$2" 'BEGIN { if (k > 0) printf "%.2fx", p / k; else print "-" }'; }

printf '%-28s %10s %10s %8s\n' work kestrel_s cairo_s cairo/k
k=$(best_printed "$driver" glyphs "$font" 2>/dev/null)
c=$(best_printed /usr/bin/python3 "$here/raster/raster_cairo.py" glyphs "DejaVu Sans")
printf '%-28s %10.4f %10.4f %8s\n' "4000 glyphs" "$k" "$c" "$(ratio "$k" "$c")"
k=$(best_printed "$driver" shapes)
c=$(best_printed /usr/bin/python3 "$here/raster/raster_cairo.py" shapes)
printf '%-28s %10.4f %10.4f %8s\n' "5000 strokes + 2000 fills" "$k" "$c" "$(ratio "$k" "$c")"
