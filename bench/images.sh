#!/usr/bin/env bash
# Adding large image files, side by side with img2pdf (Debian's) on the same
# files in the same run: best of several rounds each, timed inside each
# program (the library through its C interface, bench/images/image_adder;
# img2pdf through its Python module, so the interpreter's start is left out
# of both), and the ratio. The files are made here with PIL:
#  * a 4000 x 3000 RGB PNG (8 bits, photograph-like: smooth shading and
#    grain), which the library inflates, unfilters and deflates again;
#  * the same picture as a baseline TIFF (uncompressed strips), stored as
#    it comes (the library's default) and Flate-compressed as img2pdf
#    stores it (KestrelCompressImages);
#  * a 6000 x 4000 JPEG (quality 90), passed through unchanged: its time
#    is set beside the time of reading the file into memory.
# usage: images.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$1 rounds=${2:-3}
adder=$build/bench/image_adder
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
python=/usr/bin/python3  # the system's, which has PIL and img2pdf

"$python" - "$out" <<'PY'
import sys
from PIL import Image, ImageFilter
out = sys.argv[1]
def picture(w, h):
    # Shading from three corners, with grain: compresses like a photograph.
    small = Image.radial_gradient("L").resize((w, h))
    shade = Image.merge("RGB", (small, small.transpose(Image.Transpose.FLIP_LEFT_RIGHT),
                                small.transpose(Image.Transpose.FLIP_TOP_BOTTOM)))
    grain = Image.effect_noise((w, h), 24).convert("RGB")
    return Image.blend(shade, grain, 0.25)
im = picture(4000, 3000)
im.save(f"{out}/picture.png", optimize=False)
im.save(f"{out}/picture.tif", compression=None)
picture(6000, 4000).save(f"{out}/picture.jpg", quality=90)
PY

cat > "$out/img2pdf_time.py" <<'PY'
import sys, time
import img2pdf
src, dst = sys.argv[1], sys.argv[2]
start = time.perf_counter()
with open(dst, "wb") as f:
    f.write(img2pdf.convert(src))
print("%.6f" % (time.perf_counter() - start))
PY

best_field() {  # best of $rounds runs of a command printing numbers; field $1
  local field=$1 best=999999 t
  shift
  for _ in $(seq "$rounds"); do
    t=$("$@" | awk -v f="$field" '{ print $f }')
    best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (b < a) ? b : a }')
  done
  echo "$best"
}
ratio() { awk -v k="$1" -v p="$2" 'BEGIN { printf "%.2fx", (k > 0) ? p / k : 0 }'; }
size_kb() { echo $(( $(stat -c %s "$1") / 1024 )); }

printf '%-26s %9s %10s %10s %10s %8s %11s %11s\n' work file_KB read_s kestrel_s img2pdf_s ratio \
  kestrel_KB img2pdf_KB
row() {  # label, file, image_adder options...
  local label=$1 src=$out/$2
  shift 2
  r=$(best_field 1 "$adder" "$@" "$src" "$out/k.pdf")
  k=$(best_field 3 "$adder" "$@" "$src" "$out/k.pdf")
  p=$(best_field 1 "$python" "$out/img2pdf_time.py" "$src" "$out/p.pdf")
  printf '%-26s %9d %10.4f %10.4f %10.4f %8s %11d %11d\n' "$label" "$(size_kb "$src")" "$r" "$k" \
    "$p" "$(ratio "$k" "$p")" "$(size_kb "$out/k.pdf")" "$(size_kb "$out/p.pdf")"
}
row "png add+save" picture.png
row "tiff add+save" picture.tif
row "tiff add+save compressed" picture.tif --compress
row "jpeg add+save" picture.jpg
# The JPEG pass-through alone: adding the file against reading it.
rounds=$((rounds * 2))
a=$(best_field 2 "$adder" "$out/picture.jpg" "$out/k.pdf")
r=$(best_field 1 "$adder" "$out/picture.jpg" "$out/k.pdf")
printf '%-26s %9d %10.4f %10.4f %10s %8s\n' "jpeg add only" "$(size_kb "$out/picture.jpg")" "$r" \
  "$a" - "$(awk -v a="$a" -v r="$r" 'BEGIN { printf "%.2f", (r > 0) ? a / r : 0 }')"
echo "ratio = img2pdf time / kestrel time (above 1: kestrel is faster);"
echo "on the add-only line: kestrel's add time / the time to read the file"
