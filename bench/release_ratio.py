#!/usr/bin/env python3
"""Scripted key runs of this tree beside an older commit's, by default the first release (the
commit that brought data/changelog): both are built the same way (Release, the editor alone) in a
scratch folder, then each key script of the table is run on both in turns, SDL_VIDEODRIVER=dummy,
standard output to /dev/null, each run in a fresh copy of the same folder. Prints, per script,
the median seconds of each, the median of the pairs' ratios (this tree / older: at most 1 means
this tree is as fast or faster) and this tree's median processor time.

A run is timed from just before its start to the end of a blocking wait4() for it, which also
gives its processor time; nothing polls.

usage: bench/release_ratio.py [--against COMMIT] [--this COMMIT] [--keep FOLDER] [--only NAME]
       RUNS=n (default 7)
--this measures a commit in place of the working tree (for a figure from before a change).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench_build import SOURCE

ESC = b"\x1b"
# Cursor moves and toggles sweeping the canvas, as bench/responsiveness.py types them.
SWEEP = b"M" * 40 + b" " + b"P" * 20 + b" " + b"K" * 40 + b" " + b"H" * 20 + b" "
# Pen strokes: the pen on, a line drawn, the pen off (one change a stroke).
STROKES = b"\r" + b"M" * 30 + b"\r" + b"P" + b"\r" + b"K" * 30 + b"\r" + b"P"
# Every key a change: Space after Space, a step right now and then.
CHANGES = b" " * 9 + b"M"
# A block of the mix: moves, toggles, a pen stroke, a fill and N.
MIX = SWEEP + STROKES + b"F" + ESC + b"N" + b"MP" * 10 + b" "
SAVE = ESC + b"SBENCH\r"
LOAD = ESC + b"LBENCH\r"


def repeated(block, count, every=None, extra=b"", first=b""):
    """`block` repeated to about `count` keys, with `extra` after every `every`-th block."""
    keys = bytearray(first)
    blocks = 0
    while len(keys) < count:
        keys += block
        blocks += 1
        if every and blocks % every == 0:
            keys += extra
    return bytes(keys)


SCRIPTS = [
    ("moves and toggles", lambda: repeated(SWEEP, 2_000_000)),
    ("pen strokes", lambda: repeated(STROKES, 2_000_000)),
    ("every key a change", lambda: repeated(CHANGES, 2_000_000)),
    ("fills and N", lambda: repeated(b"F" + ESC + b"N" + b"M" * 8 + b" F" + ESC + b"N", 200_000)),
    ("mix, a save every tenth block", lambda: repeated(MIX, 2_000_000, 10, SAVE)),
    ("one save, then the sweep", lambda: repeated(SWEEP, 2_000_000, first=b" " + SAVE)),
    ("mix, a load every tenth block", lambda: repeated(MIX, 2_000_000, 10, LOAD, first=SAVE)),
]


def first_release():
    return subprocess.run(
        ["git", "-C", SOURCE, "log", "--diff-filter=A", "--format=%H", "--", "data/changelog"],
        check=True, capture_output=True, text=True).stdout.split()[-1]


def build(source, folder):
    jobs = str(min(os.cpu_count() or 2, 6))
    quiet = {"stdout": subprocess.DEVNULL, "check": True}
    subprocess.run(["cmake", "-S", source, "-B", folder, "-DCMAKE_BUILD_TYPE=Release",
                    "-DBUILD_TESTING=OFF"], **quiet)
    subprocess.run(["cmake", "--build", folder, "-j", jobs, "--target", "nubrix"], **quiet)
    return os.path.join(folder, "nubrix")


def timed(binary, keys, folder):
    """Wall seconds and processor seconds of one run."""
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", HOME=folder, XDG_STATE_HOME=folder)
    with open(keys, "rb") as stdin:
        start = time.perf_counter()
        process = subprocess.Popen([binary], stdin=stdin, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, cwd=folder, env=env)
        _, status, usage = os.wait4(process.pid, 0)
        seconds = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"release_ratio.py: {binary} ended with {process.returncode}")
    return seconds, usage.ru_utime + usage.ru_stime


def extracted(commit, folder):
    """The commit's files in the folder, from git archive."""
    fresh(folder)
    archive = subprocess.run(["git", "-C", SOURCE, "archive", commit], check=True,
                             capture_output=True).stdout
    subprocess.run(["tar", "-x", "-C", folder], input=archive, check=True)
    return folder


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def main():
    arguments = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    arguments.add_argument("--against", help="the older commit (default: the first release)")
    arguments.add_argument("--this", help="a commit in place of the working tree")
    arguments.add_argument("--keep", help="build in this folder and keep it, for another run")
    arguments.add_argument("--only", help="only the scripts whose name holds this text")
    options = arguments.parse_args()
    runs = int(os.environ.get("RUNS", "7"))
    older = options.against or first_release()
    scratch = options.keep or tempfile.mkdtemp()
    try:
        binaries = {
            "older": build(extracted(older, os.path.join(scratch, "older-source")),
                           os.path.join(scratch, "older-build")),
            "this tree": build(extracted(options.this, os.path.join(scratch, "this-source"))
                               if options.this else SOURCE, os.path.join(scratch, "this-build")),
        }
        subject = subprocess.run(["git", "-C", SOURCE, "log", "-1", "--format=%h %s", older],
                                 capture_output=True, text=True).stdout.strip()
        print(f"older: {subject[:90]}")
        print(f"{'script':<32} {'keys':>10}  {'older s':>8}  {'this s':>8}  {'ratio':>6}  "
              f"{'this CPU s':>10}")
        for name, make in SCRIPTS:
            if options.only and options.only not in name:
                continue
            keys = os.path.join(scratch, "keys")
            script = make()
            with open(keys, "wb") as f:
                f.write(script)
            times = {label: [] for label in binaries}
            cpu = []
            ratios = []
            for _ in range(runs):  # in turns, so that a change of load hits both
                pair = {}
                for label, binary in binaries.items():
                    seconds, processor = timed(binary, keys, fresh(os.path.join(scratch, "drive")))
                    times[label].append(seconds)
                    pair[label] = seconds
                    if label == "this tree":
                        cpu.append(processor)
                ratios.append(pair["this tree"] / pair["older"])
            old, new = (statistics.median(times[label]) for label in binaries)
            print(f"{name:<32} {len(script):>10,}  {old:>8.3f}  {new:>8.3f}  "
                  f"{statistics.median(ratios):>6.2f}  {statistics.median(cpu):>10.3f}")
        print(f"median of {runs} runs each, taken in turns; ratio: the median of the pairs' "
              "this tree / older")
    finally:
        if not options.keep:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
