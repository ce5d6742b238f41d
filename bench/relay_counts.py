"""Counts the calls each exe makes itself in a Wine relay trace: lines
"TID:Call DLL.Function(...) ret=ADDRESS" whose return address lies in the
exe's own image, per function, for kelvane.exe's two processes (the worker
is the one that loads plug-ins) beside the floor. Calls into a plug-in
(winampGetInModule2) are not relayed; the lookups that follow it show it.

usage: relay_counts.py KELVANE_TRACE KELVANE_EXE FLOOR_TRACE FLOOR_EXE
"""
import collections
import re
import struct
import sys

LINE = re.compile(r"^([0-9a-f]+):Call ([A-Za-z0-9_]+)\.([A-Za-z0-9_]+)\(.*\) ret=([0-9a-f]+)")


def image_range(exe):
    """ImageBase and its end, from a PE32 image's optional header."""
    with open(exe, "rb") as f:
        data = f.read()
    optional = struct.unpack_from("<I", data, 0x3C)[0] + 24
    base, = struct.unpack_from("<I", data, optional + 28)
    size, = struct.unpack_from("<I", data, optional + 56)
    return base, base + size


def count(trace, exe):
    low, high = image_range(exe)
    calls = collections.Counter()
    with open(trace, errors="replace") as f:
        for line in f:
            m = LINE.search(line)
            if m and low <= int(m.group(4), 16) < high:
                calls[(m.group(1), m.group(2).lower() + "." + m.group(3))] += 1
    return calls


def by_function(calls, thread=None):
    result = collections.Counter()
    for (tid, name), n in calls.items():
        if thread is None or tid == thread:
            result[name] += n
    return result


def main():
    kelvane = count(sys.argv[1], sys.argv[2])
    floor = by_function(count(sys.argv[3], sys.argv[4]))
    threads = {tid for tid, _ in kelvane}
    worker_thread = max(threads, key=lambda t: by_function(kelvane, t)["kernel32.LoadLibraryA"])
    worker = by_function(kelvane, worker_thread)
    supervisor = by_function(kelvane) - worker
    print("%-36s %8s %8s %11s" % ("function", "worker", "floor", "supervisor"))
    for name in sorted(set(worker) | set(floor) | set(supervisor)):
        mark = "" if worker[name] == floor[name] else "   differs"
        print("%-36s %8d %8d %11d%s" % (name, worker[name], floor[name], supervisor[name], mark))


if __name__ == "__main__":
    main()
