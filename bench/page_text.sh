#!/usr/bin/env bash
# Page text beside pdftotext, in the same run: every page of the corpus's
# largest files loaded and read as plain text (`kestrel text`, form 0) and
# as words with their boxes (form 4: the interpreter runs every page with
# its forms and fonts) against `pdftotext -raw` and `pdftotext -bbox`.
# Best CPU time (user + system) of ROUNDS runs each; a ratio above 1 means
# kestrel is faster.
# usage: page_text.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$1 rounds=${2:-3}
cli=$build/kestrel
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

best() {  # best CPU seconds of $rounds runs of "$@"
  local best=999999 t
  for _ in $(seq "$rounds"); do
    /usr/bin/time -f "%U %S" -o "$out/time" "$@" >/dev/null 2>&1 || true
    t=$(tail -n1 "$out/time" | awk '{ print $1 + $2 }')
    best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (b < a) ? b : a }')
  done
  echo "$best"
}
ratio() { awk -v k="$1" -v p="$2" 'BEGIN { if (k > 0) printf "%.1fx", p / k; else print "-" }'; }

printf '%-40s %10s %10s %8s %10s %10s %8s\n' file plain_k_s raw_p_s p/k words_k_s bbox_p_s p/k
for f in "$top"/../shared/corpus/large/*.pdf; do
  k0=$(best "$cli" text "$f")
  p0=$(best pdftotext -raw "$f" -)
  k4=$(best "$cli" text --form 4 "$f")
  p4=$(best pdftotext -bbox "$f" -)
  printf '%-40s %10s %10s %8s %10s %10s %8s\n' "$(basename "$f" | cut -c1-40)" \
    "$k0" "$p0" "$(ratio "$k0" "$p0")" "$k4" "$p4" "$(ratio "$k4" "$p4")"
done
