#!/usr/bin/env bash
# Files worked on in place, beside qpdf in the same run: a file of N pages
# (100,000 by default) has one page turned and written back as an
# incremental update (kestrel: open, find the page, turn it, append; qpdf:
# the same file rewritten with the page turned, since qpdf writes whole
# files), and has 10 pages extracted to a new file. Best wall time of
# several rounds and peak memory, for two file sizes, so that memory can be
# seen not to grow with the file.
# usage: direct.sh BUILD_DIR [ROUNDS] [PAGES]
# First run (rounds=1, a busy shared machine), kestrel beside qpdf 11.3:
#   turn 1 page, update    10000 pages  0.308 s / 0.700 s   24.5 MB / 37.0 MB
#   extract 10 pages       10000 pages  0.842 s / 1.544 s   25.7 MB / 33.3 MB
#   turn 1 page, update   100000 pages  1.306 s / 19.242 s  44.4 MB / 295.2 MB
#   extract 10 pages      100000 pages  0.983 s / 10.964 s  49.0 MB / 262.3 MB
# Kestrel's memory grows only with the table of objects (an entry each).
set -euo pipefail
build=$1 rounds=${2:-3} pages=${3:-100000}
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
. "$(dirname "$0")/common.bash"
export KESTREL_LIBRARY=$build/libKestrelDLL0712.so PYTHONPATH=$top/python

# A file of N pages under a two-level tree, each page with its own content.
make_pages() {
  python3 - "$1" "$2" <<'PY'
import sys
n, path = int(sys.argv[1]), sys.argv[2]
parts, offsets = [b"%PDF-1.4\n"], {}
pos = len(parts[0])
def add(num, body):
    global pos
    offsets[num] = pos
    b = b"%d 0 obj\n%s\nendobj\n" % (num, body)
    parts.append(b); pos += len(b)
fanout = 100
nodes = (n + fanout - 1) // fanout
first_node, first_page = 3, 3 + nodes
add(1, b"<< /Type /Catalog /Pages 2 0 R >>")
add(2, b"<< /Type /Pages /Kids [ %s ] /Count %d /MediaBox [ 0 0 612 792 ] >>" %
    (b" ".join(b"%d 0 R" % (first_node + i) for i in range(nodes)), n))
for i in range(nodes):
    kids = range(i * fanout, min(n, (i + 1) * fanout))
    add(first_node + i, b"<< /Type /Pages /Parent 2 0 R /Kids [ %s ] /Count %d >>" %
        (b" ".join(b"%d 0 R" % (first_page + 2 * k) for k in kids), len(kids)))
for k in range(n):
    content = b"BT /F1 24 Tf 72 720 Td (Page %d) Tj ET" % (k + 1)
    add(first_page + 2 * k, b"<< /Type /Page /Parent %d 0 R /Contents %d 0 R >>" %
        (first_node + k // fanout, first_page + 2 * k + 1))
    add(first_page + 2 * k + 1, b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
size = first_page + 2 * n
xref = pos
parts.append(b"xref\n0 %d\n0000000000 65535 f \n" % size)
parts += [b"%010d 00000 n \n" % offsets[i] for i in range(1, size)]
parts.append(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref))
open(path, "wb").write(b"".join(parts))
PY
}

cat > "$out/update.py" <<'PY'
import shutil, sys, kestrel
src, work, page = sys.argv[1], sys.argv[2], int(sys.argv[3])
shutil.copyfile(src, work)
with kestrel.Library() as pdf:
    f = pdf.DAOpenFile(work, "")
    assert pdf.DARotatePage(f, pdf.DAFindPage(f, page), 90, 0) == 1
    assert pdf.DAAppendFile(f) == 1
PY
cat > "$out/extract.py" <<'PY'
import sys, kestrel
with kestrel.Library() as pdf:
    assert pdf.ExtractFilePages(sys.argv[1], sys.argv[2], sys.argv[3]) == 1
PY

printf '%-22s %8s %10s %10s %7s %11s %11s\n' work pages kestrel_s qpdf_s ratio kestrel_MB qpdf_MB
for n in $((pages / 10)) "$pages"; do
  f=$out/pages-$n.pdf
  make_pages "$n" "$f"
  mid=$((n / 2))
  k=$(best python3 "$out/update.py" "$f" "$out/k.pdf" "$mid")
  q=$(best qpdf "$f" --rotate=+90:$mid "$out/q.pdf")
  km=$(peak_kb python3 "$out/update.py" "$f" "$out/k.pdf" "$mid")
  qm=$(peak_kb qpdf "$f" --rotate=+90:$mid "$out/q.pdf")
  printf '%-22s %8d %10.3f %10.3f %7s %11.1f %11.1f\n' "turn 1 page, update" "$n" "$k" "$q" \
    "$(ratio "$k" "$q")" "$(awk -v m="$km" 'BEGIN{print m/1024}')" "$(awk -v m="$qm" 'BEGIN{print m/1024}')"
  ranges="1,$((n / 3)),$((n / 2))-$((n / 2 + 7))"
  qranges="1,$((n / 3)),$((n / 2))-$((n / 2 + 7))"
  k=$(best python3 "$out/extract.py" "$f" "$out/k.pdf" "$ranges")
  q=$(best qpdf --empty --pages "$f" "$qranges" -- "$out/q.pdf")
  km=$(peak_kb python3 "$out/extract.py" "$f" "$out/k.pdf" "$ranges")
  qm=$(peak_kb qpdf --empty --pages "$f" "$qranges" -- "$out/q.pdf")
  printf '%-22s %8d %10.3f %10.3f %7s %11.1f %11.1f\n' "extract 10 pages" "$n" "$k" "$q" \
    "$(ratio "$k" "$q")" "$(awk -v m="$km" 'BEGIN{print m/1024}')" "$(awk -v m="$qm" 'BEGIN{print m/1024}')"
done
echo "ratio = qpdf time / kestrel time (above 1: kestrel is faster); kestrel runs through the Python module (interpreter start included)"
