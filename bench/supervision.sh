#!/usr/bin/env bash
# What supervision costs: whole runs of kelvane.exe as built (supervisor and
# worker) against the same image switched to run in its own process, on
# installs of 0, 100 and 1,000 plug-ins, and one bare process start for
# comparison. Prints figures, judges nothing; read the ratios, which are
# measured pair by pair in the same run.
#
#   KELVANE_BENCH_RUNS   rounds (default 7)
#   KELVANE_BENCH_SIZES  plug-ins per install (default "0 100 1000"; 0 is always run)
#   KELVANE_BUILD        build folder (default build/); installs go to its bench/
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/setup.sh"
RUNS="${KELVANE_BENCH_RUNS:-7}"
SIZES="${KELVANE_BENCH_SIZES:-0 100 1000}"

echo "Kelvane supervision benchmark: $(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo '?'), $(wine --version), $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo

wine_up
trap wine_down EXIT
python3 "$ROOT/bench/supervision.py" --bin "$BUILD/bin" --root "$BUILD/bench" --sizes "$SIZES" --runs "$RUNS"
