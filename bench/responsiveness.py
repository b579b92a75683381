#!/usr/bin/env python3
"""The editor as a whole process, measured from outside, printed as one table:
  - scripted throughput: 200,000 cursor moves and toggles on redirected standard input,
    SDL_VIDEODRIVER=dummy, standard output to /dev/null;
  - start to the first presented frame that shows the page, windowless and in a real window
    under Xvfb, with start to exit on empty input as an upper bound;
  - the time from a key typed on the terminal to the frame that shows it;
  - the processor time used while the editor waits 5 s for a key (bench/idle_cpu.py);
  - the peak resident memory;
  - with valgrind installed, the instructions per scripted key, counted by callgrind.

usage: bench/responsiveness.py            RUNS=n sets the repetitions (default 7)
The editor is $NUBRIX_BINARY, else build-bench/nubrix, else build/nubrix.

The frame is seen without any help from the editor: a small library built with the benchmarks
(bench/frame_log.cpp, build-bench/libnubrix_frame_log.so), preloaded, wraps SDL_RenderCopy
and SDL_RenderPresent and notes when each was called. The first present after the first copy is
the first frame that shows the page (the one before it is the empty window). The clock starts just
before the process is forked.
"""
import atexit
import os
import pty
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from bench_build import HERE, editor_binary, frame_log_library

binary = editor_binary()
shim = frame_log_library()
runs = int(os.environ.get("RUNS", "7"))
idle_script = os.path.join(HERE, "idle_cpu.py")
folder = tempfile.mkdtemp()
atexit.register(shutil.rmtree, folder, True)
idle_seconds = 5
keys_count = 200_000
frame_log = os.path.join(folder, "frames.log")
work = os.path.join(folder, "drive")
os.mkdir(work)


def editor_environment(**extra):
    env = dict(os.environ)
    env.pop("NUBRIX_FRAME_LOG", None)
    env.update(extra)
    return env


def spawn(env, stdin, stdout):
    pid = os.fork()
    if pid == 0:
        try:
            os.setsid()
            os.dup2(stdin, 0)
            os.dup2(stdout, 1)
            null = os.open(os.devnull, os.O_WRONLY)
            os.dup2(null, 2)
            os.chdir(work)
            os.execve(binary, [binary], env)
        finally:
            os._exit(127)
    return pid


def check_status(status, what):
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        sys.exit(f"responsiveness.py: {what}: the editor ended with status {status}")


# Scripted use: standard input from a file, standard output to /dev/null.
def timed_script(path, env):
    with open(path, "rb") as keys, open(os.devnull, "wb") as null:
        start = time.monotonic_ns()
        pid = spawn(env, keys.fileno(), null.fileno())
        _, status, usage = os.wait4(pid, 0)
        elapsed = (time.monotonic_ns() - start) / 1e9
    check_status(status, os.path.basename(path))
    return elapsed, usage.ru_maxrss


# Interactive start: a pseudo-terminal as standard input and output. Gives the seconds from the
# fork to the first present after a copy (and to the very first present), and the peak memory.
def first_frame(env):
    if os.path.exists(frame_log):
        os.remove(frame_log)
    env = dict(env, LD_PRELOAD=shim, NUBRIX_FRAME_LOG=frame_log)
    master, slave = pty.openpty()
    start = time.monotonic_ns()
    pid = spawn(env, slave, slave)
    os.close(slave)
    deadline = time.monotonic() + 10
    frame = window = None
    while frame is None and time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.001)
        if ready:
            try:
                os.read(master, 65536)
            except OSError:
                pass
        if os.path.exists(frame_log):
            copied = False
            with open(frame_log) as log:
                for line in log:
                    what, when = line.split()
                    if what == "present" and window is None:
                        window = int(when)
                    if what == "copy":
                        copied = True
                    if what == "present" and copied:
                        frame = int(when)
                        break
        if os.waitpid(pid, os.WNOHANG)[0] == pid:
            sys.exit("responsiveness.py: the editor ended before its first frame")
    os.kill(pid, signal.SIGTERM)
    while True:
        ready, _, _ = select.select([master], [], [], 0.02)
        if ready:
            try:
                os.read(master, 65536)
            except OSError:
                pass
        reaped, status, usage = os.wait4(pid, os.WNOHANG)
        if reaped == pid:
            break
    os.close(master)
    if frame is None:
        sys.exit("responsiveness.py: no frame within 10 s")
    return (frame - start) / 1e9, (window - start) / 1e9, usage.ru_maxrss


