#!/usr/bin/env bash
# Outlines, side by side with peers in the same run (best wall time of
# several rounds each, and the ratio):
#  * making N items that each go to a page, flat or in chains ten deep, and
#    saving: the library (bench/outlines/outline_maker) against libHaru on
#    the same work, at two sizes; the time per item stays flat when the
#    work is linear;
#  * loading a file and walking every item of its outline, reading each
#    item's title and target page (kestrel outline, one exported call
#    per step) against `mutool show FILE outline`, on the files just made
#    and on the corpus files with the longest outlines; both must list the
#    same number of items.
# usage: outlines.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$1 rounds=${2:-3}
top=$(cd "$(dirname "$0")/.." && pwd)
maker=$build/bench/outline_maker
cli=$build/kestrel
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

. "$(dirname "$0")/common.bash"
per_item() { awk -v t="$1" -v n="$2" 'BEGIN { printf "%.2f", t * 1e6 / n }'; }

printf '%-34s %8s %10s %8s %10s %7s %12s\n' work items kestrel_s peer peer_s ratio kestrel_us/it
for shape in flat nested; do
  for n in 10000 100000; do
    k=$(best "$maker" kestrel "$shape" "$n" "$out/$shape-$n.pdf")
    if "$maker" haru "$shape" 1 "$out/probe.pdf" 2>/dev/null; then
      h=$(best "$maker" haru "$shape" "$n" "$out/haru-$shape-$n.pdf")
      printf '%-34s %8d %10.3f %8s %10.3f %7s %12s\n' "make+save $shape" "$n" "$k" libharu "$h" \
        "$(ratio "$k" "$h")" "$(per_item "$k" "$n")"
    else
      printf '%-34s %8d %10.3f %8s %10s %7s %12s\n' "make+save $shape" "$n" "$k" libharu - - \
        "$(per_item "$k" "$n")"
    fi
  done
done

for f in "$out"/flat-10000.pdf "$out"/flat-100000.pdf "$out"/nested-10000.pdf "$out"/nested-100000.pdf \
         "$top"/../shared/corpus/large/pgfmanual-1321pages.pdf \
         "$top"/../shared/corpus/structure/linearized-objstm-206pages.pdf; do
  items=$("$cli" outline "$f" | grep -c -P '^\d+\t-?\d+\t')
  listed=$(mutool show "$f" outline 2>/dev/null | grep -c -P '^[+|-]\t')
  if [ "$items" != "$listed" ]; then
    echo "outlines.sh: $(basename "$f"): the library walks $items items, mutool lists $listed" >&2
    exit 1
  fi
  k=$(best "$cli" outline "$f")
  m=$(best mutool show "$f" outline)
  printf '%-34s %8d %10.3f %8s %10.3f %7s %12s\n' "walk+pages $(basename "$f")" "$items" "$k" mutool "$m" \
    "$(ratio "$k" "$m")" "$(per_item "$k" "$items")"
done
echo "ratio = peer time / kestrel time (above 1: kestrel is faster); walking times include loading the file"
