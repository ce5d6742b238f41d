#!/usr/bin/env bash
# What faults cost: whole runs of kelvane.exe on installs of N plug-ins (100
# and 1,000) of which k (1, 5, 20) end the process in their DllMain, placed
# in the last folder the plugin file report searches, against the same
# installs with those k files replaced by junk of the same size (which fails
# to load); and the clean install's run supervised against in-process.
# Prints figures, judges nothing.
#
#   KELVANE_BENCH_RUNS    rounds (default 3)
#   KELVANE_BENCH_SIZES   plug-ins per install (default "100 1000")
#   KELVANE_BENCH_FAULTS  culprits per install (default "1 5 20")
#   KELVANE_BUILD         build folder (default build/); installs go to its bench/
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/setup.sh"
RUNS="${KELVANE_BENCH_RUNS:-3}"
SIZES="${KELVANE_BENCH_SIZES:-100 1000}"
FAULTS="${KELVANE_BENCH_FAULTS:-1 5 20}"

echo "Kelvane fault benchmark: $(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo '?'), $(wine --version), $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo

wine_up
trap wine_down EXIT
python3 "$ROOT/bench/resume.py" --bin "$BUILD/bin" --root "$BUILD/bench" --sizes "$SIZES" \
  --faults "$FAULTS" --runs "$RUNS"
