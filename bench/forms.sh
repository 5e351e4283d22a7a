#!/usr/bin/env bash
# Form fields, side by side with pikepdf in the same run (best wall time of
# several rounds each, and the ratio):
#  * filling in every field of the largest corpus form (and of the other
#    corpus forms) and saving: the library (bench/forms/form_driver, through
#    its C interface) against pikepdf doing the same (bench/forms/
#    pikepdf_fill.py); both must fill the same number of fields;
#  * finding every field of a synthetic form by its title, from 500 to 5,000
#    fields: the time per lookup stays flat when finding is not a walk of
#    the list (making the fields is not counted).
# A first run (Release, a busy 2-core machine, best of 3): filling in the
# 236 fillable fields of the IRS form and saving took 0.047 s against
# pikepdf's 0.342 s (7.3x); the LiveCycle form 0.009 s against 0.195 s;
# lookups by title cost 0.23 to 0.33 us each from 500 to 5,000 fields.
# usage: forms.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$1 rounds=${2:-3}
top=$(cd "$(dirname "$0")/.." && pwd)
driver=$build/bench/form_driver
peer=$top/bench/forms/pikepdf_fill.py
corpus=$top/../shared/corpus/forms
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

. "$(dirname "$0")/common.bash"

# Each side times itself from loading to saved (process start and Python's
# import of pikepdf not counted); the best of the rounds is shown.
best_fill() {
  local best=999999 t
  for _ in $(seq "$rounds"); do
    t=$("$@" | awk '{ print $2 }')
    best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (b < a) ? b : a }')
  done
  echo "$best"
}

printf '%-44s %7s %10s %8s %10s %7s\n' "fill+save" fields kestrel_s peer peer_s ratio
for f in "$corpus"/acroform-irs-f1040-prefilled.pdf "$corpus"/xfa-livecycle-fields.pdf \
         "$corpus"/acroform-fancy-fields-11-revisions.pdf; do
  [ -f "$f" ] || continue
  n=$("$driver" fill "$f" "$out/k.pdf" | awk '{ print $1 }')
  p=$(/usr/bin/python3 "$peer" "$f" "$out/p.pdf" | awk '{ print $1 }')
  k=$(best_fill "$driver" fill "$f" "$out/k.pdf")
  t=$(best_fill /usr/bin/python3 "$peer" "$f" "$out/p.pdf")
  printf '%-44s %7s %10.4f %8s %10.4f %7s\n' "$(basename "$f")" "$n/$p" "$k" pikepdf "$t" "$(ratio "$k" "$t")"
done

printf '\n%-20s %8s %12s %14s\n' "find by title" fields seconds us_per_lookup
for n in 500 1000 2000 5000; do
  line=$(for _ in $(seq "$rounds"); do "$driver" lookup "$n"; done | sort -k2 -n | head -n1)
  s=${line#* }
  printf '%-20s %8d %12.6f %14.3f\n' lookup "$n" "$s" "$(awk -v s="$s" -v n="$n" 'BEGIN { print s * 1e6 / n }')"
done
