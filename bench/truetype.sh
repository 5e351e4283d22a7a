#!/usr/bin/env bash
# A 50-page text document in an embedded TrueType font and a 200-character
# glyph-outline subset, made and saved by the library and by reportlab
# (python3-reportlab, with the same TrueType file, pages uncompressed like
# ours), side by side in the same run: best of several rounds each, timed
# inside each program from adding the fonts to the saved file, and the
# ratio; both files must give back the same lines of text through
# pdftotext.
# usage: truetype.sh BUILD_DIR [ROUNDS] [PAGES]
set -euo pipefail
build=$1 rounds=${2:-5} pages=${3:-50}
here=$(cd "$(dirname "$0")" && pwd)
ours=$build/bench/bench_truetype
peer=$here/truetype/reportlab_maker.py
ttf=$here/../../shared/corpus/fontfiles/LiberationSans-Regular.ttf
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

. "$(dirname "$0")/common.bash"

k=$(best_printed "$ours" --document "$pages" "$out/kestrel.pdf" "$ttf")
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3  # Debian's, where python3-reportlab lives
if ! "$py" -c 'import reportlab' 2>/dev/null; then
  printf '%-28s %12.4f (reportlab not installed)\n' "$pages TrueType pages" "$k"
  exit 0
fi
r=$(best_printed "$py" "$peer" "$pages" "$out/reportlab.pdf" "$ttf")
lines() { pdftotext -q "$1" - | tr -d ' \f' | grep -v '^$' | sort; }
if ! cmp -s <(lines "$out/kestrel.pdf") <(lines "$out/reportlab.pdf"); then
  echo "truetype.sh: the two documents do not hold the same text" >&2
  exit 1
fi
printf '%-28s %12s %12s %8s %12s %12s\n' document kestrel_s reportlab_s ratio kestrel_KB reportlab_KB
printf '%-28s %12.4f %12.4f %7.1fx %12d %12d\n' "$pages TrueType pages" "$k" "$r" \
  "$(awk -v k="$k" -v r="$r" 'BEGIN{print (k > 0) ? r / k : 0}')" \
  "$(( $(stat -c %s "$out/kestrel.pdf") / 1024 ))" "$(( $(stat -c %s "$out/reportlab.pdf") / 1024 ))"
echo "ratio = reportlab time / kestrel time (above 1: kestrel is faster)"
