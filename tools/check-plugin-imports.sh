#!/usr/bin/env bash
# Checks that a built DLL is a 64-bit PE image that needs no MinGW runtime DLL beside it, and
# that the libraries named after it are delay-loaded: none of them is loaded with the DLL.
#   check-plugin-imports.sh <dll> [delay-loaded library, e.g. wininet]...
set -e
dll=$1; shift
dump=$(x86_64-w64-mingw32-objdump -p "$dll")
grep -q 'Magic[[:space:]]*020b' <<<"$dump" || { echo "$dll: not PE32+"; exit 1; }
grep -q 'file format pei-x86-64' <<<"$dump" || { echo "$dll: not x86-64"; exit 1; }
imports=$(grep 'DLL Name:' <<<"$dump" | awk '{print $3}')
echo "imports:" $imports
if grep -i -E 'libgcc|libstdc|libwinpthread|mingw' <<<"$imports"; then
  echo "$dll: needs a MinGW runtime DLL"
  exit 1
fi
for lib in "$@"; do
  if grep -i -x -q "$lib.dll" <<<"$imports"; then
    echo "$dll: imports $lib.dll when it is loaded, not at the first call"
    exit 1
  fi
done
