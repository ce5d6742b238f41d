#!/usr/bin/env python3
"""Set the code-page field of one resource data entry of a linked PE file.

usage: set_resource_codepage.py FILE TYPE ID LANGUAGE CODEPAGE

The resource compilers of the toolchain always write 0 there, whatever the
script says, so the build sets the field itself after linking. It fails when
the resource is not in the file, so a renamed or dropped resource is noticed.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pe import Pe  # noqa: E402


def main(argv):
    if len(argv) != 6:
        sys.exit(__doc__.strip().splitlines()[2])
    path = argv[1]
    rtype, rid, lang, codepage = (int(a, 0) for a in argv[2:])
    with open(path, "rb") as f:
        data = bytearray(f.read())
    hits = [leaf for leaf in Pe(bytes(data)).resources() if leaf[:3] == (rtype, rid, lang)]
    if len(hits) != 1:
        sys.exit("%s: resource %d/%d/%d found %d times" % (path, rtype, rid, lang, len(hits)))
    struct.pack_into("<I", data, hits[0][6] + 8, codepage)
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv)
