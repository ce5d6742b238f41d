#!/usr/bin/env bash
# Installs what the build needs from Debian's packages when it is missing,
# then configures and builds into build/. Safe to run again: it only does
# what is left to do. Sourced by the other scripts.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KELVANE_BUILD:-$ROOT/build}"

need=()
for pkg in g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev \
           wine wine32:i386 cmake make python3 googletest locales; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "setup: installing ${need[*]}" >&2
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >&2
fi

# The locales the tests run under. Wine reads the locale's name for the
# Windows user locale and code page, but converts file names with the Unix
# locale's own charset, which must therefore exist.
for loc in en_US en_GB de_DE ja_JP; do
  if ! locale -a 2>/dev/null | grep -qix "$loc.utf8"; then
    SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO localedef -i "$loc" -f UTF-8 "$loc.UTF-8" >&2
  fi
done

export WINEPREFIX="$BUILD/wine" WINEDEBUG=-all
mkdir -p "$BUILD"
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$BUILD" -j"$(nproc)" >/dev/null

# Wine's server and its services, started once with every stream detached:
# they inherit the streams of the first wine command, and a reader of those
# (ctest, a pipe) would wait on them to exit.
wine_up() {
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}
wine_down() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
}
