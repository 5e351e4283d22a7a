#!/usr/bin/env bash
# Merging and page extraction in memory by the library (kestrel merge,
# kestrel extract) side by side with qpdf on the same input in the same run:
#   - the two largest corpus files merged (qpdf --empty --pages A B -- out);
#   - every tenth page of the largest files extracted (qpdf in --pages in
#     1,11,21,... -- out);
#   - 200, 400 and 800 small documents merged one after another into one:
#     the time per object of the result stays flat when the work is linear
#     in the total object count (no pass over what is merged already).
# Best wall time of several rounds each, and the ratio.
# usage: merge_extract.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$1 rounds=${2:-3}
top=$(cd "$(dirname "$0")/.." && pwd)
cli=$build/kestrel
corpus=$top/../shared/corpus
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

. "$(dirname "$0")/common.bash"

row() { printf '%-50s %9s %9s %9s\n' "$1" "$2" "$3" "$(ratio "$2" "$3")"; }

printf '%-50s %9s %9s %9s\n' case kestrel_s qpdf_s ratio

# The two largest files, merged.
mapfile -t largest < <(find "$corpus" -name '*.pdf' -not -path '*/encrypted/*' -printf '%s %p\n' |
                       sort -rn | head -2 | cut -d' ' -f2)
a=${largest[0]} b=${largest[1]}
k=$(best "$cli" merge "$out/k.pdf" "$a" "$b")
q=$(best qpdf --empty --pages "$a" "$b" -- "$out/q.pdf")
row "merge $(basename "$a" .pdf) + $(basename "$b" .pdf)" "$k" "$q"

# Every tenth page of each of them.
for f in "$a" "$b"; do
  n=$(qpdf --show-npages "$f")
  list=$(seq -s, 1 10 "$n")
  k=$(best "$cli" extract "$f" "$list" "$out/k.pdf")
  q=$(best qpdf "$f" --pages "$f" "$list" -- "$out/q.pdf")
  row "every tenth page of $(basename "$f" .pdf)" "$k" "$q"
done

# Small documents merged one after another.
python3 - "$out" 800 <<'PY'
import sys
folder, count = sys.argv[1], int(sys.argv[2])
for d in range(count):
    pages = 1 + d % 3
    objs = {1: b"<< /Type /Catalog /Pages 2 0 R >>"}
    kids = []
    n = 3
    for p in range(pages):
        page, content, font = n, n + 1, n + 2
        n += 3
        kids.append(b"%d 0 R" % page)
        text = b"BT /F1 24 Tf 72 700 Td (document %d page %d) Tj ET" % (d, p)
        objs[page] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] /Contents %d 0 R "
                      b"/Resources << /Font << /F1 %d 0 R >> >> >>" % (content, font))
        objs[content] = b"<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text)
        objs[font] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    objs[2] = b"<< /Type /Pages /Kids [ %s ] /Count %d >>" % (b" ".join(kids), pages)
    out, offsets = [b"%PDF-1.4\n"], {}
    pos = len(out[0])
    for num in sorted(objs):
        offsets[num] = pos
        chunk = b"%d 0 obj\n%s\nendobj\n" % (num, objs[num])
        out.append(chunk)
        pos += len(chunk)
    table = [b"xref\n0 %d\n0000000000 65535 f \n" % (n,)]
    table += [b"%010d 00000 n \n" % offsets[i] for i in range(1, n)]
    out.append(b"".join(table))
    out.append(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (n, pos))
    open("%s/small-%04d.pdf" % (folder, d), "wb").write(b"".join(out))
PY
for count in 200 400 800; do
  files=()
  for d in $(seq 0 $((count - 1))); do files+=("$out/$(printf 'small-%04d.pdf' "$d")"); done
  k=$(best "$cli" merge "$out/k.pdf" "${files[@]}")
  q=$(best qpdf --empty --pages "${files[@]}" -- "$out/q.pdf")
  objects=$(qpdf --show-xref "$out/k.pdf" | wc -l)
  row "$count small documents ($objects objects)" "$k" "$q"
  awk -v k="$k" -v o="$objects" 'BEGIN { printf "%-50s %9.1f us per object\n", "", k * 1e6 / o }'
done
echo "ratio = qpdf time / kestrel time (above 1: kestrel is faster)"
