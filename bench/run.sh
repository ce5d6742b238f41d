#!/usr/bin/env bash
# The benchmark: whole runs of kelvane.exe under Wine on installs of 10, 100
# and 1,000 plug-ins beside the floor (an exe that does only the searches and
# the loads), then FormatBounded's throughput beside the C runtime's. It
# prints figures and judges nothing; the machine is noisy, so read the
# ratios, which are measured in the same run.
#
#   KELVANE_BENCH_RUNS            rounds of whole runs (default 7)
#   KELVANE_BENCH_SIZES           plug-ins per install (default "10 100 1000")
#   KELVANE_BENCH_FORMAT_SECONDS  length of one formatting measure (default 0.2)
#   KELVANE_BENCH_FORMAT_ROUNDS   rounds of formatting measures (default 3)
#   KELVANE_BUILD                 build folder (default build/); installs go to its bench/
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/setup.sh"
RUNS="${KELVANE_BENCH_RUNS:-7}"
SIZES="${KELVANE_BENCH_SIZES:-10 100 1000}"
FORMAT_SECONDS="${KELVANE_BENCH_FORMAT_SECONDS:-0.2}"
FORMAT_ROUNDS="${KELVANE_BENCH_FORMAT_ROUNDS:-3}"
BIN="$BUILD/bin"

echo "Kelvane benchmark: $(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo '?'), $(wine --version), $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo

wine_up
trap wine_down EXIT
python3 "$ROOT/bench/measure.py" --bin "$BIN" --root "$BUILD/bench" --sizes "$SIZES" --runs "$RUNS"
echo

# Into a file rather than a pipe: nothing Wine leaves running can hold it open.
out="$(mktemp)"
wine "$BIN/bench/format_bench.exe" "$FORMAT_SECONDS" "$FORMAT_ROUNDS" </dev/null >"$out" 2>/dev/null || true
tr -d '\r' <"$out"
rm -f "$out"
