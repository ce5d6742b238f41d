"""Just enough of the PE format to check and patch the built exe.

Reads the headers, the import table and the resource tree of a 32-bit PE
file. The resource reader also hands back the file offset of every data
entry, so that a field the resource compiler cannot set can be patched.
"""
import struct


class PeError(Exception):
    pass


class Pe:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise PeError("no MZ signature")
        (self.nt,) = struct.unpack_from("<I", data, 0x3C)
        if data[self.nt:self.nt + 4] != b"PE\0\0":
            raise PeError("no PE signature")
        fh = self.nt + 4
        (self.machine, nsect, _, _, _, optsize, self.characteristics) = \
            struct.unpack_from("<HHIIIHH", data, fh)
        self.opt = fh + 20
        (self.magic,) = struct.unpack_from("<H", data, self.opt)
        if self.magic != 0x10B:
            raise PeError("not PE32 (optional header magic %#x)" % self.magic)
        (self.os_major, self.os_minor) = struct.unpack_from("<HH", data, self.opt + 40)
        (self.subsys_major, self.subsys_minor) = struct.unpack_from("<HH", data, self.opt + 48)
        (self.subsystem,) = struct.unpack_from("<H", data, self.opt + 68)
        (ndirs,) = struct.unpack_from("<I", data, self.opt + 92)
        self.dirs = [struct.unpack_from("<II", data, self.opt + 96 + 8 * i)
                     for i in range(ndirs)]
        self.sections = []
        sec = self.opt + optsize
        for i in range(nsect):
            name, vsize, va, rawsize, rawptr = struct.unpack_from("<8sIIII", data, sec + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode(), va, max(vsize, rawsize), rawptr))

    def offset(self, rva):
        for _, va, size, rawptr in self.sections:
            if va <= rva < va + size:
                return rva - va + rawptr
        raise PeError("rva %#x lies in no section" % rva)

    def cstr(self, off):
        end = self.data.index(b"\0", off)
        return self.data[off:end].decode("latin-1")

    def imports(self):
        """Names of the DLLs in the import table, in table order."""
        rva, size = self.dirs[1]
        names = []
        if not rva:
            return names
        off = self.offset(rva)
        while True:
            desc = struct.unpack_from("<IIIII", self.data, off)
            if desc == (0, 0, 0, 0, 0):
                return names
            names.append(self.cstr(self.offset(desc[3])))
            off += 20

    def resources(self):
        """(type, name, language, data rva, size, codepage, entry offset) per leaf."""
        rva, _ = self.dirs[2]
        if not rva:
            return []
        base = self.offset(rva)
        leaves = []

        def walk(dir_off, path):
            (_, _, _, _, nnamed, nids) = struct.unpack_from("<IIHHHH", self.data, dir_off)
            for i in range(nnamed + nids):
                ident, target = struct.unpack_from("<II", self.data, dir_off + 16 + 8 * i)
                key = ident if not ident & 0x80000000 else ("name", ident & 0x7FFFFFFF)
                if target & 0x80000000:
                    walk(base + (target & 0x7FFFFFFF), path + [key])
                else:
                    entry = base + target
                    data_rva, size, codepage, _ = struct.unpack_from("<IIII", self.data, entry)
                    leaves.append(tuple(path + [key]) + (data_rva, size, codepage, entry))

        walk(base, [])
        return leaves

    def resource_bytes(self, leaf):
        off = self.offset(leaf[3])
        return self.data[off:off + leaf[4]]
