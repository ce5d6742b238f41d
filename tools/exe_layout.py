#!/usr/bin/env python3
"""Prints the built exe's layout as the docs quote it: its size and its
headers' bytes in the file, each section's bytes in memory and in the file
and its kind, and the functions it imports from each DLL; then the DOS stub, the image
checksum, the resources with every string of the version block, the TLS
directory, relocations, ASLR and the NX mark, and the flags the program's
code was compiled and the exe linked with, from the build folder the exe
lies in. Every figure is read from the build, so that a text about the exe
can quote them and anyone can check them.

usage: tools/exe_layout.py [build/bin/kelvane.exe]
"""
import os
import re
import sys
import textwrap

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pe import (DOS_HEADER_SIZE, DYNAMIC_BASE, NX_COMPAT, RELOCATION_DIRECTORY,  # noqa: E402
                RT_MANIFEST, RT_VERSION, SCN_EXECUTE, SCN_UNINITIALIZED, SCN_WRITE,
                TLS_DIRECTORY, Pe, PeError, image_checksum)

RESOURCE_KINDS = {RT_VERSION: "version block", RT_MANIFEST: "manifest"}


def kind_of(section):
    if section.flags & SCN_UNINITIALIZED and not section.rawsize:
        kind = "zero-filled data"
    else:
        kind = "code" if section.flags & SCN_EXECUTE else "data"
    return kind + (", writable" if section.flags & SCN_WRITE else ", read-only")


def compile_flags(build, target):
    """The compile flags of the target's C++ sources, from the build's makefiles."""
    path = os.path.join(build, "CMakeFiles", target + ".dir", "flags.make")
    try:
        with open(path) as f:
            for line in f:
                if line.startswith("CXX_FLAGS = "):
                    return line[len("CXX_FLAGS = "):].strip()
    except OSError:
        pass
    return "(not found: %s)" % path


def link_options(build, target):
    """The options of the target's link line, without its inputs and outputs."""
    path = os.path.join(build, "CMakeFiles", target + ".dir", "link.txt")
    try:
        with open(path) as f:
            words = f.read().splitlines()[-1].split()[1:]
    except (OSError, IndexError):
        return "(not found: %s)" % path
    kept, skip_next = [], False
    for word in words:
        if skip_next:
            skip_next = False
        elif word == "-o":
            skip_next = True
        elif not (word.startswith(("@", "CMakeFiles/")) or "archive" in word
                  or "out-implib" in word):
            kept.append(re.sub(r"^-Wl,/.*/", "-Wl,", word))
    return " ".join(kept)


def print_resources(pe):
    print("resources:")
    for leaf in pe.resources():
        print("  %s: type %d, id %r, language %d, code page %d, %d bytes"
              % (RESOURCE_KINDS.get(leaf[0], "other"), leaf[0], leaf[1], leaf[2], leaf[5],
                 leaf[4]))
        if leaf[0] != RT_VERSION:
            continue
        fixed, tables, translations = pe.version_info(leaf)
        if fixed:
            print("    fixed file version %d.%d.%d.%d" % (fixed[2] >> 16, fixed[2] & 0xFFFF,
                                                          fixed[3] >> 16, fixed[3] & 0xFFFF))
        print("    translations: %s" % ", ".join("%#x/%d" % pair for pair in translations))
        for table, strings in tables.items():
            for name, value in strings.items():
                print("    %s %s: %s" % (table, name, value))


def main(exe):
    with open(exe, "rb") as f:
        data = f.read()
    try:
        pe = Pe(data)
        imports = pe.imports()
    except PeError as error:
        print("%s: %s" % (exe, error), file=sys.stderr)
        return 1
    headers = min((s.rawptr for s in pe.sections if s.rawsize), default=len(data))
    print("%s: %d bytes, file alignment %d, headers %d bytes"
          % (exe, len(data), pe.file_alignment, headers))
    print("  %-8s %10s %10s  %s" % ("section", "in memory", "in file", "kind"))
    for s in pe.sections:
        print("  %-8s %10d %10d  %s" % (s.name, s.vsize, s.rawsize, kind_of(s)))
    total = sum(len(functions) for _, functions in imports)
    print("imports: %d functions from %d DLLs" % (total, len(imports)))
    for dll, functions in imports:
        print("  %-14s %3d" % (dll, len(functions)))
        print(textwrap.fill(", ".join(str(f) for f in functions), 100, initial_indent="    ",
                            subsequent_indent="    "))

    print("DOS stub: %d bytes behind the %d-byte DOS header; PE header at %#x"
          % (pe.nt - DOS_HEADER_SIZE, DOS_HEADER_SIZE, pe.nt))
    computed = image_checksum(data, pe.checksum_offset)
    print("image checksum: %#x stored, %#x computed (%s)"
          % (pe.checksum, computed, "right" if computed == pe.checksum else "WRONG"))
    try:
        print_resources(pe)
    except PeError as error:
        print("resources: %s" % error)
    tls_rva, tls_size = pe.dirs[TLS_DIRECTORY]
    print("TLS directory: %s" % ("%d bytes at rva %#x" % (tls_size, tls_rva) if tls_rva
                                 else "none"))
    print("relocations: %d bytes; dynamic base (ASLR): %s; NX-compatible mark: %s"
          % (pe.dirs[RELOCATION_DIRECTORY][1],
             "yes" if pe.dll_characteristics & DYNAMIC_BASE else "no",
             "yes" if pe.dll_characteristics & NX_COMPAT else "no"))
    print("subsystem %d, version %d.%d; OS version %d.%d"
          % (pe.subsystem, pe.subsys_major, pe.subsys_minor, pe.os_major, pe.os_minor))

    build = os.path.dirname(os.path.dirname(os.path.abspath(exe)))
    print("compile flags of the program's code (gcc takes the last -O):")
    print("  " + compile_flags(build, "kelvane_core"))
    print("link options of the exe:")
    print("  " + link_options(build, "kelvane"))
    return 0


if __name__ == "__main__":
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "bin",
                           "kelvane.exe")
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(default)))
