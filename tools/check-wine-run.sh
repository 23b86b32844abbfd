#!/usr/bin/env bash
# Checks that tools/wine-run.sh runs a program once more only when Wine failed to start it (an
# exit within a fraction of a second with no output), and that every other failure fails.
# A stand-in launcher plays each way a run can end; no Wine is needed.
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/launcher" <<'LAUNCHER'
#!/usr/bin/env bash
# Arguments: what the first run does, then what a later run does: "<rc> <delay s> <out> <err>".
n=$(( $(cat "$KV_CHECK_RUNS" 2>/dev/null || echo 0) + 1 ))
echo "$n" >"$KV_CHECK_RUNS"
if [ "$n" -eq 1 ]; then set -- $1; else set -- $2; fi
sleep "$2"
[ "$3" = - ] || echo "$3"
[ "$4" = - ] || echo "$4" >&2
exit "$1"
LAUNCHER
chmod +x "$work/launcher"

failures=0
# check <name> <first run> <later run> <expected rc> <expected runs>
check() {
  local runs="$work/runs" rc=0
  rm -f "$runs" "$work/reruns"
  KV_WINE="$work/launcher" KV_WINEPREFIX="$work/prefix" KV_CHECK_RUNS="$runs" KV_RERUN_LOG="$work/reruns" \
    "$src/tools/wine-run.sh" "$2" "$3" >"$work/stdout" 2>"$work/stderr" || rc=$?
  local seen noted=0
  seen=$(cat "$runs")
  [ ! -f "$work/reruns" ] || noted=$(wc -l <"$work/reruns")
  if [ "$rc" -ne "$4" ] || [ "$seen" -ne "$5" ] || [ "$noted" -ne $(($5 - 1)) ]; then
    echo "FAIL $1: exit $rc after $seen run(s) ($noted noted), expected exit $4 after $5"
    failures=$((failures + 1))
  else
    echo "ok   $1: exit $rc after $seen run(s)"
  fi
}

check "a failure with output fails at once"       "1 0 FAILED -"    "0 0 - -"  1 1
check "a failure with errors only fails at once"  "1 0 - crashed"   "0 0 - -"  1 1
check "a slow failure without output fails"       "1 0.8 - -"       "0 0 - -"  1 1
check "a failed start runs once more and passes"  "1 0 - -"         "0 0 ok -" 0 2
check "a start that fails twice fails"            "5 0 - -"         "5 0 - -"  5 2
check "a second run that fails with output fails" "1 0 - -"         "3 0 bad -" 3 2
check "a quiet pass is not run again"             "0 0 - -"         "1 0 - -"  0 1

# The output of a run goes through whole, on its own stream.
check "the output goes through" "2 0 line-out line-err" "0 0 - -" 2 1
grep -qx line-out "$work/stdout" || { echo "FAIL stdout lost"; failures=$((failures + 1)); }
grep -qx line-err "$work/stderr" || { echo "FAIL stderr lost"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ]
