#!/usr/bin/env bash
# Reading page content beside MuPDF and Ghostscript, in the same run: every
# page of the corpus's largest files loaded and interpreted
# (bench/content/content_driver: the interpreter with a device that counts
# glyphs, paths and images) against `mutool trace` (MuPDF's interpreter with
# its trace device, output thrown away) and `gs -sDEVICE=bbox` (Ghostscript
# interpreting every page for its bounding box). The peers do more per page
# (fonts loaded, glyphs decoded, the bbox device rasterizes), so the ratio
# is an upper bound of what the interpreter alone gains; it keeps the
# interpreter's speed in view. Best CPU time (user + system) of several
# rounds each (one for Ghostscript, which takes minutes on the 1321-page
# manual); a ratio above 1 means kestrel is faster. A run of December 2026:
# mercatormap (95 pages) 0.08 s, mutool 0.30 s, gs 9.1 s; pgfmanual (1321
# pages) 0.61 s, mutool 3.97 s, gs 137 s.
# usage: content.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$1 rounds=${2:-3}
driver=$build/bench/content_driver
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

echo "load + interpret every page"
printf '%-40s %6s %9s %9s %9s %8s %8s\n' file pages kestrel_s mutool_s gs_s mutool/k gs/k
for f in "$top"/../shared/corpus/large/*.pdf; do
  n=$("$driver" "$f" | awk '{ print $1 }')
  k=$(best "$driver" "$f")
  m=$(best mutool trace "$f")
  g=$(rounds=1 best gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox "$f")
  printf '%-40s %6s %9.3f %9.3f %9.3f %8s %8s\n' "$(basename "$f")" "$n" "$k" "$m" "$g" \
    "$(ratio "$k" "$m")" "$(ratio "$k" "$g")"
done
