"""Just enough of the PE format to check and patch the built exe.

Reads the headers, the section table, the import table (each DLL with the
functions taken from it), the resource tree of a 32-bit PE file and the
version block of a version resource, and computes the image checksum. The
resource reader also hands back the file offset of every data entry, so that
a field the resource compiler cannot set can be patched.

Every read is bounded: a structure lies within the headers or within the raw
data of one section, a string ends within its section, and the resource tree
is at most three levels deep (type, name, language). A malformed file raises
PeError, which says what is wrong and where, instead of reading past its data
or walking in circles.
"""
import struct
from collections import namedtuple


class PeError(Exception):
    pass


Section = namedtuple("Section", "name va vsize rawsize rawptr flags")

DOS_HEADER_SIZE = 0x40

SCN_UNINITIALIZED = 0x00000080
SCN_EXECUTE = 0x20000000
SCN_WRITE = 0x80000000

# The data directories read here, by index.
IMPORT_DIRECTORY = 1
RESOURCE_DIRECTORY = 2
RELOCATION_DIRECTORY = 5
TLS_DIRECTORY = 9

# DllCharacteristics.
DYNAMIC_BASE = 0x0040
NX_COMPAT = 0x0100

# The resource types the exe holds: its version block and its manifest.
RT_VERSION = 16
RT_MANIFEST = 24

# Type, name, language: a resource tree has no more levels than these.
RESOURCE_LEVELS = 3

VS_FIXEDFILEINFO_SIGNATURE = 0xFEEF04BD

# The optional header's CheckSum field, from the header's start.
CHECKSUM_FIELD = 64


