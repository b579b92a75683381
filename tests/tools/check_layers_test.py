#!/usr/bin/env python3
"""tools/check_layers.py on small trees of its own: the includes the table forbids, as written and as
the compiler read them, from Make's dependency files and from Ninja's log."""
import json
import pathlib
import subprocess
import sys
import tempfile
import textwrap
import unittest

CHECK = pathlib.Path(__file__).resolve().parents[2] / "tools" / "check_layers.py"

TABLE = """\
# folder  headers use  sources use
base      -            -
middle    base         -
top       middle       base
"""
README = """\
## Level 0

- **base** (uses nothing)

## Level 1

- **middle** (uses base)

## Level 2

- **top** (uses middle; its sources also base)
"""


class Tree:
    """A source tree with the three layers above and a build folder beside it."""

    def __init__(self, folder):
        self.root = pathlib.Path(folder)
        self.src = self.root / "src"
        self.build = self.root / "build"
        self.write("src/layers.txt", TABLE)
        self.write("src/README.md", README)
        for layer in ("base", "middle", "top"):
            self.write(f"src/{layer}/{layer}.h", "#pragma once\n")
        self.build.mkdir()

    def write(self, name, text):
        path = self.root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")
        return path

    def check(self, *arguments):
        run = subprocess.run([sys.executable, str(CHECK), *arguments], capture_output=True, text=True,
                             timeout=60, check=False)
        return run.returncode, run.stdout

    def compiled(self, layer, source):
        """compile_commands.json names one object of `layer` built from `source`; returns the
        object's path, relative to the build folder."""
        output = f"src/{layer}/CMakeFiles/x.dir/{source}.o"
        commands = [{"directory": str(self.build), "file": str(self.src / layer / source),
                     "command": f"c++ -o {output} -c {self.src / layer / source}"}]
        (self.build / "compile_commands.json").write_text(json.dumps(commands), encoding="utf-8")
        return output


class WrittenIncludes(unittest.TestCase):
    def test_each_forbidden_include_names_the_rule_and_the_row(self):
        cases = [
            # (file, its text, the fault, or None where the include is allowed)
            ("src/middle/m.cpp", '#include "base/base.h"\n', None),
            ("src/top/t.cpp", '#include "base/base.h"\n', None),
            ("src/top/t.h", '#include "middle/middle.h"\n', None),
            ("src/top/t.h", '#include "base/base.h"\n', None),  # middle passes base on
            ("src/middle/m.cpp", '#include <vector>\n#include "top/top.h"\n',
             'src/middle/m.cpp:2: includes "top/top.h": middle may not use top '
             '(its row of src/layers.txt: "middle    base         -")'),
            ("src/base/b.h", '  #  include "middle/middle.h"\n',
             'src/base/b.h:1: includes "middle/middle.h": base may not use middle '
             '(its row of src/layers.txt: "base      -            -")'),
        ]
        for name, text, fault in cases:
            with self.subTest(name=name, text=text), tempfile.TemporaryDirectory() as folder:
                tree = Tree(folder)
                tree.write(name, text)
                code, output = tree.check("--includes", str(tree.root))
                self.assertEqual(output.strip(), fault or "")
                self.assertEqual(code, 1 if fault else 0)

    def test_a_header_may_not_include_a_use_of_its_sources_alone(self):
        with tempfile.TemporaryDirectory() as folder:
            tree = Tree(folder)
            tree.write("src/top/t.cpp", '#include "base/base.h"\n')
            tree.write("src/top/t.h", '#include "base/base.h"\n')
            tree.write("src/layers.txt", TABLE.replace("middle    base ", "middle    -    "))
            code, output = tree.check("--includes", str(tree.root))
            self.assertEqual(code, 1)
            self.assertIn('src/top/t.h:1: includes "base/base.h": top\'s headers may not use base, '
                          'which only its sources use', output)
            self.assertNotIn("t.cpp", output)


class ReadIncludes(unittest.TestCase):
    def test_make_dependency_files(self):
        with tempfile.TemporaryDirectory() as folder:
            tree = Tree(folder)
            source = tree.write("src/middle/m.cpp", "")
            output = tree.compiled("middle", "m.cpp")
            depfile = tree.build / (output + ".d")
            depfile.parent.mkdir(parents=True)
            depfile.write_text(f"{output}: {source} \\\n  {tree.src}/top/top.h /usr/include/stdio.h\n",
                               encoding="utf-8")
            code, out = tree.check(str(tree.root), str(tree.build))
            self.assertEqual(code, 1)
            self.assertIn(f"includes {tree.src}/top/top.h: middle may not use top", out)
            depfile.write_text(f"{output}: {source} {tree.src}/base/base.h\n", encoding="utf-8")
            self.assertEqual(tree.check(str(tree.root), str(tree.build)), (0, ""))

    def test_ninja_log_when_there_is_no_dependency_file(self):
        with tempfile.TemporaryDirectory() as folder:
            tree = Tree(folder)
            source = tree.write("src/middle/m.cpp", "")
            output = tree.compiled("middle", "m.cpp")
            (tree.build / "build.ninja").write_text("", encoding="utf-8")
            # A ninja that prints the log `ninja -t deps` would, read from a file beside it.
            log = tree.build / "deps.txt"
            ninja = tree.write("bin/ninja", f'#!/bin/sh\n[ "$3 $4" = "-t deps" ] && exec cat {log}\nexit 1\n')
            ninja.chmod(0o755)
            (tree.build / "CMakeCache.txt").write_text(f"CMAKE_MAKE_PROGRAM:FILEPATH={ninja}\n", encoding="utf-8")
            listing = textwrap.dedent(f"""\
                {output}: #deps 3, deps mtime 1 (VALID)
                    {source}
                    {tree.src}/base/base.h
                    {{read}}

                """)
            log.write_text(listing.format(read=f"{tree.src}/top/top.h"), encoding="utf-8")
            code, out = tree.check(str(tree.root), str(tree.build))
            self.assertEqual(code, 1)
            self.assertIn(f"includes {tree.src}/top/top.h: middle may not use top", out)
            log.write_text(listing.format(read="/usr/include/stdio.h"), encoding="utf-8")
            self.assertEqual(tree.check(str(tree.root), str(tree.build)), (0, ""))
            log.write_text("", encoding="utf-8")
            code, out = tree.check(str(tree.root), str(tree.build))
            self.assertEqual(code, 1)
            self.assertIn("in Ninja's log; build first", out)


if __name__ == "__main__":
    unittest.main()
