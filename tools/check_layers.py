#!/usr/bin/env python3
"""Holds src/ to its layer table, src/layers.txt.

usage: check_layers.py SOURCE_DIR BUILD_DIR
       check_layers.py --includes SOURCE_DIR

- Every file under src/ is in a folder of the table and is a source (.cpp), a header (.h), an
  included table (.inc), the folder's CMakeLists.txt or its README.md.
- Every #include "<layer>/..." written in src/ names a layer that the file's layer may use: a
  header only what its layer passes on (the headers' uses, and theirs), a source any use. A fault
  names the table's row. This part alone (--includes) runs in the build before a layer is
  compiled, so that an include the table forbids stops the build as that rule and not as a header
  that is not found.
- Every file that the compiler read for an object of src/<layer> (the dependency file it wrote
  beside the object, listed through compile_commands.json; under Ninja, which keeps the
  dependencies in its own log, `ninja -t deps`) is in <layer> or in a layer that <layer> uses,
  directly or through the layers it uses.
- src/README.md lists each layer at its level with the uses of its row.

Prints each fault and exits 1 when there is one.
"""
import json
import os
import pathlib
import re
import shlex
import subprocess
import sys

KINDS = {".h", ".cpp", ".inc"}
FOLDER_FILES = {"CMakeLists.txt", "README.md"}
TOP_FILES = {"layers.txt", "README.md"}


def read_table(path):
    """The rows in order: layer -> (headers' uses, sources' uses), and each layer's row as written."""
    table = {}
    rows = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        fields = line.split()
        lists = [[] if field == "-" else field.split(",") for field in fields[1:3]]
        table[fields[0]] = (lists[0], lists[1])
        rows[fields[0]] = line.rstrip()
    return table, rows


def reach(table):
    """Each layer with every layer it may reach: itself and what its uses reach."""
    reached = {}
    for layer, (public, private) in table.items():
        reached[layer] = {layer}.union(*(reached[use] for use in public + private))
    return reached


def reach_public(table):
    """Each layer with the layers its headers may include: itself and what its headers' uses pass on."""
    reached = {}
    for layer, (public, _) in table.items():
        reached[layer] = {layer}.union(*(reached[use] for use in public))
    return reached


INCLUDE = re.compile(r'^\s*#\s*include\s*"(([^"/]+)/[^"]*)"')


def check_written_includes(src, table, rows):
    faults = []
    reached = reach(table)
    passed = reach_public(table)
    for layer in table:
        folder = src / layer
        if not folder.is_dir():
            continue
        for path in sorted(folder.iterdir()):
            if path.suffix not in KINDS:
                continue
            header = path.suffix == ".h"
            allowed = passed[layer] if header else reached[layer]
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match or match.group(2) not in table or match.group(2) in allowed:
                    continue
                name, used = match.groups()
                if header and used in reached[layer]:
                    rule = f"{layer}'s headers may not use {used}, which only its sources use"
                else:
                    rule = f"{layer} may not use {used}"
                faults.append(f'src/{layer}/{path.name}:{number}: includes "{name}": {rule} '
                              f'(its row of src/layers.txt: "{rows[layer]}")')
    return faults


def levels(table):
    level = {}
    for layer, (public, private) in table.items():
        level[layer] = 1 + max((level[use] for use in public + private), default=-1)
    return level


def readme_line(layer, public, private):
    uses = ", ".join(public)
    if private:
        uses += ("; " if uses else "") + "its sources also " + ", ".join(private)
    return f"- **{layer}** ({'uses ' + uses if uses else 'uses nothing'})"


def check_files(src, table):
    faults = []
    for path in sorted(src.rglob("*")):
        if path.is_dir():
            continue
        parts = path.relative_to(src).parts
        if len(parts) == 1:
            if parts[0] not in TOP_FILES:
                faults.append(f"{path}: src/ holds only the layer folders, {', '.join(sorted(TOP_FILES))}")
            continue
        if parts[0] not in table:
            faults.append(f"{path}: the folder {parts[0]} is not in src/layers.txt")
        elif len(parts) > 2:
            faults.append(f"{path}: a layer has no subfolders")
        elif path.suffix not in KINDS and path.name not in FOLDER_FILES:
            faults.append(f"{path}: a layer holds .cpp, .h and .inc files, CMakeLists.txt and README.md")
    return faults


