#!/usr/bin/env python3
"""Checks that each folder of src/ includes only the layers it may use.

Every `#include "layer/..."` in a file under src/<folder>/ must name the folder itself or one of
the layers that the table allows it. Prints each include that breaks the rule and exits 1.
"""
import pathlib
import re
import sys

# Each layer and the layers below it that it may include; one row a layer, lowest first.
ALLOWED = {
    "core": set(),
    "pc": set(),
    "host": {"core", "pc"},
    "layout": {"pc", "host"},
    "screen": {"core", "pc", "host"},
    "files": {"core", "host"},
    "picture": {"core", "host", "layout", "screen", "files"},
    "editor": {"core", "pc", "host", "layout", "screen", "files", "picture"},
    "posix": {"core", "pc", "host"},
    "linux": {"core", "pc", "host", "layout", "posix", "screen", "files", "picture", "editor"},
    "web": {"core", "pc", "host", "layout", "posix", "screen", "files", "picture", "editor"},
    "convert": {"picture", "files"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^/"]+)/[^"]+"', re.MULTILINE)


def main(source_root: str) -> int:
    root = pathlib.Path(source_root)
    broken = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in {".h", ".cpp", ".inc"}:
            continue
        layer = path.relative_to(root).parts[0]
        if layer not in ALLOWED:
            broken.append(f"{path}: the folder {layer} is not in the layer table")
            continue
        for line_number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if match is None:
                continue
            used = match.group(1)
            if used != layer and used not in ALLOWED[layer]:
                broken.append(f"{path}:{line_number}: {layer} may not include {used}")
    for message in broken:
        print(message)
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
