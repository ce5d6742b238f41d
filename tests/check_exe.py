#!/usr/bin/env python3
"""Checks the built kelvane.exe: what a clean Windows from XP on needs of it.

usage: check_exe.py kelvane.exe kelvane.manifest
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from pe import Pe  # noqa: E402

# DLLs that every Windows from XP on has in its system folder.
WINDOWS_DLLS = {"kernel32.dll", "user32.dll", "version.dll", "msvcrt.dll", "advapi32.dll"}

EXPECTED_MANIFEST = (
    b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    b'<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">\n'
    b'  <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">\n'
    b'    <security>\n'
    b'      <requestedPrivileges>\n'
    b'        <requestedExecutionLevel level="highestAvailable" uiAccess="false"/>\n'
    b'      </requestedPrivileges>\n'
    b'    </security>\n'
    b'  </trustInfo>\n'
    b'</assembly>\n'
)

failures = []


def ok(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def main(exe, manifest_source):
    with open(exe, "rb") as f:
        pe = Pe(f.read())
    ok(pe.machine == 0x14C, "machine is i386 (%#x)" % pe.machine)
    ok(pe.magic == 0x10B, "optional header is PE32")
    ok(not pe.characteristics & 0x2000, "an exe, not a DLL")
    ok(pe.subsystem == 2, "GUI subsystem (%d)" % pe.subsystem)
    ok((pe.subsys_major, pe.subsys_minor) <= (5, 1),
       "subsystem version %d.%d loads on XP" % (pe.subsys_major, pe.subsys_minor))
    ok((pe.os_major, pe.os_minor) <= (5, 1),
       "OS version %d.%d loads on XP" % (pe.os_major, pe.os_minor))

    imports = [name.lower() for name in pe.imports()]
    ok(bool(imports), "imports: %s" % ", ".join(imports))
    for name in imports:
        ok(name in WINDOWS_DLLS, "%s is one of Windows' own DLLs" % name)

    leaves = pe.resources()
    ok(len(leaves) == 1, "exactly one resource (%d)" % len(leaves))
    manifests = [leaf for leaf in leaves if leaf[0] == 24]
    ok(len(manifests) == 1, "one RT_MANIFEST resource")
    if manifests:
        leaf = manifests[0]
        ok(leaf[1] == 1, "manifest id is 1 (%r)" % (leaf[1],))
        ok(leaf[2] == 1033, "manifest language is 1033 (%r)" % (leaf[2],))
        ok(leaf[5] == 1252, "manifest code page is 1252 (%d)" % leaf[5])
        xml = pe.resource_bytes(leaf)
        ok(xml == EXPECTED_MANIFEST, "manifest XML as written in the test")
        with open(manifest_source, "rb") as f:
            ok(xml == f.read(), "manifest XML is the source file's")

    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
