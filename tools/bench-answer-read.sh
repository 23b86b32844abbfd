#!/usr/bin/env bash
# The answer readers against a bare InternetReadFile loop, with the machine's load before and after.
#   bench-answer-read.sh [build folder] [rounds]
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
echo "load before: $(cat /proc/loadavg)"
"$src/tools/wine-run.sh" "$build/bin/bench_answer_read.exe" "${2:-5}"
echo "load after:  $(cat /proc/loadavg)"
