#!/usr/bin/env bash
# The whole test suite: set-up when needed, build, then every test under
# Wine through ctest.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
wine_up
trap wine_down EXIT
echo "test: running the suite under Wine (ctest -j$JOBS)" >&2
cd "$BUILD"
ctest --output-on-failure -j"$JOBS" "$@"
