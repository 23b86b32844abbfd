#!/usr/bin/env bash
# Runs a Windows executable under Wine with the build's private prefix.
# The prefix is found from KV_WINEPREFIX, else from the executable's build folder.
set -e
if [ -z "${KV_WINEPREFIX:-}" ]; then
  dir=$(cd "$(dirname "$1")" && pwd)
  while [ "$dir" != "/" ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  KV_WINEPREFIX="$dir/wineprefix"
fi
export WINEPREFIX="$KV_WINEPREFIX"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG="${WINEDEBUG:--all}"
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY ftp_proxy no_proxy NO_PROXY all_proxy ALL_PROXY
exec /usr/lib/wine/wine64 "$@"