# Seconds of processor time while waiting idle_seconds for a key, and the peak memory in KiB.
def idle(env, *options):
    env = dict(env, NUBRIX_BINARY=binary)
    line = subprocess.run([sys.executable, idle_script, "-q", *options, str(idle_seconds)], env=env, check=True,
                          capture_output=True, text=True).stdout.split()
    return float(line[0]), int(line[2])


# Seconds from a key typed on the terminal to the frame that shows it, windowless: a space,
# which toggles the pixel under the cursor, typed now and then.
def key_to_frame(env, presses=30):
    if os.path.exists(frame_log):
        os.remove(frame_log)
    env = dict(env, LD_PRELOAD=shim, NUBRIX_FRAME_LOG=frame_log)
    master, slave = pty.openpty()
    pid = spawn(env, slave, slave)
    os.close(slave)

    def presents():
        if not os.path.exists(frame_log):
            return []
        with open(frame_log) as log:
            return [int(line.split()[1]) for line in log if line.startswith("present")]

    def drain(seconds):
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            ready, _, _ = select.select([master], [], [], max(until - time.monotonic(), 0))
            if ready:
                try:
                    os.read(master, 65536)
                except OSError:
                    pass

    drain(0.5)
    delays = []
    for i in range(presses):
        seen = len(presents())
        typed = time.monotonic_ns()
        os.write(master, b" ")
        drain(0.05 + (i % 7) * 0.011)  # the editor is idle again before the next key
        later = presents()[seen:]
        if later:
            delays.append((later[0] - typed) / 1e9)
    os.kill(pid, signal.SIGTERM)
    _, status, _ = os.wait4(pid, 0)
    os.close(master)
    check_status(status, "key to frame")
    if len(delays) != presses:
        sys.exit("responsiveness.py: a typed key brought no new frame")
    return delays


def start_xvfb():
    if shutil.which("Xvfb") is None:
        return None, None
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], 10)
        chunk = os.read(read_end, 16) if ready else b""
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        server.kill()
        server.wait()
        return None, None
    return server, ":" + number.decode().strip()


def callgrind_instructions(path, env):
    out = os.path.join(folder, "callgrind.out")
    with open(path, "rb") as keys, open(os.devnull, "wb") as null:
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", binary],
                       stdin=keys, stdout=null, stderr=subprocess.DEVNULL, env=env, cwd=work,
                       check=True)
    with open(out) as f:
        for line in f:
            match = re.match(r"(?:summary|totals): (\d+)", line)
            if match:
                return int(match.group(1))
    return None


