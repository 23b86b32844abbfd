#!/usr/bin/env bash
# Configures and builds everything into the given build folder (default: build).
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build}
cmake -S "$src" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j"${KV_JOBS:-$(nproc)}"
