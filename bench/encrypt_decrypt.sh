#!/usr/bin/env bash
# Encryption and decryption of the largest corpus file with AES-128, by the
# library (kestrel encrypt / decrypt: load, encrypt or open and decrypt,
# save) and by qpdf (--encrypt / --decrypt), side by side in the same run:
# best wall time of several rounds each and the ratio. Both decrypt the same
# input, the file qpdf encrypted; both outputs are checked by qpdf.
# usage: encrypt_decrypt.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$1 rounds=${2:-3}
top=$(cd "$(dirname "$0")/.." && pwd)
cli=$build/kestrel
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

. "$(dirname "$0")/common.bash"

in=$(ls -S "$top"/../shared/corpus/large/*.pdf | head -n 1)
qpdf --encrypt user owner 128 --use-aes=y -- "$in" "$out/aes.pdf"

ke=$(best "$cli" encrypt "$in" "$out/k-enc.pdf" user owner)
qe=$(best qpdf --encrypt user owner 128 --use-aes=y -- "$in" "$out/q-enc.pdf")
kd=$(best "$cli" decrypt "$out/aes.pdf" "$out/k-dec.pdf" user)
qd=$(best qpdf --password=user --decrypt "$out/aes.pdf" "$out/q-dec.pdf")
# The library's outputs must be sound for the comparison to mean anything.
qpdf --check --password=user "$out/k-enc.pdf" >/dev/null
qpdf --check "$out/k-dec.pdf" >/dev/null

printf '%-34s %-20s %9s %9s %7s\n' file operation kestrel_s qpdf_s ratio
for row in "encrypt+save:$ke:$qe" "load+decrypt+save:$kd:$qd"; do
  IFS=: read -r op k q <<<"$row"
  printf '%-34s %-20s %9.3f %9.3f %6.2fx\n' "$(basename "$in")" "$op" "$k" "$q" \
    "$(awk -v k="$k" -v q="$q" 'BEGIN{print (k > 0) ? q / k : 0}')"
done
echo "ratio = qpdf time / kestrel time (above 1: kestrel is faster); AES-128 both ways"
