#!/usr/bin/env bash
# Runs a Windows executable under Wine with the build's private prefix.
# The prefix is found from KV_WINEPREFIX, else from the executable's build folder.
#
# Under load Wine now and then fails to start a process: it ends within a fraction of a second
# with no output at all. Such a run, and only such a run, is started once more; any other
# failure is the run's answer. The output goes through as it comes and is watched on the way.
# Each rerun is noted in the file KV_RERUN_LOG names, if any. KV_WINE names another launcher
# (tools/check-wine-run.sh checks the rerun with a stand-in).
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
wine=${KV_WINE:-/usr/lib/wine/wine64}
startFailureUs=500000

out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

# One run; sets rc, and elapsed (microseconds) and quiet (no byte on either stream).
run_once() {
  : >"$out"; : >"$err"
  local start=${EPOCHREALTIME//[!0-9]/} teeOut teeErr
  exec 3> >(tee -a "$out"); teeOut=$!
  exec 4> >(tee -a "$err" >&2); teeErr=$!
  set +e
  "$wine" "$@" >&3 2>&4
  rc=$?
  elapsed=$(( ${EPOCHREALTIME//[!0-9]/} - start ))
  set -e
  exec 3>&- 4>&-
  wait "$teeOut" "$teeErr" || true
  quiet=0
  [ -s "$out" ] || [ -s "$err" ] || quiet=1
}

run_once "$@"
if [ "$rc" -ne 0 ] && [ "$quiet" -eq 1 ] && [ "$elapsed" -lt "$startFailureUs" ]; then
  note="ended with $rc after $((elapsed / 1000)) ms and no output: Wine did not start it; once more"
  echo "wine-run: $note" >&2
  [ -z "${KV_RERUN_LOG:-}" ] || echo "$* -- $note" >>"$KV_RERUN_LOG"
  run_once "$@"
fi
exit "$rc"
