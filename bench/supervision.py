"""What supervision costs: whole runs of kelvane.exe as shipped (a supervisor
that starts a worker) against the same exe with its settings block switched
to run the reports in its own process, on the bench installs of measure.py,
and the price of one process start under Wine beside them: a bare exe's, and
that of an exe built like kelvane.exe that ends at once.

Both exes stand in the same install and take turns in every round (their
order swapped each round), so drift of the machine falls on both; each
round gives one ratio, and the table shows the min and the median of the
rounds. Standard library only."""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure import in_process_copy, lay_out, run_once  # noqa: E402

# Installs with fewer plug-ins than this get this many pairs a round: they
# differ by less than the jitter of one start.
SMALL_BELOW = 100
SMALL_REPEAT = 5
# Starts of each yardstick exe timed inside Wine per round.
STARTS_PER_ROUND = 10


def timed_starts(process_start, exe, count, argument=None):
    """Milliseconds of each of `count` starts of exe, timed inside Wine.
    Read from a file: nothing Wine leaves running holds it."""
    with tempfile.TemporaryFile() as out:
        extra = [argument] if argument else []
        subprocess.run(["wine", process_start, str(count), exe] + extra, stdin=subprocess.DEVNULL,
                       stdout=out, stderr=subprocess.DEVNULL, check=True)
        out.seek(0)
        return [float(line) for line in out.read().split()]


def figures(values):
    return min(values), statistics.median(values)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the build's bin folder")
    parser.add_argument("--root", required=True, help="where the installs are laid out")
    parser.add_argument("--sizes", default="0 100 1000")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")

    sizes = sorted({int(s) for s in args.sizes.replace(",", " ").split()} | {0})
    bench_bin = os.path.join(args.bin, "bench")
    kelvane = os.path.join(args.bin, "kelvane.exe")
    process_start = os.path.join(bench_bin, "process_start.exe")
    yardsticks = (("bare exe (kernel32 alone)", os.path.join(bench_bin, "bench_host.exe")),
                  ("exe built like kelvane.exe", os.path.join(bench_bin, "idle_start.exe")))

    installs = {}
    print("Installs (under %s):" % args.root)
    for size in sizes:
        folder = os.path.join(args.root, "supervision_%d" % size)
        counts = lay_out(folder, size, bench_bin, kelvane)
        in_process_copy(kelvane, os.path.join(folder, "kelvane_in_process.exe"))
        installs[size] = folder
        print("  %5d plug-ins, loads per run: %d" % (size, size + counts[0]))
    sys.stdout.flush()

    exes = ("kelvane", "kelvane_in_process")
    times = {(size, exe): [] for size in sizes for exe in exes}
    ratios = {size: [] for size in sizes}
    differences = {size: [] for size in sizes}
    starts = {name: [] for name, _ in yardsticks}
    codes = set()
    for round_number in range(args.runs + 1):  # round 0 warms the caches, not counted
        round_starts = {name: timed_starts(process_start, exe, STARTS_PER_ROUND)
                        for name, exe in yardsticks}
        for size in sizes:
            for pair in range(SMALL_REPEAT if size < SMALL_BELOW else 1):
                order = exes if (round_number + pair) % 2 else exes[::-1]
                seconds = {}
                for exe in order:
                    seconds[exe], code = run_once([os.path.join(installs[size], exe + ".exe")])
                    codes.add(code)
                if round_number:
                    for exe in exes:
                        times[(size, exe)].append(seconds[exe])
                    ratios[size].append(seconds["kelvane"] / seconds["kelvane_in_process"])
                    differences[size].append(
                        (seconds["kelvane"] - seconds["kelvane_in_process"]) * 1000)
        if round_number:
            for name, _ in yardsticks:
                starts[name].extend(round_starts[name])

    print()
    print("Whole runs under Wine, wall-clock seconds over %d rounds after one warm-up"
          % args.runs)
    print("(installs under %d plug-ins: %d pairs a round); supervised = kelvane.exe as built,"
          % (SMALL_BELOW, SMALL_REPEAT))
    print("in-process = the same image with its in-process switch set. Ratio and difference")
    print("are taken pair by pair; each column shows min / median.")
    print("  %6s %17s %17s %13s %19s"
          % ("plugs", "supervised s", "in-process s", "ratio", "difference ms"))
    for size in sizes:
        line = "  %6d" % size
        for exe in exes:
            line += "   %6.3f / %6.3f" % figures(times[(size, exe)])
        line += "   %4.3f / %4.3f" % figures(ratios[size])
        line += "   %7.1f / %7.1f" % figures(differences[size])
        print(line)
    print()
    print("One process start inside Wine (CreateProcessA and the wait for its end, %d starts"
          % (args.runs * STARTS_PER_ROUND))
    print("each), and what the supervised run costs more at 0 plug-ins in such starts")
    print("(median difference over median start):")
    zero = statistics.median(differences[0])
    for name, _ in yardsticks:
        start_min, start_median = figures(starts[name])
        print("  %-28s min %5.1f ms, median %5.1f ms: %.2f starts"
              % (name, start_min, start_median, zero / start_median))
    print("Exit codes seen: %s" % sorted(codes))


if __name__ == "__main__":
    main()
