#!/usr/bin/env bash
# A 50-page document of wrapped text (one justified paragraph of about
# 3000 characters a page in Helvetica 10) made and saved by the library
# (text boxes) and by reportlab (Paragraph, page compression off like
# ours), side by side in the same run: best of several rounds each, timed
# inside each program, and the ratio. Both files must have every page and
# give back the same words through pdftotext.
# usage: layout.sh BUILD_DIR [ROUNDS] [PAGES]
set -euo pipefail
build=$1 rounds=${2:-5} pages=${3:-50}
ours=$build/bench/bench_layout
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

. "$here/common.bash"

# Ten paragraphs of made-up words, the same for both.
/usr/bin/python3 - "$out/text.txt" <<'PY'
import random, sys
random.seed(5)
words = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
         "incididunt ut labore et dolore magna aliqua enim minim veniam quis nostrud "
         "exercitation ullamco laboris nisi aliquip commodo consequat").split()
paragraphs = []
for _ in range(10):
    text = []
    while sum(len(w) + 1 for w in text) < 3000:
        text.append(random.choice(words))
    paragraphs.append(" ".join(text))
open(sys.argv[1], "w").write("\n\n".join(paragraphs))
PY

# Wrapping alone, counted in instructions (valgrind), which the load of a
# shared machine and the cache sizes do not disturb: 1x to 8x of Latin
# text (128 KB to 1 MB) and Japanese text (25 KB to 200 KB), less the
# program's own start.
if command -v valgrind >/dev/null; then
  refs() {
    valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null "$ours" --wrap "$@" 2>&1 |
      awk '/I *refs:/ { gsub(",", "", $NF); print $NF }'
  }
  printf '%-10s %10s %14s %8s\n' text bytes instructions growth
  for kind in latin:131072 japanese:25600; do
    name=${kind%%:*} base=${kind##*:}
    zero=$(refs "$name" 0) first=0
    for scale in 1 2 4 8; do
      n=$(( $(refs "$name" $((base * scale))) - zero ))
      [ "$scale" = 1 ] && first=$n
      printf '%-10s %10d %14d %7.2fx\n' "$name" $((base * scale)) "$n" \
        "$(awk -v n="$n" -v f="$first" 'BEGIN{print n / f}')"
    done
  done
fi

k=$(best_printed "$ours" --document "$pages" "$out/text.txt" "$out/kestrel.pdf")
if ! /usr/bin/python3 -c 'import reportlab' 2>/dev/null; then
  printf '%-28s %12.4f (reportlab not installed)\n' "$pages wrapped pages" "$k"
  exit 0
fi
r=$(best_printed /usr/bin/python3 "$here/layout/reportlab_paragraphs.py" "$pages" "$out/text.txt" "$out/reportlab.pdf")
for f in kestrel reportlab; do
  n=$(pdfinfo "$out/$f.pdf" | awk '/^Pages:/ {print $2}')
  if [ "$n" != "$pages" ]; then
    echo "layout.sh: $f.pdf has $n pages, not $pages" >&2
    exit 1
  fi
done
if ! cmp -s <(pdftotext -q "$out/kestrel.pdf" - | tr -s ' \n\f' '\n\n\n') \
            <(pdftotext -q "$out/reportlab.pdf" - | tr -s ' \n\f' '\n\n\n'); then
  echo "layout.sh: the two documents do not hold the same words" >&2
  exit 1
fi
printf '%-28s %12s %12s %8s %12s %12s\n' document kestrel_s reportlab_s ratio kestrel_KB reportlab_KB
printf '%-28s %12.4f %12.4f %7.1fx %12d %12d\n' "$pages wrapped pages" "$k" "$r" \
  "$(awk -v k="$k" -v r="$r" 'BEGIN{print (k > 0) ? r / k : 0}')" \
  "$(( $(stat -c %s "$out/kestrel.pdf") / 1024 ))" "$(( $(stat -c %s "$out/reportlab.pdf") / 1024 ))"
echo "ratio = reportlab time / kestrel time (above 1: kestrel is faster)"
