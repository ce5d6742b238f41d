#!/usr/bin/env python3
"""The PE reader (tools/pe.py) on malformed copies of the built exe: each
copy must end in a PeError that says what is wrong, never in an IndexError,
a struct.error, a read past the section or an endless walk.

usage: check_pe_reader.py kelvane.exe
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from checks import exit_code, ok  # noqa: E402
from pe import RT_VERSION, Pe, PeError  # noqa: E402


def read_all(data):
    """Everything check_exe.py reads of a file."""
    pe = Pe(bytes(data))
    pe.imports()
    for leaf in pe.resources():
        pe.resource_bytes(leaf)
        if leaf[0] == RT_VERSION:
            pe.version_info(leaf)


def put(data, off, fmt, *values):
    struct.pack_into(fmt, data, off, *values)
    return data


def main(exe):
    with open(exe, "rb") as f:
        original = bytearray(f.read())
    pe = Pe(bytes(original))
    imports = pe.section_of(pe.dirs[1][0])
    imports_off, _ = pe.locate(pe.dirs[1][0], "imports")
    resources_off, _ = pe.locate(pe.dirs[2][0], "resources")
    leaf = pe.resources()[0]
    version = [leaf for leaf in pe.resources() if leaf[0] == RT_VERSION][0]
    version_off, _ = pe.locate(version[3], "version block")
    imports_end = imports.rawptr + imports.rawsize
    opt = pe.nt + 24

    def unterminated_dll_name(data):
        data[imports_end - 4:imports_end] = b"AAAA"
        return put(data, imports_off + 12, "<I", imports.va + imports.rawsize - 4)

    def unterminated_version_key(data):
        data[version_off + 6:version_off + version[4]] = b"A" * (version[4] - 6)
        return data

    # (what the copy has wrong, how to make it, what the error must say)
    cases = [
        ("cut inside the DOS header", lambda d: d[:0x20], "no MZ header"),
        ("PE header offset past the end", lambda d: put(d, 0x3C, "<I", len(d) + 16),
         "PE signature"),
        ("more data directories than PE32 has", lambda d: put(d, opt + 92, "<I", 4096),
         "data directories"),
        ("cut inside the first section's raw data", lambda d: d[:pe.sections[0].rawptr + 100],
         "runs past the end of the file"),
        ("import descriptors that reach the section's end",
         lambda d: put(d, opt + 96 + 8, "<I", imports.va + imports.rawsize - 8),
         "import descriptor"),
        ("DLL name in no section", lambda d: put(d, imports_off + 12, "<I", 0x7FFF0000),
         "lies in no section"),
        ("DLL name unterminated up to its section's end", unterminated_dll_name,
         "unterminated"),
        ("resource directory pointing back at its root",
         lambda d: put(d, resources_off + 20, "<I", 0x80000000), "deeper than 3 levels"),
        ("resource data entry on the type level",
         lambda d: put(d, resources_off + 20, "<I", leaf[6] - resources_off),
         "not on the language level"),
        ("resource data larger than its section", lambda d: put(d, leaf[6] + 4, "<I", 1 << 20),
         "resource data"),
        ("version block longer than its resource",
         lambda d: put(d, version_off, "<H", version[4] + 4), "runs past its parent"),
        ("version block key unterminated up to the block's end", unterminated_version_key,
         "runs past its node"),
        ("version value longer than its node", lambda d: put(d, version_off + 2, "<H", 0x7FFF),
         "runs past its node"),
    ]
    read_all(original)
    ok(True, "the exe as built reads whole")
    for what, damage, expected in cases:
        try:
            read_all(damage(bytearray(original)))
        except PeError as error:
            ok(expected in str(error), "%s: %s" % (what, error))
        except Exception as error:  # noqa: BLE001 - any other exception is the fault
            ok(False, "%s: %s instead of PeError (%s)" % (what, type(error).__name__, error))
        else:
            ok(False, "%s: read without an error" % what)
    return exit_code()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
