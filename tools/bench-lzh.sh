#!/usr/bin/env bash
# LzhEncode against gzip -6 and gzip -1 over the same 2 MiB ring of log lines, in one run.
#   bench-lzh.sh [build folder]
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
ring=$build/bench-lzh-ring.bin
"$src/tools/wine-run.sh" "$build/bin/bench_lzh.exe" "$ring"
size=$(stat -c %s "$ring")
for level in 6 1; do
  best=
  for round in 1 2 3 4 5; do
    start=$(date +%s%N)
    gzip -$level -c "$ring" > "$ring.gz"
    took=$(( $(date +%s%N) - start ))
    if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
  done
  out=$(stat -c %s "$ring.gz")
  awk -v n="$size" -v o="$out" -v t="$best" -v l="$level" \
    'BEGIN { printf "%-12s %8d -> %8d bytes  ratio %5.2f %%  %7.1f MB/s\n", "gzip -" l, n, o, 100 * o / n, n / (t / 1e9) / 1e6 }'
done
rm -f "$ring" "$ring.gz"
