#!/usr/bin/env bash
# Checks that every external path the CMake files name, every compiler the build found and every
# program the scripts in tools/ run belongs to a package that tools/install-deps.sh installs (or
# to Debian's essential base). A new optional probe then fails here, not on a user's machine.
#   tools/check-deps-listed.sh <build folder>
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?build folder}
mapfile -t listed < <("$src/tools/install-deps.sh" --list)
# A listed package's direct dependencies come with it (python3 brings python3-minimal).
mapfile -t -O ${#listed[@]} listed < <(dpkg-query -W -f='${Depends},${Pre-Depends}\n' "${listed[@]}" 2>/dev/null \
  | tr ',|' '\n\n' | sed 's/(.*)//; s/:any//; s/[[:space:]]//g' | grep -v '^$' | sort -u)

# Absolute system paths written in the CMake files.
paths=$(cd "$src" && grep -ho '/usr/[A-Za-z0-9_+-]\+/[A-Za-z0-9_./+-]*[A-Za-z0-9_+-]' CMakeLists.txt \
          cmake/*.cmake $(find bench host res tests -name CMakeLists.txt -o -name '*.cmake') | sort -u)
# The headers found by find_path: the folder found joined with the name looked for.
while read -r var name; do
  dir=$(sed -n "s|^$var:PATH=||p" "$build/CMakeCache.txt")
  paths+=$'\n'${dir:-unfound}/$name
done < <(cd "$src" && cat CMakeLists.txt $(find bench host res tests -name CMakeLists.txt -o -name '*.cmake') \
           | sed -n 's/.*find_path(\([A-Za-z0-9_]*\) \([^ )]*\).*/\1 \2/p')
# The programs the configure step found (compilers, resource compiler).
paths+=$'\n'$(sed -n 's/^set(CMAKE_\(C\|CXX\|RC\)_COMPILER "\(.*\)")$/\2/p; s/^set(CMAKE_\(AR\|RANLIB\|LINKER\) "\(.*\)")$/\2/p' \
          "$build"/CMakeFiles/[0-9]*/CMake*Compiler.cmake | sort -u)
# Programs the scripts run: each word in a command's place (line start, after a pipe, a list
# operator, "$(", exec, then, do) that names an executable. A fresh machine finds it in /usr/bin.
words=$(sed -e 's/#.*$//' "$src"/tools/*.sh "$src"/.ci/run \
          | grep -oE '(^|[|;&(]|\bexec|\bthen|\bdo|\belse)[[:space:]]*[A-Za-z][A-Za-z0-9_.+-]*([[:space:]]|$)' \
          | grep -oE '[A-Za-z][A-Za-z0-9_.+-]*[[:space:]]*$' | sed 's/[[:space:]]*$//' | sort -u)
for w in $words; do
  case "$(type -t "$w" 2>/dev/null)" in
    file) if [ -x "/usr/bin/$w" ]; then paths+=$'\n'/usr/bin/$w; else paths+=$'\n'$(command -v "$w"); fi ;;
  esac
done

essential() {
  local fields
  fields=$(dpkg-query -W -f='${Essential} ${Priority}' "$1" 2>/dev/null) || return 1
  [[ $fields == yes* || $fields == *required ]]
}
fail=0
checked=0
while read -r p; do
  [ -n "$p" ] || continue
  [[ $p == /* ]] || p=$(command -v "$p" || echo "$p")
  real=$(readlink -f "$p" 2>/dev/null || echo "$p")
  [ -e "$real" ] || { echo "missing: $p"; fail=1; continue; }
  owners=
  for q in "$p" "$real" "${real/#\/usr\/bin\//\/bin\/}"; do
    owners=$(dpkg-query -S "$q" 2>/dev/null | grep -F ": $q" | head -1 | sed 's/: .*//') && [ -n "$owners" ] && break
  done
  if [ -z "$owners" ]; then
    echo "no package owns: $p"; fail=1; continue
  fi
  checked=$((checked + 1))
  ok=0
  for pkg in ${owners//,/ }; do
    pkg=${pkg%%:*}
    if printf '%s\n' "${listed[@]}" | grep -qx "$pkg" || essential "$pkg"; then ok=1; fi
  done
  [ $ok -eq 1 ] && continue
  echo "$p comes from $owners, which tools/install-deps.sh does not install"
  fail=1
done < <(printf '%s\n' "$paths" | sort -u)
echo "checked $checked paths and programs"
exit $fail
