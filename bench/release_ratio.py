#!/usr/bin/env python3
"""Scripted key runs of this tree beside an older commit's, by default the first release (the
commit that brought data/changelog): both are built the same way (Release, the editor alone) in a
scratch folder, then each key script is run on both in turns, SDL_VIDEODRIVER=dummy, standard
output to /dev/null. Prints the median seconds of each and the ratio, older / this tree: above 1
means this tree is faster.

usage: bench/release_ratio.py [--against COMMIT] [--keep FOLDER]      RUNS=n (default 7)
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

# Cursor moves and toggles sweeping the canvas, as bench/responsiveness.py types them.
PATTERN = b"M" * 40 + b" " + b"P" * 20 + b" " + b"K" * 40 + b" " + b"H" * 20 + b" "
SCRIPTS = [201_300, 2_013_000]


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
    with open(keys, "rb") as stdin:
        start = time.perf_counter()
        result = subprocess.run([binary], stdin=stdin, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, cwd=folder,
                                env=dict(os.environ, SDL_VIDEODRIVER="dummy"), timeout=120)
        seconds = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"release_ratio.py: {binary} ended with {result.returncode}")
    return seconds


def main():
    arguments = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    arguments.add_argument("--against", help="the older commit (default: the first release)")
    arguments.add_argument("--keep", help="build in this folder and keep it, for another run")
    options = arguments.parse_args()
    runs = int(os.environ.get("RUNS", "7"))
    older = options.against or first_release()
    scratch = options.keep or tempfile.mkdtemp()
    try:
        tree = os.path.join(scratch, "older-source")
        shutil.rmtree(tree, ignore_errors=True)
        os.makedirs(tree)
        archive = subprocess.run(["git", "-C", SOURCE, "archive", older], check=True,
                                 capture_output=True).stdout
        subprocess.run(["tar", "-x", "-C", tree], input=archive, check=True)
        binaries = {
            "older": build(tree, os.path.join(scratch, "older-build")),
            "this tree": build(SOURCE, os.path.join(scratch, "this-build")),
        }
        drive = os.path.join(scratch, "drive")
        os.makedirs(drive, exist_ok=True)
        subject = subprocess.run(["git", "-C", SOURCE, "log", "-1", "--format=%h %s", older],
                                 capture_output=True, text=True).stdout.strip()
        print(f"older: {subject[:90]}")
        print(f"{'keys':>10}  {'older s':>9}  {'this tree s':>11}  {'ratio':>6}")
        for count in SCRIPTS:
            keys = os.path.join(scratch, f"keys-{count}")
            with open(keys, "wb") as f:
                f.write((PATTERN * (count // len(PATTERN) + 1))[:count])
            times = {name: [] for name in binaries}
            for _ in range(runs):  # in turns, so that a change of load hits both
                for name, binary in binaries.items():
                    times[name].append(timed(binary, keys, drive))
            old, new = (statistics.median(times[name]) for name in binaries)
            print(f"{count:>10,}  {old:>9.3f}  {new:>11.3f}  {old / new:>6.2f}")
        print(f"median of {runs} runs each, taken in turns")
    finally:
        if not options.keep:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
