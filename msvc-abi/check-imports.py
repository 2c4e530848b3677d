#!/usr/bin/env python3
"""The imports of the shipped Windows files, held to msvc-abi/imports.txt.

    check-imports.py LIST OBJDUMP STL_DIR IMPORT_LIB_DIR NM FILE...

Each FILE's imports (read with OBJDUMP -p) must be exactly the (DLL, function) pairs that LIST
names under the file's name: a new import is a reviewed change to LIST. Every name on LIST must
then be one that Microsoft's run time exports, which Wine's DLLs (from which the build's import
libraries are made) cannot tell:
  - msvcp140.dll: a function that Microsoft's C++ library (STL_DIR, its own sources) declares
    exported, with one of its _CRTIMP2 macros;
  - vcruntime140.dll, ucrtbase.dll, kernel32.dll, shell32.dll: a name in mingw-w64's import
    library of that DLL (IMPORT_LIB_DIR, read with NM), which mingw-w64 makes from the exports of
    Microsoft's own DLLs (vcruntime140_app is the same library built for Store apps).
Prints what differs or is not exported, and exits 1 if anything does.
"""
import pathlib
import re
import subprocess
import sys

# The mingw-w64 import library that lists each DLL's exports.
IMPORT_LIBRARIES = {
    "vcruntime140.dll": "libvcruntime140_app.a",
    "ucrtbase.dll": "libucrtbase.a",
    "kernel32.dll": "libkernel32.a",
    "shell32.dll": "libshell32.a",
}


def read_list(path):
    """{file name: set of (dll, function)} from LIST: '# FILE' starts a file's section."""
    sections = {}
    current = None
    for number, line in enumerate(pathlib.Path(path).read_text().splitlines(), 1):
        line = line.strip()
        if line.startswith("# ") and line[2:].strip().lower().endswith((".dll", ".exe")):
            current = sections.setdefault(line[2:].strip(), set())
        elif line and not line.startswith("#"):
            if current is None or len(line.split()) != 2:
                sys.exit(f"{path}:{number}: expected '# FILE' or 'DLL FUNCTION'")
            dll, function = line.split()
            current.add((dll.lower(), function))
    return sections


def imports_of(objdump, path):
    """The set of (dll, function) that the PE file at `path` imports by name."""
    out = subprocess.run([objdump, "-p", path], check=True, capture_output=True, text=True).stdout
    found = set()
    dll = None
    for line in out.splitlines():
        named = re.match(r"\s*DLL Name: (\S+)", line)
        if named:
            dll = named.group(1).lower()
            continue
        entry = re.match(r"\s+\d+\s+(\S+)$", line)
        if dll and entry:
            found.add((dll, entry.group(1)))
        elif not line.strip():
            continue
        elif not line.startswith(" "):
            dll = None
    return found


# The macros with which Microsoft's C++ library marks what msvcp140.dll exports.
EXPORT_MACRO = r"(?:_CRTIMP2\w*|_CRTDATA2\w*|_MRTIMP2\w*)"


def stl_exported(stl_dir):
    """The classes, and the functions and data, that Microsoft's C++ library declares exported."""
    classes, names = set(), set()
    for folder in ("inc", "src"):
        for source in pathlib.Path(stl_dir, "stl", folder).rglob("*"):
            if not source.is_file():
                continue
            text = source.read_text(errors="replace")
            classes.update(re.findall(r"\b(?:class|struct)\s+" + EXPORT_MACRO + r"\s+(\w+)", text))
            names.update(re.findall(r"\b" + EXPORT_MACRO + r"\b[^;{}()]*?\b(\w+)\s*\(", text))
            names.update(re.findall(r"\b" + EXPORT_MACRO + r"\s+[\w:<>*&\s]+?\b(\w+)\s*;", text))
    return classes, names


def scope_and_name(decorated):
    """The innermost scope and the name of a function or datum as Microsoft's C++ decorates them:
    ('_Lockit', None) of '??0_Lockit@std@@QEAA@H@Z' (a constructor), ('std', 'cerr') of
    '?cerr@std@@3V?$basic_ostream@DU?$char_traits@D@std@@@1@A'; (None, name) of an undecorated one."""
    if not decorated.startswith("?"):
        return None, decorated
    rest = decorated[1:]
    name = None
    if rest.startswith("?_"):  # a special member of three characters
        rest = rest[3:]
    elif rest.startswith("?"):  # a constructor, a destructor or an operator
        rest = rest[2:]
    else:
        name, _, rest = rest.partition("@")
    scope = rest[2:] if rest.startswith("?$") else rest
    return scope.split("@")[0], name


def exported_by_stl(function, classes, names):
    scope, name = scope_and_name(function)
    return name in names or (scope not in (None, "std") and scope in classes)


def library_exports(nm, library):
    out = subprocess.run([nm, library], check=True, capture_output=True, text=True).stdout
    return {match.group(1) for match in re.finditer(r"\b__imp_(\S+)", out)}


def main():
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    listed_path, objdump, stl_dir, lib_dir, nm = sys.argv[1:6]
    listed = read_list(listed_path)
    problems = []
    for path in sys.argv[6:]:
        name = pathlib.Path(path).name
        if name not in listed:
            problems.append(f"{name}: not in {listed_path}")
            continue
        built = imports_of(objdump, path)
        for dll, function in sorted(built - listed[name]):
            problems.append(f"{name} imports {dll} {function}, which {listed_path} does not name")
        for dll, function in sorted(listed[name] - built):
            problems.append(f"{name} no longer imports {dll} {function}: take it off {listed_path}")
    classes, names = stl_exported(stl_dir)
    exports = {}
    for dll, function in sorted(set().union(*listed.values())):
        if dll == "msvcp140.dll":
            if not exported_by_stl(function, classes, names):
                problems.append(f"{dll} {function}: Microsoft's C++ library declares no such export")
        elif dll in IMPORT_LIBRARIES:
            if dll not in exports:
                exports[dll] = library_exports(nm, pathlib.Path(lib_dir, IMPORT_LIBRARIES[dll]))
            if function not in exports[dll]:
                problems.append(f"{dll} {function}: not among the exports of Microsoft's {dll}")
        else:
            problems.append(f"{dll} {function}: no list of {dll}'s exports to check it against")
    for problem in problems:
        print(problem, file=sys.stderr)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
