#!/usr/bin/env bash
# Rendering pages to PNG at 150 dpi beside `mutool draw` and `pdftoppm`, in
# the same run, on text, vector, map and scanned pages of the corpus.
# Wall seconds of one run each (files written to a scratch folder); the
# ratio is the peer's time over kestrel's (above 1: kestrel is faster).
# usage: render.sh BUILD_DIR
set -euo pipefail
build=$1
driver=$build/bench/render_driver
top=$(cd "$(dirname "$0")/.." && pwd)
corpus=$top/../shared/corpus
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

secs() {  # wall seconds of "$@"
  /usr/bin/time -f "%e" -o "$out/time" "$@" >/dev/null 2>&1 || true
  tail -n1 "$out/time"
}
ratio() { awk -v k="$1" -v p="$2" 'BEGIN { if (k > 0) printf "%.2f", p / k; else print "-" }'; }

printf '%-44s %5s %9s %9s %11s %9s %9s\n' file pages kestrel_s mutool_s pdftoppm_s mutool/k ppm/k
while read -r file first last; do
  f=$corpus/$file
  mkdir -p "$out/k" "$out/m" "$out/p"
  k=$(secs "$driver" "$f" 150 "$first" "$last" "$out/k")
  m=$(secs mutool draw -q -r 150 -o "$out/m/p%d.png" "$f" "$first-$last")
  p=$(secs pdftoppm -r 150 -png -f "$first" -l "$last" "$f" "$out/p/p")
  printf '%-44s %5s %9s %9s %11s %9s %9s\n' "$file" "$((last - first + 1))" "$k" "$m" "$p" \
    "$(ratio "$k" "$m")" "$(ratio "$k" "$p")"
  rm -rf "$out/k" "$out/m" "$out/p"
done <<'LIST'
text/pdflatex-multicolumn.pdf 1 1
large/pgfmanual-1321pages.pdf 1 60
large/mercatormap-95pages-1000-images.pdf 1 5
images/scan-ccitt-jpeg-10pages.pdf 1 10
LIST
