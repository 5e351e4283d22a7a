#!/usr/bin/env bash
# Decoding the images of PDF files, side by side with pdfimages (poppler,
# Debian's) on the same files in the same run: best of several rounds each.
# The library loads the file, finds its images (KestrelFindImages: every
# image decoded to RGB with its masks, kept as a BMP file, or a TIFF file of
# fax data) and writes each file (bench/images/image_finder, through the C
# interface); pdfimages -png decodes the images it draws and writes each as
# a PNG file (and each soft mask as another). Both write every image to disk
# once; PNG files cost a deflate that BMP files do not, so pdfimages -tiff
# (uncompressed TIFF files) is timed too.
# pdfimages writes an image every time a page draws it, the library each
# image object once (mercatormap: 631 objects, some 1000 draws with their
# soft masks).
# A first run (2 rounds, release build, shared 2-core machine), seconds:
#   file                              images kestrel pdfimages -png (ratio) -tiff (ratio)
#   scan-ccitt-jpeg-10pages.pdf            8  0.2004  3.2712 (16.3x)  0.2109  (1.1x)
#   dct-rgb.pdf                            1  0.0027  0.0564 (20.6x)  0.0240  (8.8x)
#   ccitt-g4-endofline.pdf                 1  0.0418  0.2283  (5.5x)  0.0438  (1.0x)
#   tracemonkey-paper.pdf                 90  0.0328  0.4396 (13.4x)  0.3335 (10.2x)
#   mercatormap-95pages-1000-images.pdf  631  1.4583 80.5260 (55.2x)  4.4580  (3.1x)
# usage: image_decode.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$1 rounds=${2:-3}
finder=$build/bench/image_finder
corpus=$(cd "$(dirname "$0")/../../shared/corpus" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
. "$(dirname "$0")/common.bash"

fresh() { rm -rf "$out/k" "$out/p"; mkdir -p "$out/k" "$out/p"; }
finder_time() { fresh; "$finder" "$1" "$out/k" | awk '{ print $1 }'; }
pdfimages_time() {  # format option, file
  fresh
  local start=$EPOCHREALTIME
  pdfimages "$1" "$2" "$out/p/i" 2>/dev/null
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f", b - a }'
}

printf '%-40s %7s %10s %12s %8s %12s %8s\n' file images kestrel_s pdfimages_png ratio \
  pdfimages_tiff ratio
for f in images/scan-ccitt-jpeg-10pages.pdf images/dct-rgb.pdf images/ccitt-g4-endofline.pdf \
         text/tracemonkey-paper.pdf large/mercatormap-95pages-1000-images.pdf; do
  n=$("$finder" "$corpus/$f" "$(mktemp -d -p "$out")" | awk '{ print $2 }')
  k=$(best_printed finder_time "$corpus/$f")
  p=$(best_printed pdfimages_time -png "$corpus/$f")
  t=$(best_printed pdfimages_time -tiff "$corpus/$f")
  printf '%-40s %7d %10.4f %12.4f %8s %12.4f %8s\n' "$f" "$n" "$k" "$p" "$(ratio "$k" "$p")" \
    "$t" "$(ratio "$k" "$t")"
done
echo "ratio = pdfimages time / kestrel time (above 1: kestrel is faster)"
