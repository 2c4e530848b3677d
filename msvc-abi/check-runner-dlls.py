#!/usr/bin/env python3
"""The shipped files' imports, checked against the DLLs of the Windows the check runs on.

    check-runner-dlls.py LIST SYSTEM_DIR FILE...

Every (DLL, function) pair that LIST (msvc-abi/imports.txt) names, and every pair that a FILE (the
zip's HighWater.dll and highwater-history.exe) imports by name, must be a name that SYSTEM_DIR's
own copy of that DLL exports: on a Windows runner, C:\\Windows\\System32's msvcp140, vcruntime140,
ucrtbase, kernel32 and shell32, the DLLs a player's game loads the module beside. The export and
import tables are read from the PE files themselves, so no tool of the runner's is needed; the same
command runs against Wine's DLLs on a development machine. Names each pair that is not exported,
and exits 1 if any is not; prints the counts it checked.
"""
import pathlib
import runpy
import struct
import sys


class PeFile:
    """A PE file's sections, enough to read its export and import tables."""

    def __init__(self, path):
        self.path = path
        self.data = pathlib.Path(path).read_bytes()
        if self.data[:2] != b"MZ":
            raise ValueError(f"{path}: no PE file")
        header = struct.unpack_from("<I", self.data, 0x3C)[0]
        if self.data[header:header + 4] != b"PE\0\0":
            raise ValueError(f"{path}: no PE file")
        sections, optional_size = struct.unpack_from("<2xH12xH", self.data, header + 4)
        optional = header + 24
        magic = struct.unpack_from("<H", self.data, optional)[0]
        self.wide = magic == 0x20B
        directories = optional + (112 if self.wide else 96)
        self.directories = [struct.unpack_from("<II", self.data, directories + 8 * i) for i in range(2)]
        self.sections = []
        for i in range(sections):
            at = optional + optional_size + 40 * i
            size, address, raw_size, raw_at = struct.unpack_from("<IIII", self.data, at + 8)
            self.sections.append((address, max(size, raw_size), raw_at))

    def offset(self, rva):
        for address, size, raw_at in self.sections:
            if address <= rva < address + size:
                return raw_at + rva - address
        raise ValueError(f"{self.path}: address {rva:#x} is in no section")

    def text(self, rva):
        at = self.offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("ascii", "replace")

    def exports(self):
        """The names the file exports."""
        rva, size = self.directories[0]
        if not rva:
            return set()
        count, names = struct.unpack_from("<I4xI", self.data, self.offset(rva) + 24)
        table = self.offset(names)
        return {self.text(struct.unpack_from("<I", self.data, table + 4 * i)[0]) for i in range(count)}

    def imports(self):
        """The (dll, function) pairs the file imports by name, the DLL in lower case."""
        rva, size = self.directories[1]
        found = set()
        at = self.offset(rva) if rva else None
        while at is not None:
            lookup, name, thunks = struct.unpack_from("<I8xII", self.data, at)
            if not name:
                break
            dll = self.text(name).lower()
            entry = self.offset(lookup or thunks)
            step, ordinal = (8, 1 << 63) if self.wide else (4, 1 << 31)
            while True:
                value = struct.unpack_from("<Q" if self.wide else "<I", self.data, entry)[0]
                if not value:
                    break
                if not value & ordinal:
                    found.add((dll, self.text(value + 2)))
                entry += step
            at += 20
        return found


def read_list(path):
    """imports.txt as check-imports.py reads it."""
    check_imports = runpy.run_path(str(pathlib.Path(__file__).with_name("check-imports.py")))
    return check_imports["read_list"](path)


def system_dll(system_dir, dll):
    """The system folder's copy of `dll`, whatever the case of its name there."""
    for entry in pathlib.Path(system_dir).iterdir():
        if entry.name.lower() == dll:
            return entry
    return None


def main(arguments):
    if len(arguments) < 3:
        sys.exit(__doc__)
    listed_path, system_dir, files = arguments[0], arguments[1], arguments[2:]
    listed = set().union(*read_list(listed_path).values())
    imported = set()
    for file in files:
        imported |= PeFile(file).imports()
    pairs = listed | imported
    problems = []
    exported = {}
    for dll in sorted({dll for dll, _ in pairs}):
        copy = system_dll(system_dir, dll)
        if copy is None:
            problems.append(f"{dll}: not in {system_dir}")
            continue
        exported[dll] = PeFile(copy).exports()
    for dll, function in sorted(pairs):
        if dll in exported and function not in exported[dll]:
            where = "imported by the shipped files" if (dll, function) in imported else "on the list"
            problems.append(f"{dll} {function}: {where}, but {system_dir}'s {dll} does not export it")
    for problem in problems:
        print(problem)
    print(f"{len(imported)} imports of {len(files)} files and {len(listed)} pairs of {listed_path} "
          f"checked against the exports of {len(exported)} DLLs in {system_dir}: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
