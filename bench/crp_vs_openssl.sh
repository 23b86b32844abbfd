#!/usr/bin/env bash
# The ".CRP" cipher beside openssl on the same 20 MiB log file, in one run:
#   bench/crp_vs_openssl.sh <build folder>
# openssl does the same work in two passes: AES-256 in counter mode, then HMAC-SHA1.
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"   # the machine may be shared: figures only beside it
"$src/tools/wine-run.sh" "$build/bin/bench_crp.exe" "Z:${work//\//\\}"
key=$(printf '%064d' 7)
best() {   # best of three wall times of a command, in seconds
  local b=999999999999 s e
  for _ in 1 2 3; do
    s=$(date +%s%N); "$@" >/dev/null; e=$(date +%s%N)
    (( e - s < b )) && b=$(( e - s ))
  done
  printf '%d.%03d' $(( b / 1000000000 )) $(( b / 1000000 % 1000 ))
}
enc=$(best openssl enc -aes-256-ctr -K "$key" -iv 01000000000000000000000000000000 -in "$work/bench.log" -out "$work/ossl.ctr")
mac=$(best openssl dgst -sha1 -hmac "$key" "$work/ossl.ctr")
echo "openssl  enc -aes-256-ctr 20 MiB: $enc s, dgst -sha1 -hmac: $mac s (best of 3 each)"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