# Cursor moves and toggles, sweeping the canvas: 200,000 key presses.
pattern = "M" * 40 + " " + "P" * 20 + " " + "K" * 40 + " " + "H" * 20 + " "
keys_path = os.path.join(folder, "keys")
with open(keys_path, "w") as f:
    f.write((pattern * (keys_count // len(pattern) + 1))[:keys_count])

dummy = editor_environment(SDL_VIDEODRIVER="dummy")
idle_cpu, peak_rss = idle(dummy)
scripted = []
empty = []
for _ in range(runs):
    seconds, rss = timed_script(keys_path, dummy)
    scripted.append(seconds)
    peak_rss = max(peak_rss, rss)
    seconds, rss = timed_script(os.devnull, dummy)
    empty.append(seconds)
    peak_rss = max(peak_rss, rss)
scripted_s = statistics.median(scripted)
empty_s = statistics.median(empty)

frames = []
for _ in range(runs):
    frame, window, rss = first_frame(dummy)
    frames.append(frame)
    peak_rss = max(peak_rss, rss)

# A real window, once with the renderer SDL picks (OpenGL, which Xvfb gives in software through
# Mesa), once with SDL's own software renderer and window surface.
delays = key_to_frame(dummy)

xvfb = {"default": ([], 0), "software": ([], 0)}
window_idle_cpu = None
server, display = start_xvfb()
if server is not None:
    try:
        settings = {
            "default": {},
            "software": {"SDL_RENDER_DRIVER": "software", "SDL_FRAMEBUFFER_ACCELERATION": "0"},
        }
        for name, extra in settings.items():
            real = editor_environment(DISPLAY=display, SDL_VIDEODRIVER="x11", **extra)
            times, most = [], 0
            for _ in range(runs):
                frame, window, rss = first_frame(real)
                times.append(frame)
                most = max(most, rss)
            xvfb[name] = (times, most)
        window_idle_cpu, _ = idle(editor_environment(DISPLAY=display), "-w")
    finally:
        server.terminate()
        server.wait()

instructions = None
if shutil.which("valgrind") is not None:
    with_keys = callgrind_instructions(keys_path, dummy)
    without = callgrind_instructions(os.devnull, dummy)
    if with_keys is not None and without is not None:
        instructions = (with_keys - without) / keys_count


def ms(seconds):
    return f"{seconds * 1000:.1f} ms"


def spread(values):
    return f"(min {min(values) * 1000:.1f}, max {max(values) * 1000:.1f})"


def frame_cell(values):
    return f"{ms(statistics.median(values))}  {spread(values)}" if values else "no Xvfb"


def cpu_cell(seconds):
    if seconds is None:
        return "no Xvfb"
    return f"{100 * seconds / idle_seconds:.3f} %  ({seconds:.4f} s)"


def rss_cell(run):
    return f"{run[1] / 1024:.1f} MiB" if run[0] else "no Xvfb"


rows = [
    ("scripted key presses per second, whole process", ">= 1,000,000",
     f"{keys_count / scripted_s:,.0f}  ({ms(scripted_s)} for 200,000 keys)"),
    ("scripted key presses per second, start-up left out", "",
     f"{keys_count / (scripted_s - empty_s):,.0f}"),
    ("start to first frame, SDL_VIDEODRIVER=dummy", "< 150 ms", frame_cell(frames)),
    ("start to first frame, window under Xvfb", "< 300 ms", frame_cell(xvfb["default"][0])),
    ("  the same, SDL software renderer (see below)", "< 300 ms", frame_cell(xvfb["software"][0])),
    ("start to exit on empty input, dummy", "", f"{ms(empty_s)}  {spread(empty)}"),
    ("key typed on the terminal to its frame, dummy", "", f"{ms(statistics.median(delays))}  {spread(delays)}"),
    (f"CPU while waiting {idle_seconds} s for a key, dummy", "< 1 % of one core", cpu_cell(idle_cpu)),
    (f"CPU while waiting {idle_seconds} s for a key, window under Xvfb", "< 1 % of one core",
     cpu_cell(window_idle_cpu)),
    ("peak resident memory, dummy", "< 40 MB", f"{peak_rss / 1024:.1f} MiB"),
    ("peak resident memory, window under Xvfb", "< 40 MB", rss_cell(xvfb["default"])),
    ("  the same, SDL software renderer (see below)", "< 40 MB", rss_cell(xvfb["software"])),
    ("instructions per scripted key (callgrind)", "",
     f"{instructions:,.0f}" if instructions is not None else "no valgrind"),
]
widths = [max(len(row[i]) for row in rows + [("measure", "target", "result")]) for i in range(3)]
print(f"{'measure':<{widths[0]}}  {'target':<{widths[1]}}  result")
print(f"{'-' * widths[0]}  {'-' * widths[1]}  {'-' * widths[2]}")
for measure, target, result in rows:
    print(f"{measure:<{widths[0]}}  {target:<{widths[1]}}  {result}")
print(f"\nmedian of {runs} runs of {binary}")
print("software renderer: SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0")
