"""Lays out the bench installs and times whole runs of kelvane.exe and of the
floor exe on each, from the Linux side: every `wine X.exe` start is one
sample, wall-clock, with all streams detached. The two exes take turns in
every round (their order swapped each round) so that drift of the machine
falls on both; figures are medians, and the ratio is the median of the
per-round ratios. On the empty install kelvane_crt.exe (the same program
linked with the C runtime, as it used to be) takes its turn too, for the
start-up before and after. Standard library only."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

# Where the plug-ins of an install go: (label, folder below the install,
# name prefix, extension, share of the plug-ins). Mostly input plug-ins, so
# that the second pass over Plugins\in_*.dll weighs in.
MIX = [
    ("in", "plugins", "in_", ".dll", 60),
    ("out", "plugins", "out_", ".dll", 10),
    ("gen", "plugins", "gen_", ".dll", 10),
    ("dsp", "plugins", "dsp_", ".dll", 5),
    ("vis", "plugins", "vis_", ".dll", 5),
    ("root", ".", "lib", ".dll", 5),
    ("w5s", "system", "svc", ".w5s", 3),
    ("gracenote", os.path.join("plugins", "gracenote"), "gn", ".dll", 2),
]


# Installs with fewer plug-ins than this are run this many times a round.
SMALL_BELOW = 100
SMALL_REPEAT = 3


def split_mix(count):
    """Counts per MIX row for `count` plug-ins: largest remainder, ties to
    the earlier row."""
    total = sum(row[4] for row in MIX)
    exact = [count * row[4] / total for row in MIX]
    counts = [int(x) for x in exact]
    order = sorted(range(len(MIX)), key=lambda i: (-(exact[i] - counts[i]), i))
    for i in order[: count - sum(counts)]:
        counts[i] += 1
    return counts


def lay_out(folder, count, bench_bin, kelvane):
    """A fresh install: host, the exes, and `count` distinct plug-in files
    (copies, not links: the loader takes one file as one module)."""
    shutil.rmtree(folder, ignore_errors=True)
    for sub in ("plugins", "system", os.path.join("plugins", "gracenote")):
        os.makedirs(os.path.join(folder, sub))
    shutil.copyfile(os.path.join(bench_bin, "bench_host.exe"), os.path.join(folder, "winamp.exe"))
    shutil.copyfile(kelvane, os.path.join(folder, "kelvane.exe"))
    shutil.copyfile(os.path.join(bench_bin, "floor.exe"), os.path.join(folder, "floor.exe"))
    if count == 0:
        shutil.copyfile(os.path.join(bench_bin, "kelvane_crt.exe"),
                        os.path.join(folder, "kelvane_crt.exe"))
    plain = os.path.join(bench_bin, "bench_plugin.dll")
    inputs = os.path.join(bench_bin, "bench_input_plugin.dll")
    counts = split_mix(count)
    for (label, sub, prefix, ext, _), n in zip(MIX, counts):
        source = inputs if label == "in" else plain
        for k in range(n):
            shutil.copyfile(source, os.path.join(folder, sub, "%sbench%04d%s" % (prefix, k, ext)))
    return counts


def run_once(exe):
    start = time.perf_counter()
    result = subprocess.run(["wine", exe], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start, result.returncode


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the build's bin folder")
    parser.add_argument("--root", required=True, help="where the installs are laid out")
    parser.add_argument("--sizes", default="10 100 1000")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()

    if args.runs < 1:
        parser.error("--runs must be at least 1")
    sizes = [int(s) for s in args.sizes.replace(",", " ").split()]
    bench_bin = os.path.join(args.bin, "bench")
    kelvane = os.path.join(args.bin, "kelvane.exe")
    all_sizes = [0] + [s for s in sizes if s > 0]

    installs = {}
    print("Installs (under %s):" % args.root)
    for size in all_sizes:
        folder = os.path.join(args.root, "install_%d" % size)
        counts = lay_out(folder, size, bench_bin, kelvane)
        installs[size] = folder
        inputs = counts[0]
        mix = ", ".join("%s %d" % (row[0], n) for row, n in zip(MIX, counts) if n)
        print("  %5d plug-ins: %s; loads per run: %d (every file once, in_*.dll twice)"
              % (size, mix or "none", size + inputs))
    sys.stdout.flush()

    # The small installs differ from the empty one by less than the jitter of
    # a process start, and they are cheap: they get SMALL_REPEAT pairs a round.
    times = {(size, exe): [] for size in all_sizes for exe in ("kelvane", "floor")}
    times[(0, "kelvane_crt")] = []
    codes = {}
    for round_number in range(args.runs + 1):  # round 0 warms the caches, not counted
        for size in all_sizes:
            for pair in range(SMALL_REPEAT if size < SMALL_BELOW else 1):
                turns = ["floor", "kelvane"] + (["kelvane_crt"] if size == 0 else [])
                if (round_number + pair) % 2:
                    turns.reverse()
                for exe in turns:
                    seconds, code = run_once(os.path.join(installs[size], exe + ".exe"))
                    codes.setdefault(exe, set()).add(code)
                    if round_number:
                        times[(size, exe)].append(seconds)

    def median(size, exe):
        return statistics.median(times[(size, exe)])

    def spread(size, exe):
        values = times[(size, exe)]
        return (max(values) - min(values)) / statistics.median(values) * 100

    print()
    print("Whole runs under Wine, wall-clock seconds, median of %d rounds after one warm-up"
          % args.runs)
    print("round (installs under %d plug-ins: %d runs a round);" % (SMALL_BELOW, SMALL_REPEAT))
    print("ratio = median of the per-round ratios kelvane/floor; spread = (max-min)/median.")
    print("Per plug-in = (median at N - median of the empty install) / N, in milliseconds;")
    print("ratio/p = kelvane's per-plug-in cost over the floor's.")
    print("  %6s %10s %7s %10s %7s %7s %12s %12s %7s"
          % ("plugs", "kelvane s", "spread", "floor s", "spread", "ratio",
             "kelvane ms/p", "floor ms/p", "ratio/p"))
    for size in all_sizes:
        pairs = [a / b for a, b in zip(times[(size, "kelvane")], times[(size, "floor")])]
        k, f = median(size, "kelvane"), median(size, "floor")
        line = "  %6d %10.3f %6.0f%% %10.3f %6.0f%% %7.2f" % (
            size, k, spread(size, "kelvane"), f, spread(size, "floor"), statistics.median(pairs))
        if size:
            kp = (k - median(0, "kelvane")) / size * 1000
            fp = (f - median(0, "floor")) / size * 1000
            line += " %12.3f %12.3f %7s" % (kp, fp, "%.2f" % (kp / fp) if fp > 0 else "-")
        print(line)
    print("Exit codes seen: kelvane %s, floor %s, kelvane_crt %s"
          % (sorted(codes["kelvane"]), sorted(codes["floor"]), sorted(codes["kelvane_crt"])))
    print("The floor makes the run's file, loader, export, user32 and version calls, as many of")
    print("each (bench/relay_counts.sh shows it): both reports written piece by piece, the same")
    print("searches and loads, winampGetInModule2 and the export lookups; it formats nothing,")
    print("keeps no marks for a watcher and starts no worker.")

    # Start-up: the empty install, where a run is little more than the
    # process start, with and without the C runtime, side by side.
    before = times[(0, "kelvane_crt")]
    after = times[(0, "kelvane")]
    print()
    print("Start-up on the empty install (winamp.exe alone), same rounds: before = the same")
    print("objects linked with the C runtime (kelvane_crt.exe), after = kelvane.exe.")
    print("  %-8s %8s %10s %7s" % ("", "bytes", "median s", "spread"))
    for label, exe in (("before", "kelvane_crt"), ("after", "kelvane"), ("floor", "floor")):
        path = os.path.join(installs[0], exe + ".exe")
        print("  %-8s %8d %10.3f %6.0f%%" % (label, os.path.getsize(path), median(0, exe),
                                            spread(0, exe)))
    pairs = [a / b for a, b in zip(after, before)]
    print("  after/before: %.2f (median of the per-round ratios)" % statistics.median(pairs))


if __name__ == "__main__":
    main()
