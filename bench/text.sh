#!/usr/bin/env bash
# A 50-page text document (60 lines a page in two standard fonts) made and
# saved by the library and by libHaru (libhpdf, pages uncompressed like
# ours), side by side in the same run: best of several rounds each, timed
# inside each program, and the ratio; both files must give back the same
# text through pdftotext.
# usage: text.sh BUILD_DIR [ROUNDS] [PAGES]
set -euo pipefail
build=$1 rounds=${2:-5} pages=${3:-50}
ours=$build/bench/bench_text
haru=$build/bench/text_maker
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

. "$(dirname "$0")/common.bash"

k=$(best_printed "$ours" --document "$pages" "$out/kestrel.pdf")
if [ ! -x "$haru" ]; then
  printf '%-28s %12.4f (libHaru not installed)\n' "$pages text pages" "$k"
  exit 0
fi
h=$(best_printed "$haru" "$pages" "$out/haru.pdf")
if ! cmp -s <(pdftotext -q "$out/kestrel.pdf" -) <(pdftotext -q "$out/haru.pdf" -); then
  echo "text.sh: the two documents do not hold the same text" >&2
  exit 1
fi
printf '%-28s %12s %12s %8s %12s %12s\n' document kestrel_s libharu_s ratio kestrel_KB libharu_KB
printf '%-28s %12.4f %12.4f %7.1fx %12d %12d\n' "$pages text pages" "$k" "$h" \
  "$(awk -v k="$k" -v h="$h" 'BEGIN{print (k > 0) ? h / k : 0}')" \
  "$(( $(stat -c %s "$out/kestrel.pdf") / 1024 ))" "$(( $(stat -c %s "$out/haru.pdf") / 1024 ))"
echo "ratio = libHaru time / kestrel time (above 1: kestrel is faster)"
