#!/usr/bin/env bash
# Makes an import library whose DLL is loaded at the first call into it (delay-loaded), from the
# cross toolchain's ordinary import library of the same name.
#   make-delay-lib.sh <library, e.g. wininet> <output .a> <work folder>
set -e
lib=$1 out=$2 work=$3
plain=/usr/x86_64-w64-mingw32/lib/lib$lib.a
[ -f "$plain" ] || { echo "no import library $plain"; exit 1; }
mkdir -p "$work"
dll=$(x86_64-w64-mingw32-dlltool --identify "$plain" | head -n 1)
{
  echo "LIBRARY $dll"
  echo "EXPORTS"
  x86_64-w64-mingw32-nm "$plain" | awk '$2 == "I" && $3 ~ /^__imp_/ { print substr($3, 7) }' | sort -u
} > "$work/$lib.def"
x86_64-w64-mingw32-dlltool --input-def "$work/$lib.def" --output-delaylib "$out"
