#!/usr/bin/env bash
# What a first start leaves behind, and where: builds into a fresh build
# folder with a fresh, empty home folder, runs the sample and a few test
# entries there (or the ctest arguments given), then prints what the home
# folder holds (it must stay empty), Wine's server folder in /tmp and the
# sizes of the build folder, its Wine prefix and Wine's caches. Exits 1 when
# anything reached the home folder. Not part of the suite: it builds the
# whole tree once more (about a minute with KELVANE_JOBS=4).
#
#   scripts/footprint.sh                   # the sample and three entries
#   scripts/footprint.sh -R e2e_           # the sample and these entries
#   KEEP=1 scripts/footprint.sh            # keep the folders to look at
#
# fontconfig reads its caches from the system's /var/cache/fontconfig
# first. On a fresh Debian 12 that folder holds no 32-bit caches (its
# package builds the 64-bit ones only), so Wine's 32-bit half writes its own
# on the first start, and that is when a lost race for the cache folder sent
# them to ~/.fontconfig. Once any 32-bit Wine has run as root, the system
# folder holds them and nothing is written at all; so the check gives
# fontconfig a configuration without the system's cache folder, which makes
# every first start here write its caches as on a fresh machine.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -eq 0 ]; then set -- -R '^(exe_check|e2e_plugin_listing|e2e_compat_list)$'; fi

TOP="$(mktemp -d /tmp/kelvane-footprint.XXXXXX)"
mkdir "$TOP/home"
cat >"$TOP/fonts.conf" <<'CONF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <cachedir>~/.fontconfig</cachedir>
</fontconfig>
CONF

server_folder() { # Wine's server folder of the prefix, named in its file
  local name
  name="$(cat "$TOP/build/wine/wineserver" 2>/dev/null || true)"
  if [ -n "$name" ] && [ -d "/tmp/$name" ]; then echo "/tmp/$name"; fi
}
cleanup() {
  if [ -z "${KEEP:-}" ]; then
    local server
    server="$(server_folder)"
    rm -rf "$TOP"
    if [ -n "$server" ]; then rm -rf "$server"; fi
  fi
}
trap cleanup EXIT

env HOME="$TOP/home" KELVANE_BUILD="$TOP/build" FONTCONFIG_FILE="$TOP/fonts.conf" \
  "$ROOT/scripts/run-sample.sh" >/dev/null
# Wine 8 only: Wine 10's root is made as root, by sudo, outside this home.
env HOME="$TOP/home" KELVANE_BUILD="$TOP/build" FONTCONFIG_FILE="$TOP/fonts.conf" KELVANE_WINE=8 \
  "$ROOT/scripts/test.sh" "$@" >&2

mib() { du -s --block-size=1M "$1" | cut -f1; }
echo "footprint: the home folder ($TOP/home) after the build, the sample and ctest $*:"
in_home="$(cd "$TOP/home" && find . -mindepth 1 | sort)"
if [ -z "$in_home" ]; then echo "  empty"; else echo "$in_home" | sed 's/^/  /'; fi
echo "footprint: Wine's server folder: $(server_folder || true)"
echo "footprint: build folder $(mib "$TOP/build") MiB, of which the Wine prefix" \
  "$(mib "$TOP/build/wine") MiB and Wine's caches, data and settings (xdg/)" \
  "$(mib "$TOP/build/xdg") MiB"
echo "footprint: fontconfig's caches in the build folder:" \
  "$(find "$TOP/build/xdg/cache/fontconfig" -name '*.cache-*' | wc -l)"
if [ -n "${KEEP:-}" ]; then echo "footprint: kept $TOP"; fi
[ -z "$in_home" ]
