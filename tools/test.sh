#!/usr/bin/env bash
# Runs the tests of a build folder under Wine: private prefix, one wineserver, Xvfb for windows.
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build}; shift || true
build=$(cd "$build" && pwd)
export KV_WINEPREFIX="$build/wineprefix"
"$src/tools/wine-prefix.sh" "$KV_WINEPREFIX"
export WINEPREFIX="$KV_WINEPREFIX" WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY ftp_proxy no_proxy NO_PROXY all_proxy ALL_PROXY
cd "$build"
exec xvfb-run -a -s "-screen 0 1024x768x24" "$src/tools/ctest-under-wine.sh" "$@"
