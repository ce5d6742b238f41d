# Wine for this tree: the prefix under build/ and the two functions that
# start and stop its server. Source it on its own to run Wine by hand (it
# installs and builds nothing); setup.sh sources it too.
#
#   source scripts/wine.sh; wine_up; wine build/bin/kelvane.exe </dev/null; wine_down
#
# Wine's server and its services are started once with every stream
# detached: they inherit the streams of the first wine command, and a reader
# of those (ctest, a pipe, $(...)) would wait for them to exit.
BUILD="${KELVANE_BUILD:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build}"
export WINEPREFIX="$BUILD/wine" WINEDEBUG=-all

wine_up() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: creating the prefix $WINEPREFIX (first start only)" >&2
  fi
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

wine_down() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
}
