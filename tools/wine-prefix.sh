#!/usr/bin/env bash
# Creates the private Wine prefix of a build folder once, set up for quiet headless tests.
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
prefix=$1
export WINEPREFIX="$prefix" WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
unset DISPLAY
# Bump when the settings below change, so existing prefixes are made again.
ready="$prefix/.kv-ready-2"
if [ ! -f "$ready" ]; then
  rm -rf "$prefix"
  /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -w
  # No window manager under Xvfb: unmanaged windows close at once.
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  # URLs handed to the desktop only reach a stub that records them.
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ /d "$src/tools/fake-browser.sh" /f >/dev/null 2>&1
  # A crashing program ends with its backtrace on stderr instead of a dialog that waits.
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  /usr/lib/wine/wineserver -w
  touch "$ready"
fi
