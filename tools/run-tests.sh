#!/usr/bin/env bash
# The one command that builds the project and passes its tests on a fresh Debian machine.
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
"$src/tools/install-deps.sh"
"$src/tools/build.sh" "$src/build"
"$src/tools/test.sh" "$src/build"
