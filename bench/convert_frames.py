#!/usr/bin/env python3
"""--frames of N pictures (default 10,000: one 768-byte picture listed N times through
--files-from) for several targets: the best wall time and the largest peak resident memory
(ru_maxrss) of RUNS runs each (default 3), and the size of what was written.

Usage: bench/convert_frames.py [N] [CONVERTER...]; the converter defaults to
build-bench/nubrix-convert, else build/nubrix-convert (NUBRIX_CONVERT overrides). Given two, as
an older build and a newer one, each row shows both."""
import os
import random
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CASES = [
    ["--target", "c"],
    ["--target", "c", "--compress", "rle"],
    ["--target", "ssd1306"],
    ["--target", "micropython", "--compress", "rle"],
    ["--target", "rust", "--compress", "rle-columns"],
    ["--target", "ca65"],
    ["--target", "nasm", "--compress", "rle"],
]


def default_converter():
    if os.environ.get("NUBRIX_CONVERT"):
        return os.environ["NUBRIX_CONVERT"]
    for build in ("build-bench", "build"):
        path = os.path.join(HERE, build, "nubrix-convert")
        if os.access(path, os.X_OK):
            return path
    sys.exit("convert_frames.py: no build-bench/nubrix-convert or build/nubrix-convert")


def run(converter, folder, case):
    """Seconds, peak KiB and bytes written of one run."""
    out = os.path.join(folder, "out")
    shutil.rmtree(out, ignore_errors=True)
    os.mkdir(out)
    command = [converter, "-j", "1", "--frames", *case, "--files-from", "list", "--output-dir", "out"]
    start = time.monotonic()
    child = os.fork()
    if child == 0:
        try:
            os.chdir(folder)
            os.dup2(os.open(os.devnull, os.O_WRONLY), 2)
            os.execv(converter, command)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(child, 0)
    seconds = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("convert_frames.py: " + " ".join(command) + " failed")
    written = sum(os.path.getsize(os.path.join(out, name)) for name in os.listdir(out))
    return seconds, usage.ru_maxrss, written


def main():
    arguments = sys.argv[1:]
    count = int(arguments.pop(0)) if arguments and arguments[0].isdigit() else 10000
    converters = [os.path.abspath(c) for c in arguments or [default_converter()]]
    runs = int(os.environ.get("RUNS", "3"))
    folder = tempfile.mkdtemp(prefix="convert-frames.")
    try:
        random.seed(1)
        with open(os.path.join(folder, "walk.BIN"), "wb") as picture:
            picture.write(bytes(random.getrandbits(8) for _ in range(768)))
        with open(os.path.join(folder, "list"), "w", encoding="ascii") as names:
            names.write("walk.BIN\n" * count)
        print(f"--frames of {count} pictures, best time and largest peak of {runs} runs")
        for case in CASES:
            cells = []
            for converter in converters:
                results = [run(converter, folder, case) for _ in range(runs)]
                seconds = min(r[0] for r in results)
                peak = max(r[1] for r in results) / 1024
                cells.append(f"{seconds:.2f} s {peak:.1f} MiB")
            written = results[0][2] / 1e6
            print(f"{' '.join(case):40} {written:6.1f} MB  " + "  |  ".join(cells))
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
