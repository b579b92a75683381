#!/usr/bin/env python3
"""An animation in a real window under Xvfb, measured from outside, printed as one table:
  - the preview at 30 frames a second: the frames presented in 3 s, and those dropped (a gap of
    more than one and a half frame times between two presents);
  - a frame switch: Page Down typed (xdotool) to the present of the next frame, the upper bound
    of the editor's switch (the save of a changed frame is not in it: the frames are unchanged).

usage: bench/frames_window.py            SWITCHES=n sets the switches timed (default 20)
The editor is $NUBRIX_BINARY, else build-bench/nubrix, else build/nubrix; the frame log is the
preload library of bench/frame_log.cpp (build-bench/libnubrix_frame_log.so). Needs Xvfb, xdotool.
"""
import atexit
import os
import pty
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from bench_build import editor_binary, frame_log_library

binary = editor_binary()
shim = frame_log_library()
switches = int(os.environ.get("SWITCHES", "20"))
folder = tempfile.mkdtemp()
atexit.register(shutil.rmtree, folder, True)
frame_log = os.path.join(folder, "frames.log")
work = os.path.join(folder, "drive")
os.mkdir(work)
for k in range(1, 13):
    bits = bytearray(768)
    for row in range(64):
        bits[row * 12 + k % 12] = 0xFF
    with open(os.path.join(work, f"WALK{k:02}.BIN"), "wb") as out:
        out.write(bits)


def start_xvfb():
    if shutil.which("Xvfb") is None or shutil.which("xdotool") is None:
        return None, None
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1400x900x24", "-nolisten", "tcp"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        server.kill()
        return None, None
    return server, ":" + number


def presents():
    if not os.path.exists(frame_log):
        return []
    with open(frame_log) as log:
        return [int(line.split()[1]) for line in log if line.startswith("present")]


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True, stdout=subprocess.DEVNULL)


def window_of(pid):
    for _ in range(500):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.02)  # a bench's own pacing, not a test's
    sys.exit("frames_window.py: no window; " + open(os.path.join(folder, "errors.txt")).read())


def wait_for_presents(count, seconds):
    until = time.monotonic() + seconds
    while len(presents()) < count and time.monotonic() < until:
        time.sleep(0.005)
    return presents()


def main():
    server, display = start_xvfb()
    if server is None:
        sys.exit("frames_window.py: no Xvfb")
    atexit.register(server.kill)
    os.environ["DISPLAY"] = display  # for xdotool too
    env = dict(os.environ, DISPLAY=display, LD_PRELOAD=shim, NUBRIX_FRAME_LOG=frame_log,
               HOME=folder, XDG_STATE_HOME=os.path.join(folder, "state"))
    env.pop("SDL_VIDEODRIVER", None)
    master, slave = pty.openpty()
    editor = subprocess.Popen([binary, "WALK01"], cwd=work, env=env, stdin=slave, stdout=slave,
                              stderr=open(os.path.join(folder, "errors.txt"), "w"), start_new_session=True)
    os.close(slave)
    window = window_of(editor.pid)
    xdotool("windowfocus", "--sync", window)
    time.sleep(0.5)  # the load at start, and the first frames

    delays = []
    for _ in range(switches):
        seen = len(presents())
        typed = time.monotonic_ns()
        xdotool("key", "--window", window, "Next")
        later = wait_for_presents(seen + 1, 2)[seen:]
        if later:
            delays.append((later[0] - typed) / 1e9)
        time.sleep(0.05)

    # The preview at 8 frames a second, then six steps faster: 30.
    xdotool("key", "--window", window, "F8", *["ctrl+F8"] * 6)
    time.sleep(0.5)
    start = len(presents())
    time.sleep(3)
    shown = presents()[start:]
    os.killpg(editor.pid, signal.SIGTERM)
    editor.wait()
    os.close(master)
    gaps = [(b - a) / 1e6 for a, b in zip(shown, shown[1:])]
    dropped = sum(1 for gap in gaps if gap > 1.5 * 1000 / 30)
    rows = [
        ("preview at 30 fps: frames presented in 3 s", "90", str(len(shown))),
        ("preview at 30 fps: frames dropped", "0", str(dropped)),
        ("preview at 30 fps: longest gap between presents", "< 50 ms", f"{max(gaps, default=0):.1f} ms"),
        ("Page Down to the next frame's present (median)", "< 20 ms",
         f"{statistics.median(delays) * 1000:.1f} ms" if delays else "none seen"),
        ("Page Down to the next frame's present (slowest)", "", f"{max(delays) * 1000:.1f} ms" if delays else ""),
    ]
    width = max(len(row[0]) for row in rows)
    for what, goal, got in rows:
        print(f"{what:<{width}}  {goal:>8}  {got}")


if __name__ == "__main__":
    main()
