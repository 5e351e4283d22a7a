#!/usr/bin/env bash
# Load + save of the largest corpus files by the library (kestrel copy,
# which also selects every page) and by qpdf (qpdf in.pdf out.pdf), side by
# side in the same run: best wall time of several rounds each, the ratio,
# and the peak memory of each against the file size.
# usage: load_save.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$1 rounds=${2:-5}
top=$(cd "$(dirname "$0")/.." && pwd)
cli=$build/kestrel
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

. "$(dirname "$0")/common.bash"

# A file of N small objects in one classic table, for the scaling rows.
make_objects() {
  python3 - "$1" "$2" <<'PY'
import sys
n, path = int(sys.argv[1]), sys.argv[2]
parts, offsets = [b"%PDF-1.4\n"], []
pos = len(parts[0])
def add(b):
    global pos
    parts.append(b); pos += len(b)
offsets.append(pos); add(b"1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n")
offsets.append(pos); add(b"2 0 obj\n<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>\nendobj\n")
offsets.append(pos); add(b"3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] >>\nendobj\n")
for i in range(4, n + 1):
    offsets.append(pos); add(b"%d 0 obj\n<< /Kind /Item /Index %d /Next %d 0 R >>\nendobj\n" % (i, i, i + 1 if i < n else 1))
xref = pos
table = [b"xref\n0 %d\n0000000000 65535 f \n" % (n + 1)] + [b"%010d 00000 n \n" % o for o in offsets]
add(b"".join(table)); add(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (n + 1, xref))
open(path, "wb").write(b"".join(parts))
PY
}

printf '%-40s %9s %9s %9s %7s %11s %11s\n' file MB kestrel_s qpdf_s ratio kestrel_rss qpdf_rss
make_objects 100000 "$out/objects-100k.pdf"
make_objects 1000000 "$out/objects-1M.pdf"
for f in "$top"/../shared/corpus/large/*.pdf "$out"/objects-100k.pdf "$out"/objects-1M.pdf; do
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
