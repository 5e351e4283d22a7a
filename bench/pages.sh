#!/usr/bin/env bash
# Page trees beside qpdf and MuPDF, in the same run: load a file and select
# every page (kestrel pages) against listing its pages (qpdf
# --show-npages, mutool pages), on the corpus's large files and on a
# 100,000-page document the library wrote; and deleting every other page of
# a 10,000-page document and saving the rest (kestrel thin) against qpdf
# selecting the odd pages into a new file (qpdf needs minutes for 100,000
# pages, so that size is timed for kestrel alone). Best CPU time (user +
# system, steadier than wall time on a shared machine) of several rounds
# each; a ratio above 1 means kestrel is faster.
# usage: pages.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$1 rounds=${2:-5}
top=$(cd "$(dirname "$0")/.." && pwd)
cli=$build/kestrel
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

best() {  # best CPU seconds of $rounds runs of "$@"
  local best=999999 t
  for _ in $(seq "$rounds"); do
    /usr/bin/time -f "%U %S" -o "$out/time" "$@" >/dev/null 2>&1
    t=$(tail -n1 "$out/time" | awk '{ print $1 + $2 }')
    best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (b < a) ? b : a }')
  done
  echo "$best"
}
ratio() { awk -v k="$1" -v p="$2" 'BEGIN { if (k > 0) printf "%.1fx", p / k; else print "-" }'; }

"$cli" blank 100000 "$out/blank-100k.pdf"
"$cli" blank 10000 "$out/blank-10k.pdf"

echo "load + select every page"
printf '%-40s %7s %9s %9s %9s %8s %8s\n' file pages kestrel_s qpdf_s mutool_s qpdf/k mutool/k
for f in "$top"/../shared/corpus/large/*.pdf "$out/blank-100k.pdf"; do
  n=$("$cli" pages "$f")
  k=$(best "$cli" pages "$f")
  q=$(best qpdf --show-npages "$f")
  m=$(best mutool pages "$f")
  printf '%-40s %7s %9.3f %9.3f %9.3f %8s %8s\n' "$(basename "$f")" "$n" "$k" "$q" "$m" \
    "$(ratio "$k" "$q")" "$(ratio "$k" "$m")"
done

echo "delete every other page and save"
printf '%-40s %7s %9s %9s %8s\n' file left kestrel_s qpdf_s qpdf/k
f=$out/blank-10k.pdf
n=$("$cli" thin "$f" "$out/k.pdf")
k=$(best "$cli" thin "$f" "$out/k.pdf")
q=$(best qpdf "$f" --pages . 1-z:odd -- "$out/q.pdf")
printf '%-40s %7s %9.3f %9.3f %8s\n' "$(basename "$f")" "$n" "$k" "$q" "$(ratio "$k" "$q")"
f=$out/blank-100k.pdf
n=$("$cli" thin "$f" "$out/k.pdf")
k=$(best "$cli" thin "$f" "$out/k.pdf")
printf '%-40s %7s %9.3f %9s %8s\n' "$(basename "$f")" "$n" "$k" - -
