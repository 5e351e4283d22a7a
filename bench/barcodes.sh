#!/usr/bin/env bash
# 10,000 barcodes (the five symbologies in turn) and 1,000 DataMatrix symbols
# on 100 pages, drawn and saved by the library (bench/barcodes/barcode_maker)
# and by reportlab's reportlab.graphics.barcode (with its ECC 200 DataMatrix)
# side by side in the same run: best of several rounds, each program timing
# its own drawing; time per symbol and the ratio (above 1: kestrel is
# faster). Both files are checked by pdfcheck.
# usage: barcodes.sh BUILD_DIR [ROUNDS] [PAGES]
set -euo pipefail
build=$1 rounds=${2:-3} pages=${3:-100}
top=$(cd "$(dirname "$0")/.." && pwd)
ours=$build/bench/barcode_maker
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

. "$(dirname "$0")/common.bash"

best_pair() {  # best of each of the two printed figures over $rounds runs
  local b1=999999 b2=999999 t
  for _ in $(seq "$rounds"); do
    t=$("$@")
    b1=$(awk -v a="$b1" -v b="${t% *}" 'BEGIN { print (b < a) ? b : a }')
    b2=$(awk -v a="$b2" -v b="${t#* }" 'BEGIN { print (b < a) ? b : a }')
  done
  echo "$b1 $b2"
}

k=$(best_pair "$ours" "$pages" "$out/kestrel.pdf")
r=$(best_pair /usr/bin/python3 "$top/bench/barcodes/reportlab_barcodes.py" "$pages" "$out/reportlab.pdf")
for f in kestrel reportlab; do
  if [ -x "$top/../shared/tools/pdfcheck" ]; then "$top/../shared/tools/pdfcheck" "$out/$f.pdf" >/dev/null || echo "barcodes.sh: pdfcheck refused $f.pdf" >&2; fi
done
n_bars=$((pages * 100)) n_dm=$((pages * 10))
printf '%-22s %14s %14s %8s\n' symbols kestrel_us reportlab_us ratio
printf '%-22s %14.2f %14.2f %8s\n' "$n_bars barcodes" \
  "$(awk -v t="${k% *}" -v n=$n_bars 'BEGIN{print t / n * 1e6}')" \
  "$(awk -v t="${r% *}" -v n=$n_bars 'BEGIN{print t / n * 1e6}')" "$(ratio "${k% *}" "${r% *}")"
printf '%-22s %14.2f %14.2f %8s\n' "$n_dm DataMatrix" \
  "$(awk -v t="${k#* }" -v n=$n_dm 'BEGIN{print t / n * 1e6}')" \
  "$(awk -v t="${r#* }" -v n=$n_dm 'BEGIN{print t / n * 1e6}')" "$(ratio "${k#* }" "${r#* }")"
echo "ratio = reportlab time / kestrel time (above 1: kestrel is faster)"
