#!/usr/bin/env bash
# The whole test suite: set-up when needed, build, then every test under
# Wine through ctest.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
wine_up
trap wine_down EXIT
echo "test: running the suite under Wine (ctest -j$JOBS)" >&2
cd "$BUILD"
rc=0
ctest --output-on-failure -j"$JOBS" "$@" || rc=$?
# ctest counts a test exe as passed when some of its tests were skipped:
# name every skip with its reason, so that a fact not checked here shows.
awk '/: Skipped$/ { getline reason; next }
     /^\[  SKIPPED \] [^ ]+ \(/ { print "test: skipped " $4 ": " reason }' \
  Testing/Temporary/LastTest.log >&2 || true
exit "$rc"
