#!/usr/bin/python3
"""nubrix-convert's threads: PNG to the .BIN + .INC pair on N mixed 96 x 64 files (default
10,000; a fifth each of 1-bit and 8-bit grey, RGB, RGBA and palette, written by Pillow), given
through --files-from, at each -j of a table, on tmpfs (/dev/shm) and on the disk ($TMPDIR or
/tmp). Each run is timed around a blocking wait4(), which also gives its processor time; the
figures are medians of RUNS runs (default 5), the -j values taken in turns. Prints per -j the
wall time, the speed against -j 1 and the processor time against -j 1's.

usage: bench/convert_jobs.py [N] [--jobs 1,2,4,...]     NUBRIX_CONVERT: the program (default
build-bench/nubrix-convert, else build/nubrix-convert)
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench_build import found


def pictures(folder, count):
    from PIL import Image
    random.seed(1)
    names = []
    for i in range(count):
        picture = Image.frombytes("1", (96, 64), bytes(random.getrandbits(8) for _ in range(768)))
        image = [picture, picture.convert("L"), picture.convert("RGB"), picture.convert("RGBA"),
                 picture.convert("P")][i % 5]
        name = "P%06d.png" % i
        image.save(os.path.join(folder, name))
        names.append(name)
    with open(os.path.join(folder, "list"), "wb") as f:
        f.write(b"".join(name.encode() + b"\0" for name in names))


def timed(command, folder):
    out = os.path.join(folder, "out")
    shutil.rmtree(out, ignore_errors=True)
    os.mkdir(out)
    start = time.perf_counter()
    process = subprocess.Popen(command, cwd=folder, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"convert_jobs.py: {' '.join(command)} ended with {process.returncode}")
    return seconds, usage.ru_utime + usage.ru_stime


def main():
    arguments = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    arguments.add_argument("count", type=int, nargs="?", default=10_000)
    arguments.add_argument("--jobs", default="1,2,3,4,6,8,10,12,15")
    options = arguments.parse_args()
    convert = found("nubrix-convert", "NUBRIX_CONVERT", ["build-bench", "build"])
    runs = int(os.environ.get("RUNS", "5"))
    jobs = [int(j) for j in options.jobs.split(",")]
    roots = {"tmpfs": tempfile.mkdtemp(dir="/dev/shm"),
             "disk": tempfile.mkdtemp(dir=os.environ.get("TMPDIR", "/tmp"))}
    try:
        pictures(roots["disk"], options.count)
        for name in os.listdir(roots["disk"]):
            shutil.copy(os.path.join(roots["disk"], name), roots["tmpfs"])
        print(f"{convert}, {options.count:,} files, median of {runs} runs")
        for place, folder in roots.items():
            figures = {j: [] for j in jobs}
            for _ in range(runs):
                for j in jobs:
                    figures[j].append(timed([convert, "--to", "bin", "--output-dir", "out", "-j",
                                             str(j), "-0", "--files-from", "list"], folder))
            wall1 = statistics.median(w for w, _ in figures[jobs[0]])
            cpu1 = statistics.median(c for _, c in figures[jobs[0]])
            print(f"{place}: {'-j':>4} {'wall s':>8} {'speed':>6} {'CPU s':>7} {'CPU x':>6}")
            for j in jobs:
                wall = statistics.median(w for w, _ in figures[j])
                cpu = statistics.median(c for _, c in figures[j])
                print(f"{'':>6}{j:>4} {wall:>8.3f} {wall1 / wall:>6.2f} {cpu:>7.3f} {cpu / cpu1:>6.2f}")
    finally:
        for folder in roots.values():
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
