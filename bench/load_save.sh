#!/usr/bin/env bash
# Load + save of the largest corpus files by the library (kestrel-cli copy,
# which also selects every page) and by qpdf (qpdf in.pdf out.pdf), side by
# side in the same run: best wall time of several rounds each, the ratio,
# and the peak memory of each against the file size.
# usage: load_save.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$1 rounds=${2:-5}
top=$(cd "$(dirname "$0")/.." && pwd)
cli=$build/kestrel-cli
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

best() {  # best wall seconds of $rounds runs of "$@"
  local best=999999 t
  for _ in $(seq "$rounds"); do
    t=$( { /usr/bin/time -f %e "$@" >/dev/null 2>/dev/null; } 2>&1 | tail -n1 )
    best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (b < a) ? b : a }')
  done
  echo "$best"
}
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n1; }

printf '%-40s %9s %9s %9s %7s %11s %11s\n' file MB kestrel_s qpdf_s ratio kestrel_rss qpdf_rss
for f in "$top"/../shared/corpus/large/*.pdf; do
  size=$(stat -c %s "$f")
  k=$(best "$cli" copy "$f" "$out/k.pdf")
  q=$(best qpdf "$f" "$out/q.pdf")
  km=$(peak_kb "$cli" copy "$f" "$out/k.pdf")
  qm=$(peak_kb qpdf "$f" "$out/q.pdf")
  printf '%-40s %9.1f %9.3f %9.3f %6.1fx %8.2f*sz %8.2f*sz\n' "$(basename "$f")" \
    "$(awk -v s="$size" 'BEGIN{print s/1048576}')" "$k" "$q" \
    "$(awk -v k="$k" -v q="$q" 'BEGIN{print (k > 0) ? q / k : 0}')" \
    "$(awk -v m="$km" -v s="$size" 'BEGIN{print m * 1024 / s}')" \
    "$(awk -v m="$qm" -v s="$size" 'BEGIN{print m * 1024 / s}')"
done
echo "ratio = qpdf time / kestrel time (above 1: kestrel is faster); rss = peak resident memory / file size"
