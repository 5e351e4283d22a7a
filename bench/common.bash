# (Sourced by bench/*.sh; not a benchmark itself.)
# Helpers the benchmark scripts share. Source it after setting `rounds` and
# `out` (a scratch folder).

# Best wall seconds of $rounds runs of "$@", to a tenth of a millisecond (so
# that runs of a few milliseconds still compare).
best() {
  local best=999999 start end t
  for _ in $(seq "$rounds"); do
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || true
    end=$EPOCHREALTIME
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
    best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (b < a) ? b : a }')
  done
  echo "$best"
}

# Best of $rounds runs of a command that times itself and prints its own
# seconds (so that setting up does not count).
best_printed() {
  local best=999999 t
  for _ in $(seq "$rounds"); do
    t=$("$@")
    best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (b < a) ? b : a }')
  done
  echo "$best"
}

# Peak memory of "$@" in kilobytes.
peak_kb() {
  /usr/bin/time -f %M -o "$out/mem" "$@" >/dev/null 2>&1
  tail -n1 "$out/mem"
}

# How many times faster the first time is than the second ("2.4x").
ratio() { awk -v k="$1" -v p="$2" 'BEGIN { printf "%.1fx", (k > 0) ? p / k : 0 }'; }