def dependencies(depfile):
    text = depfile.read_text(encoding="utf-8").replace("\\\n", " ")
    names = []
    for rule in text.splitlines():
        if ":" not in rule:
            continue
        _, _, after = rule.partition(": ")
        names += [name.replace("\\ ", " ") for name in re.split(r"(?<!\\)\s+", after.strip()) if name]
    return names


def ninja_dependencies(build):
    """Under Ninja: each object's dependencies from its log (`ninja -t deps`), by the object's path.
    None where the build is not Ninja's."""
    if not (build / "build.ninja").exists():
        return None
    ninja = "ninja"
    cache = build / "CMakeCache.txt"
    if cache.exists():
        found = re.search(r"^CMAKE_MAKE_PROGRAM:\w+=(.+)$", cache.read_text(encoding="utf-8"), re.MULTILINE)
        if found:
            ninja = found.group(1)
    listing = subprocess.run([ninja, "-C", str(build), "-t", "deps"], check=True, capture_output=True,
                             text=True, timeout=60).stdout
    found = {}
    names = None
    for line in listing.splitlines():
        if line and not line[0].isspace():
            target = line.split(": #deps")[0]
            names = found.setdefault(pathlib.Path(os.path.normpath(build / target)), [])
        elif line.strip() and names is not None:
            names.append(line.strip())
    return found


def check_includes(src, build, table):
    faults = []
    reached = reach(table)
    commands = json.loads((build / "compile_commands.json").read_text(encoding="utf-8"))
    built_src = build / "src"
    from_ninja = ninja_dependencies(build)
    for command in commands:
        directory = pathlib.Path(command["directory"])
        arguments = command.get("arguments") or shlex.split(command["command"])
        output = pathlib.Path(os.path.normpath(directory / arguments[arguments.index("-o") + 1]))
        try:
            layer = output.relative_to(built_src).parts[0]
        except ValueError:
            continue  # a test, fuzzer or benchmark
        if layer not in table:
            faults.append(f"{command['file']}: built in the folder {layer}, which is not in src/layers.txt")
            continue
        depfile = output.with_name(output.name + ".d")
        if depfile.exists():
            names = dependencies(depfile)
        elif from_ninja is not None and output in from_ninja:
            names = from_ninja[output]
        else:
            where = "in Ninja's log" if from_ninja is not None else str(depfile)
            faults.append(f"{command['file']}: no dependencies of {output} {where}; build first")
            continue
        for name in names[1:]:
            path = pathlib.Path(os.path.realpath(directory / name))
            try:
                parts = path.relative_to(src).parts
            except ValueError:
                continue  # the standard library, SDL, libpng, a generated table
            used = parts[0] if len(parts) > 1 else ""
            if path.suffix not in KINDS:
                faults.append(f"{command['file']}: includes {path}, which is no .h or .inc file")
            elif used not in reached[layer]:
                faults.append(f"{command['file']}: includes {path}: {layer} may not use {used or 'src/'}")
    return faults


def check_readme(src, table):
    readme = (src / "README.md").read_text(encoding="utf-8")
    faults = []
    level = levels(table)
    current = None
    listed = {}
    for line in readme.splitlines():
        heading = re.match(r"^## Level (\d+)", line)
        if heading:
            current = int(heading.group(1))
        item = re.match(r"^- \*\*(\w+)\*\*", line)
        if item:
            listed[item.group(1)] = (current, line)
    for layer, (public, private) in table.items():
        expected = readme_line(layer, public, private)
        if layer not in listed:
            faults.append(f"src/README.md: no line for {layer}; it is at level {level[layer]}: {expected}")
            continue
        at, line = listed[layer]
        if at != level[layer]:
            faults.append(f"src/README.md: {layer} is at level {level[layer]}, not {at}")
        if not line.startswith(expected):
            faults.append(f"src/README.md: the line of {layer} begins {expected!r}")
    for layer in listed:
        if layer not in table:
            faults.append(f"src/README.md: {layer} is not in src/layers.txt")
    return faults


def main(arguments):
    if len(arguments) == 2 and arguments[0] == "--includes":
        src = pathlib.Path(arguments[1]).resolve() / "src"
        table, rows = read_table(src / "layers.txt")
        faults = check_written_includes(src, table, rows)
    elif len(arguments) == 2:
        src = pathlib.Path(arguments[0]).resolve() / "src"
        table, rows = read_table(src / "layers.txt")
        faults = check_files(src, table)
        faults += check_written_includes(src, table, rows)
        faults += check_includes(src, pathlib.Path(arguments[1]).resolve(), table)
        faults += check_readme(src, table)
    else:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