def image_checksum(data, checksum_offset):
    """The image checksum of the file's bytes as the loader's check computes
    it: the 16-bit little-endian words summed with their carries folded back
    in, the checksum field itself counted as 0 (an odd last byte as a word of
    its own), and the file's length added."""
    padded = data + b"\0" * (len(data) % 2)
    words = struct.unpack("<%dH" % (len(padded) // 2), padded)
    total = sum(words) - sum(struct.unpack_from("<HH", padded, checksum_offset))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


class Pe:
    def __init__(self, data):
        self.data = data
        if len(data) < DOS_HEADER_SIZE or data[:2] != b"MZ":
            raise PeError("no MZ header (file of %d bytes)" % len(data))
        (self.nt,) = self._unpack("<I", 0x3C, len(data), "DOS header")
        if self._bytes(self.nt, 4, len(data), "PE signature") != b"PE\0\0":
            raise PeError("no PE signature at %#x" % self.nt)
        fh = self.nt + 4
        (self.machine, nsect, _, _, _, optsize, self.characteristics) = \
            self._unpack("<HHIIIHH", fh, len(data), "file header")
        self.opt = fh + 20
        headers_end = self.opt + optsize
        if headers_end > len(data):
            raise PeError("optional header (%d bytes) runs past the end of the file" % optsize)
        (self.magic,) = self._unpack("<H", self.opt, headers_end, "optional header")
        if self.magic != 0x10B:
            raise PeError("not PE32 (optional header magic %#x)" % self.magic)
        if optsize < 96:
            raise PeError("optional header of %d bytes is too short for PE32" % optsize)
        (self.section_alignment, self.file_alignment) = \
            self._unpack("<II", self.opt + 32, headers_end, "optional header")
        self.checksum_offset = self.opt + CHECKSUM_FIELD
        (self.checksum,) = self._unpack("<I", self.checksum_offset, headers_end,
                                        "optional header")
        (self.os_major, self.os_minor) = \
            self._unpack("<HH", self.opt + 40, headers_end, "optional header")
        (self.subsys_major, self.subsys_minor) = \
            self._unpack("<HH", self.opt + 48, headers_end, "optional header")
        (self.subsystem, self.dll_characteristics) = \
            self._unpack("<HH", self.opt + 68, headers_end, "optional header")
        (ndirs,) = self._unpack("<I", self.opt + 92, headers_end, "optional header")
        if ndirs > 16 or 96 + 8 * ndirs > optsize:
            raise PeError("%d data directories do not fit the optional header" % ndirs)
        self.dirs = [self._unpack("<II", self.opt + 96 + 8 * i, headers_end, "data directory")
                     for i in range(ndirs)] + [(0, 0)] * (16 - ndirs)

        self.sections = []
        table = headers_end
        table_end = table + 40 * nsect
        if table_end > len(data):
            raise PeError("section table of %d entries runs past the end of the file" % nsect)
        for i in range(nsect):
            name, vsize, va, rawsize, rawptr = self._unpack("<8sIIII", table + 40 * i,
                                                             table_end, "section table")
            (flags,) = self._unpack("<I", table + 40 * i + 36, table_end, "section table")
            name = name.rstrip(b"\0").decode("latin-1")
            if rawptr + rawsize > len(data):
                raise PeError("raw data of section %s (%d bytes at %#x) runs past the end of "
                              "the file (%d bytes)" % (name, rawsize, rawptr, len(data)))
            self.sections.append(Section(name, va, vsize, rawsize, rawptr, flags))

    # Bounded reads: every structure must end at or before `end`.

    def _bytes(self, off, size, end, what):
        if off < 0 or off + size > min(end, len(self.data)):
            raise PeError("%s at %#x (%d bytes) runs past its end at %#x" % (what, off, size, end))
        return self.data[off:off + size]

    def _unpack(self, fmt, off, end, what):
        return struct.unpack(fmt, self._bytes(off, struct.calcsize(fmt), end, what))

    def section_of(self, rva):
        for section in self.sections:
            if section.va <= rva < section.va + max(section.vsize, section.rawsize):
                return section
        raise PeError("rva %#x lies in no section" % rva)

    def locate(self, rva, what):
        """(file offset, end of the section's raw data) for rva."""
        section = self.section_of(rva)
        if rva - section.va >= section.rawsize:
            raise PeError("%s at rva %#x lies beyond the raw data of section %s"
                          % (what, rva, section.name))
        return rva - section.va + section.rawptr, section.rawptr + section.rawsize

    def read(self, fmt, rva, what):
        off, end = self.locate(rva, what)
        return self._unpack(fmt, off, end, what)

    def cstr(self, rva, what):
        off, end = self.locate(rva, what)
        stop = self.data.find(b"\0", off, end)
        if stop < 0:
            raise PeError("%s at rva %#x runs past the end of section %s unterminated"
                          % (what, rva, self.section_of(rva).name))
        return self.data[off:stop].decode("latin-1")

    def imports(self):
        """[(DLL name, [function name, or ordinal number, ...]), ...] in table order."""
        rva, _ = self.dirs[IMPORT_DIRECTORY]
        result = []
        if not rva:
            return result
        while True:
            desc = self.read("<IIIII", rva, "import descriptor")
            if desc == (0, 0, 0, 0, 0):
                return result
            dll = self.cstr(desc[3], "DLL name")
            thunk = desc[0] or desc[4]
            functions = []
            while True:
                (entry,) = self.read("<I", thunk, "import lookup entry of %s" % dll)
                if entry == 0:
                    break
                if entry & 0x80000000:
                    functions.append(entry & 0xFFFF)
                else:
                    functions.append(self.cstr(entry + 2, "imported name from %s" % dll))
                thunk += 4
            result.append((dll, functions))
            rva += 20

    def resources(self):
        """(type, name, language, data rva, size, codepage, entry offset) per leaf."""
        rva, _ = self.dirs[RESOURCE_DIRECTORY]
        if not rva:
            return []
        base, end = self.locate(rva, "resource directory")
        leaves = []

        def walk(dir_off, path):
            if len(path) == RESOURCE_LEVELS:
                raise PeError("resource tree deeper than %d levels (at offset %#x)"
                              % (RESOURCE_LEVELS, dir_off))
            (_, _, _, _, nnamed, nids) = self._unpack("<IIHHHH", dir_off, end,
                                                      "resource directory")
            for i in range(nnamed + nids):
                ident, target = self._unpack("<II", dir_off + 16 + 8 * i, end,
                                             "resource directory entry")
                key = ident if not ident & 0x80000000 else ("name", ident & 0x7FFFFFFF)
                if target & 0x80000000:
                    walk(base + (target & 0x7FFFFFFF), path + [key])
                else:
                    if len(path) != RESOURCE_LEVELS - 1:
                        raise PeError("resource data entry on level %d of the tree, not on "
                                      "the language level" % (len(path) + 1))
                    entry = base + target
                    data_rva, size, codepage, _ = self._unpack("<IIII", entry, end,
                                                               "resource data entry")
                    leaves.append(tuple(path + [key]) + (data_rva, size, codepage, entry))

        walk(base, [])
        return leaves

    def resource_bytes(self, leaf):
        off, end = self.locate(leaf[3], "resource data")
        return self._bytes(off, leaf[4], end, "resource data")

    def version_info(self, leaf):
        """The version block of an RT_VERSION leaf: (the fixed file information
        as a tuple of its 13 DWORDs, or None; {string table key: {name: value}};
        [(language, code page), ...] of the Translation value)."""
        block = self.resource_bytes(leaf)
        fixed = None
        tables = {}
        translations = []

        # The walk below goes four levels down and no further: VS_VERSIONINFO,
        # StringFileInfo or VarFileInfo, a string table or a Var, a string.
        def node(off, end):
            """(key, value bytes, [child offsets], end)."""
            if off + 6 > end:
                raise PeError("version block node at %#x runs past its parent" % off)
            length, value_length, value_type = struct.unpack_from("<HHH", block, off)
            node_end = off + length
            if length < 6 or node_end > end:
                raise PeError("version block node of %d bytes at %#x runs past its parent"
                              % (length, off))
            key_end = off + 6
            while True:
                if key_end + 2 > node_end:
                    raise PeError("version block key at %#x runs past its node" % off)
                if block[key_end:key_end + 2] == b"\0\0":
                    break
                key_end += 2
            key = block[off + 6:key_end].decode("utf-16-le")
            value_off = (key_end + 2 + 3) & ~3
            # A text value counts its characters, a binary one its bytes.
            value_size = value_length * 2 if value_type == 1 else value_length
            if value_off + value_size > node_end:
                raise PeError("version block value of %r runs past its node" % key)
            value = block[value_off:value_off + value_size]
            children = []
            child = (value_off + value_size + 3) & ~3
            while child + 6 <= node_end:
                (child_length,) = struct.unpack_from("<H", block, child)
                if child_length == 0:
                    break
                children.append(child)
                child = (child + child_length + 3) & ~3
            return key, value, children, node_end

        key, value, children, root_end = node(0, len(block))
        if key != "VS_VERSION_INFO":
            raise PeError("version block named %r, not VS_VERSION_INFO" % key)
        if len(value) == 52:
            fixed = struct.unpack("<13I", value)
            if fixed[0] != VS_FIXEDFILEINFO_SIGNATURE:
                raise PeError("fixed file information signed %#x" % fixed[0])
        for child in children:
            kind, _, grandchildren, child_end = node(child, root_end)
            for table in grandchildren:
                name, table_value, entries, table_end = node(table, child_end)
                if kind == "StringFileInfo":
                    strings = tables.setdefault(name, {})
                    for entry in entries:
                        string_name, text, _, _ = node(entry, table_end)
                        strings[string_name] = text.decode("utf-16-le").rstrip("\0")
                elif kind == "VarFileInfo" and name == "Translation":
                    pairs = len(table_value) // 4
                    translations.extend(struct.unpack_from("<HH", table_value, 4 * i)
                                        for i in range(pairs))
        return fixed, tables, translations
