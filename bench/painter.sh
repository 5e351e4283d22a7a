#!/usr/bin/env bash
# A page of 10,000 shapes (boxes, circles and lines, the fill colour changing
# before each) made and saved by the library and by reportlab (Debian's
# python3-reportlab, pages uncompressed like ours), side by side in the same
# run: best of several rounds each, timed inside each program, and the ratio.
# usage: painter.sh BUILD_DIR [ROUNDS] [SHAPES]
set -euo pipefail
build=$1 rounds=${2:-5} shapes=${3:-10000}
ours=$build/bench/bench_painter
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
python=/usr/bin/python3  # the system's, which has reportlab

cat > "$out/shapes.py" <<'PY'
import sys, time
from reportlab.pdfgen import canvas
n, path = int(sys.argv[1]), sys.argv[2]
start = time.perf_counter()
c = canvas.Canvas(path, pagesize=(612, 792), pageCompression=0)
for i in range(n):
    x, y = 10 + (i % 100) * 5.9, 10 + ((i // 100) % 100) * 7.7
    c.setFillColorRGB((i % 7) / 7.0, (i % 11) / 11.0, (i % 13) / 13.0)
    k = i % 3
    if k == 0:
        c.rect(x, y, 4, 4, stroke=0, fill=1)
    elif k == 1:
        c.circle(x + 2, y + 2, 2, stroke=1, fill=1)
    else:
        c.line(x, y, x + 4, y + 4)
c.showPage()
c.save()
print("%.6f" % (time.perf_counter() - start))
PY

. "$(dirname "$0")/common.bash"

k=$(best_printed "$ours" --shapes "$shapes" "$out/kestrel.pdf")
r=$(best_printed "$python" "$out/shapes.py" "$shapes" "$out/reportlab.pdf")
printf '%-28s %12s %12s %8s %12s %12s\n' page kestrel_s reportlab_s ratio kestrel_KB reportlab_KB
printf '%-28s %12.4f %12.4f %7.1fx %12d %12d\n' "$shapes shapes, update off" "$k" "$r" \
  "$(awk -v k="$k" -v r="$r" 'BEGIN{print (k > 0) ? r / k : 0}')" \
  "$(( $(stat -c %s "$out/kestrel.pdf") / 1024 ))" "$(( $(stat -c %s "$out/reportlab.pdf") / 1024 ))"
echo "ratio = reportlab time / kestrel time (above 1: kestrel is faster)"
