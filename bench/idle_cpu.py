#!/usr/bin/env python3
"""The processor time the editor uses while it waits for a key: it is started windowless
(SDL_VIDEODRIVER=dummy) with a pseudo-terminal as standard input and output, given half a second
to start, left waiting in the edit loop, then asked to stop with SIGTERM.

usage: bench/idle_cpu.py [-q] [-w] [seconds]      (default 5 seconds)
  -q   one line for other scripts: wait_cpu_seconds total_cpu_seconds peak_rss_kib wake_ups_a_second
  -w   in a real window instead: SDL_VIDEODRIVER=x11 on the X display $DISPLAY
The editor is $NUBRIX_BINARY, else build-bench/nubrix, else build/nubrix.
"""
import argparse
import atexit
import glob
import os
import pty
import select
import shutil
import signal
import sys
import tempfile
import time

from bench_build import editor_binary

arguments = argparse.ArgumentParser(description=__doc__.splitlines()[0])
arguments.add_argument("-q", dest="quiet", action="store_true")
arguments.add_argument("-w", dest="window", action="store_true")
arguments.add_argument("seconds", type=float, nargs="?", default=5)
options = arguments.parse_args()
binary, seconds, quiet = editor_binary(), options.seconds, options.quiet
os.environ["SDL_VIDEODRIVER"] = "x11" if options.window else "dummy"
folder = tempfile.mkdtemp()
atexit.register(shutil.rmtree, folder, True)


def cpu_seconds(pid):
    # Seconds on a processor of every thread of the process, as the scheduler counts them.
    total = 0
    for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(path) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass  # a thread that ended meanwhile
    return total / 1e9


def wake_ups(pid):
    # How often the threads gave up the processor to wait, each wait a sleep and a wake-up.
    total = 0
    for path in glob.glob(f"/proc/{pid}/task/*/status"):
        try:
            with open(path) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        total += int(line.split()[1])
        except (OSError, ValueError):
            pass  # a thread that ended meanwhile
    return total


def drain(fd, until):
    # Reads what the editor writes to its terminal, so that it never blocks on a full one.
    while True:
        left = until - time.monotonic()
        if left <= 0:
            return
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            try:
                os.read(fd, 65536)
            except OSError:
                time.sleep(left)  # the other side is closed
                return


def start_editor(terminal):
    pid = os.fork()
    if pid == 0:
        try:
            os.setsid()
            os.dup2(terminal, 0)
            os.dup2(terminal, 1)
            null = os.open(os.devnull, os.O_WRONLY)
            os.dup2(null, 2)
            os.chdir(folder)
            os.execv(binary, [binary])
        finally:
            os._exit(127)
    return pid


def ended(pid):
    # The exit status and resource use once the process has ended, else nothing.
    reaped, status, usage = os.wait4(pid, os.WNOHANG)
    return (status, usage) if reaped == pid else None


master, slave = pty.openpty()
pid = start_editor(slave)
os.close(slave)
drain(master, time.monotonic() + 0.5)
if ended(pid):
    sys.exit("idle_cpu.py: the editor ended at start")
before, woken_before = cpu_seconds(pid), wake_ups(pid)
drain(master, time.monotonic() + seconds)
after, woken = cpu_seconds(pid), wake_ups(pid) - woken_before
result = ended(pid)
if result:
    sys.exit("idle_cpu.py: the editor ended while it should have waited")
os.kill(pid, signal.SIGTERM)
deadline = time.monotonic() + 5
while result is None and time.monotonic() < deadline:
    drain(master, time.monotonic() + 0.02)
    result = ended(pid)
if result is None:
    os.kill(pid, signal.SIGKILL)
    result = os.wait4(pid, 0)[1:]
os.close(master)
status, usage = result
if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
    # An editor that found no display, say, ends with an error code: its figures are not those
    # of a wait in the edit loop.
    sys.exit(f"idle_cpu.py: the editor did not end normally on SIGTERM (status {status})")
waited = after - before
total = usage.ru_utime + usage.ru_stime
if quiet:
    print(f"{waited:.6f} {total:.6f} {usage.ru_maxrss} {woken / seconds:.1f}")
else:
    print(f"CPU while waiting {seconds:g} s for a key: {waited:.4f} s "
          f"({100 * waited / seconds:.3f} % of one core)")
    print(f"wake-ups while waiting:           {woken / seconds:.1f} a second")
    print(f"CPU from start to end:            {total:.4f} s")
    print(f"peak resident memory:             {usage.ru_maxrss / 1024:.1f} MiB")
