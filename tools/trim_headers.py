#!/usr/bin/env python3
"""Move a linked PE file's headers over the DOS stub's program, so that they
fit in one file-alignment unit (512 bytes) instead of two.

usage: trim_headers.py FILE

ld always writes a 128-byte DOS stub and puts the PE signature behind it; with
four or five section headers the headers then end a few bytes past 512 and
take 1,024 bytes of the file. The stub's program only prints a line under
DOS, so the PE headers can start right behind the 64-byte DOS header
(e_lfanew 0x40), which Windows has always loaded. Nothing moves in memory:
only the file offsets of the sections' raw data go down by what the headers
give back. A file whose headers do not shrink is left as it is; one with
data that names file offsets (a certificate or debug directory) is refused.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pe import Pe  # noqa: E402

DOS_HEADER = 0x40
CERTIFICATE_DIR = 4
DEBUG_DIR = 6


def trimmed(data):
    pe = Pe(bytes(data))
    (nsect,) = struct.unpack_from("<H", data, pe.nt + 6)
    (optsize,) = struct.unpack_from("<H", data, pe.nt + 20)
    headers = data[pe.nt:pe.opt + optsize + 40 * nsect]
    (old_size,) = struct.unpack_from("<I", data, pe.opt + 60)
    align = pe.file_alignment
    new_size = (DOS_HEADER + len(headers) + align - 1) // align * align
    if new_size >= old_size or pe.nt == DOS_HEADER:
        return None
    for index in (CERTIFICATE_DIR, DEBUG_DIR):
        if pe.dirs[index] != (0, 0):
            sys.exit("data directory %d names file offsets; not moving the sections" % index)
    if any(s.rawsize and s.rawptr < old_size for s in pe.sections):
        sys.exit("a section's raw data lies inside the headers")
    shift = old_size - new_size
    out = bytearray(data[:DOS_HEADER]) + headers
    out += bytes(new_size - len(out))
    struct.pack_into("<I", out, 0x3C, DOS_HEADER)
    opt = DOS_HEADER + (pe.opt - pe.nt)
    struct.pack_into("<I", out, opt + 60, new_size)
    table = opt + optsize
    for i, section in enumerate(pe.sections):
        if section.rawsize:
            struct.pack_into("<I", out, table + 40 * i + 20, section.rawptr - shift)
    return out + data[old_size:]


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__.strip().splitlines()[3])
    with open(argv[1], "rb") as f:
        data = f.read()
    out = trimmed(data)
    if out is not None:
        Pe(bytes(out))  # the result must read as a PE file again
        with open(argv[1], "wb") as f:
            f.write(out)


if __name__ == "__main__":
    main(sys.argv)
