#!/usr/bin/env bash
# Inside Xvfb: keeps one wineserver for the whole run and starts Wine's background services
# first with their output detached, so that no test's pipe is held open by them.
/usr/lib/wine/wineserver -p
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
/usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1 || true
# Every failure fails the run: only Wine's failure to start a process is rerun, by
# tools/wine-run.sh, which runs each test executable and notes each rerun here.
export KV_RERUN_LOG="$PWD/wine-reruns.log"
: >"$KV_RERUN_LOG"
ctest --output-on-failure -j"$(nproc)" "$@"
rc=$?
if [ -s "$KV_RERUN_LOG" ]; then
  echo "Wine failed to start $(wc -l <"$KV_RERUN_LOG") run(s), each run once more: $KV_RERUN_LOG"
fi
exit $rc
