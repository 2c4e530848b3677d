#!/usr/bin/env python3
"""Writes a module-definition file that lists every export of a Windows DLL, with the exports that
name data (not code) marked DATA, so that llvm-dlltool can make a complete import library from it.

Usage: make-def.py DLL OUTPUT.def

A forwarded export (vcruntime140's exports forward to ucrtbase, for instance) is code or data as
its target is; the target DLL is looked up beside the first one.
"""
import os
import struct
import sys

IMAGE_SCN_MEM_EXECUTE = 0x20000000


class Image:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        pe = struct.unpack_from("<I", self.data, 0x3C)[0]
        if self.data[pe:pe + 4] != b"PE\0\0":
            raise ValueError(f"{path}: not a PE image")
        sections, optional_size = struct.unpack_from("<H12xH", self.data, pe + 6)
        optional = pe + 24
        if struct.unpack_from("<H", self.data, optional)[0] != 0x20B:
            raise ValueError(f"{path}: not a 64-bit image")
        self.export_rva, self.export_size = struct.unpack_from("<II", self.data, optional + 112)
        self.sections = []
        for i in range(sections):
            header = optional + optional_size + 40 * i
            vsize, rva, raw_size, raw_offset = struct.unpack_from("<IIII", self.data, header + 8)
            flags = struct.unpack_from("<I", self.data, header + 36)[0]
            self.sections.append((rva, max(vsize, raw_size), raw_offset, flags))

    def section_of(self, rva):
        for section in self.sections:
            if section[0] <= rva < section[0] + section[1]:
                return section
        raise ValueError(f"RVA {rva:#x} lies in no section")

    def offset(self, rva):
        start, _, raw_offset, _ = self.section_of(rva)
        return raw_offset + rva - start

    def text(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def exports(self):
        """Yields (name, forwarded-to or None, is_code) for every named export."""
        if not self.export_rva:
            return
        directory = self.offset(self.export_rva)
        _, names, functions, name_table, ordinal_table = struct.unpack_from("<IIIII", self.data, directory + 20)
        functions_at = self.offset(functions)
        names_at = self.offset(name_table)
        ordinals_at = self.offset(ordinal_table)
        for i in range(names):
            name = self.text(struct.unpack_from("<I", self.data, names_at + 4 * i)[0])
            index = struct.unpack_from("<H", self.data, ordinals_at + 2 * i)[0]
            rva = struct.unpack_from("<I", self.data, functions_at + 4 * index)[0]
            if self.export_rva <= rva < self.export_rva + self.export_size:
                yield name, self.text(rva), None
            else:
                yield name, None, bool(self.section_of(rva)[3] & IMAGE_SCN_MEM_EXECUTE)


def is_code(folder, forward, images, depth=0):
    module, _, name = forward.partition(".")
    path = os.path.join(folder, module.lower() + ".dll")
    if depth > 8 or not os.path.exists(path):
        return True
    if path not in images:
        images[path] = {n: (f, c) for n, f, c in Image(path).exports()}
    target = images[path].get(name)
    if target is None:
        return True
    return is_code(folder, target[0], images, depth + 1) if target[0] else target[1]


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make-def.py DLL OUTPUT.def")
    dll = sys.argv[1]
    folder = os.path.dirname(dll)
    images = {}
    lines = [f"LIBRARY {os.path.basename(dll)}", "EXPORTS"]
    for name, forward, code in Image(dll).exports():
        if forward:
            code = is_code(folder, forward, images)
        lines.append(f"  {name}" + ("" if code else " DATA"))
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
