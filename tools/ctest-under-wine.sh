#!/usr/bin/env bash
# Inside Xvfb: keeps one wineserver for the whole run and starts Wine's background services
# first with their output detached, so that no test's pipe is held open by them.
/usr/lib/wine/wineserver -p
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
/usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1 || true
# Under load Wine now and then fails to start a process: it ends at once with no output. Such a
# test is run once more; a test fails only when it fails twice (both outputs stay in the log).
ctest --output-on-failure --repeat until-pass:2 -j"$(nproc)" "$@"
