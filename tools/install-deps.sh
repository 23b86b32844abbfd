#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks use; a package that
# dpkg reports as fully installed is skipped, so a half-installed machine is completed.
#   tools/install-deps.sh          install what is missing
#   tools/install-deps.sh --list   print the package names, one a line
set -e
packages=(
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix   # cross compilers (posix threads)
  binutils-mingw-w64-x86-64    # windres, objdump
  mingw-w64-tools
  wine64                       # runs the tests
  xvfb xauth                   # windows under a virtual display
  cmake make
  python3                      # stand-in service and helper scripts
  googletest                   # sources built with the cross compiler
  libspdlog-dev libfmt-dev     # the log benchmark's comparison (header-only)
  openssl gzip                 # benchmark peers
  7zip lhasa                   # the field's own tools that check written archives
)
if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi
installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]; }
need=()
for p in "${packages[@]}"; do
  installed "$p" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
  [ "$(id -u)" -eq 0 ] || apt=(sudo "${apt[@]}")
  "${apt[@]}" update -qq
  "${apt[@]}" install -y -qq "${need[@]}" >/dev/null
fi
