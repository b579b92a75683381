#!/usr/bin/python3
"""nubrix-convert's threads: PNG to the .BIN + .INC pair on N mixed 96 x 64 files (default
10,000; a fifth each of 1-bit and 8-bit grey, RGB, RGBA and palette, written by Pillow), given
through --files-from, at each -j of a table, on tmpfs (/dev/shm) and on the disk ($TMPDIR or
/tmp), beside bench/floors/floor_threads (the same decode and the same placements, each thread
placing its own outputs) on as many threads. Each run is timed around a blocking wait4(), which
also gives its processor time (user + system); the figures are medians of RUNS runs (default 5),
the programs and the -j values taken in turns, so that the load of other work on the machine
falls on all of them alike. Prints per program and -j the wall time, the speed against its -j 1
and the processor time against its -j 1's, and the load average while it ran.

usage: bench/convert_jobs.py [N] [--jobs 1,2,4,...] [--places tmpfs,disk] [--default]
    NUBRIX_CONVERT: the program (default build-bench/nubrix-convert, else build/nubrix-convert);
    NUBRIX_CONVERT_BEFORE: another build of it to measure beside it (an earlier commit's);
    FLOOR_THREADS: the floor (default build-bench/floor_threads). --default adds the converter
    without -j.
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
    return seconds, usage.ru_utime + usage.ru_stime, os.getloadavg()[0]


def main():
    arguments = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    arguments.add_argument("count", type=int, nargs="?", default=10_000)
    arguments.add_argument("--jobs", default="1,2,3,4,6,8,10,12,15")
    arguments.add_argument("--places", default="tmpfs,disk")
    arguments.add_argument("--default", action="store_true")
    options = arguments.parse_args()
    programs = {"nubrix-convert": found("nubrix-convert", "NUBRIX_CONVERT", ["build-bench", "build"])}
    if os.environ.get("NUBRIX_CONVERT_BEFORE"):
        programs["before"] = found("nubrix-convert", "NUBRIX_CONVERT_BEFORE", [])
    programs["floor_threads"] = found("floor_threads", "FLOOR_THREADS", ["build-bench"])
    runs = int(os.environ.get("RUNS", "5"))
    jobs = [int(j) for j in options.jobs.split(",")]
    places = options.places.split(",")
    roots = {"tmpfs": "/dev/shm", "disk": os.environ.get("TMPDIR", "/tmp")}
    roots = {place: tempfile.mkdtemp(dir=roots[place]) for place in places}

    def command(program, j):
        if program == "floor_threads":
            return [programs[program], str(j), "out", "list"]
        given = [] if j == 0 else ["-j", str(j)]
        return [programs[program], "--to", "bin", "--output-dir", "out", *given, "-0", "--files-from",
                "list"]

    try:
        first = roots[places[0]]
        pictures(first, options.count)
        for folder in list(roots.values())[1:]:
            for name in os.listdir(first):
                shutil.copy(os.path.join(first, name), folder)
        print(f"{options.count:,} files, median of {runs} runs; {', '.join(programs.values())}")
        for place, folder in roots.items():
            cases = [(p, j) for j in jobs for p in programs]
            if options.default:
                cases += [(p, 0) for p in programs if p != "floor_threads"]
            figures = {case: [] for case in cases}
            for run in range(runs):
                # Each run in another order, so that no case always follows the same one.
                order = cases[run % len(cases):] + cases[:run % len(cases)]
                if run % 2:
                    order.reverse()
                for case in order:
                    figures[case].append(timed(command(*case), folder))
            print(f"{place}: {'program':<15} {'-j':>4} {'wall s':>8} {'speed':>6} {'CPU s':>7} "
                  f"{'CPU x':>6} {'load':>5}")
            for program in programs:
                ones = figures[(program, jobs[0])]
                wall1 = statistics.median(w for w, _, _ in ones)
                cpu1 = statistics.median(c for _, c, _ in ones)
                for j in jobs + ([0] if options.default and program != "floor_threads" else []):
                    wall = statistics.median(w for w, _, _ in figures[(program, j)])
                    cpu = statistics.median(c for _, c, _ in figures[(program, j)])
                    load = statistics.median(a for _, _, a in figures[(program, j)])
                    print(f"{'':>6} {program:<15} {j if j else 'none':>4} {wall:>8.3f} {wall1 / wall:>6.2f} "
                          f"{cpu:>7.3f} {cpu / cpu1:>6.2f} {load:>5.1f}")
    finally:
        for folder in roots.values():
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
