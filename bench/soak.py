#!/usr/bin/env python3
"""Soak: a million random key bytes for each seed, through redirected standard input into the
built program (no window: SDL_VIDEODRIVER=dummy; standard output to /dev/null).

The bytes are random, but drawn so that the soak always knows what the program is doing: in the
edit loop any byte but Esc, now and then Esc and a menu byte, at the name prompt a name (valid,
too long, with a forbidden byte, or broken off with Ctrl+C). So it knows where a run must end and
how: it cuts each run's input there, starts the program again on the rest in the same folder, and
checks the exit code of every run. After each run the folder may hold only whole pictures (a
768-byte bitmap and the 64-line listing of the same bytes) or, from a run that failed, prefixes.

  bench/soak.py [SEED...]        seeds 1 2 3 4 when none are given
  NUBRIX_BINARY=path/to/nubrix   the program (default build-bench/nubrix, else build/nubrix)
  KEYS=1000000                   key bytes for each seed
"""
import collections, os, random, re, subprocess, sys, tempfile, time

from bench_build import editor_binary

binary = editor_binary()
keys_per_seed = int(os.environ.get("KEYS", "1000000"))
seeds = [int(s) for s in sys.argv[1:]] or [1, 2, 3, 4]

ESC, ENTER, BACKSPACE, CTRL_C = 27, 13, 8, 3
NAME_BYTES = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
FORBIDDEN = b'"+,:;<=>[]|'
# The numbers of the message table, read from the editor's source: a run that fails must end with
# one of them.
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "core", "run_time_error.h")
with open(SOURCE, encoding="utf-8") as header:
    MESSAGES = {int(n) for n in re.findall(r"^\s*\w+ = (\d+),", header.read(), re.MULTILINE)} - {255}
BREAK = 130
BAD_FILE_NAME = 64
ANY_ERROR = -1
EDIT_BYTES = [b for b in range(256) if b != ESC]


def upper(byte):
    return byte - 32 if 97 <= byte <= 122 else byte


class Session:
    """Key bytes for one folder, and the picture names saved in it so far."""

    def __init__(self, rng):
        self.rng = rng
        self.saved = set()
        self.failed_loads = set()

    def runs(self, total):
        """Yields (keys, exit code that the run must end with) until total bytes are given."""
        given = 0
        keys = bytearray()
        while given + len(keys) < total:
            ending = self.edit_turn(keys)
            if ending is not None:
                yield bytes(keys), ending
                given += len(keys)
                keys = bytearray()
        if keys:
            yield bytes(keys), 0  # the input ends in the edit loop: the normal end

    def edit_turn(self, keys):
        if self.rng.randrange(1500) != 0:
            keys.append(self.rng.choice(EDIT_BYTES))
            return None
        keys.append(ESC)
        while True:  # the command menu: any byte; only S, L, N, R and Q lead on
            byte = self.rng.randrange(256)
            if upper(byte) == ord("Q") and self.rng.randrange(20) != 0:
                continue  # quits are kept rare, so that runs are long
            keys.append(byte)
            command = chr(upper(byte))
            if command == "Q":
                return 0
            if command in "NR":
                return None
            if command in "SL":
                return self.name_prompt(keys, command)

    def typed_name(self, keys, length):
        name = bytearray()
        for _ in range(length):
            byte = self.rng.choice(NAME_BYTES)
            if self.rng.randrange(20) == 0:
                keys.extend([self.rng.choice(NAME_BYTES), BACKSPACE])  # typed, then taken back
            keys.append(byte)
            name.append(upper(byte))
        return bytes(name)

    def name_prompt(self, keys, command):
        kind = self.rng.randrange(100)
        if kind < 8:  # an empty name: back to the picture
            keys.append(ENTER)
            return None
        if kind < 14:
            self.typed_name(keys, self.rng.randrange(4))
            keys.append(CTRL_C)
            return BREAK
        if kind < 18:
            self.typed_name(keys, 9 + self.rng.randrange(4))
            keys.append(ENTER)
            return BAD_FILE_NAME
        if kind < 21:
            self.typed_name(keys, 1 + self.rng.randrange(3))
            keys.append(self.rng.choice(FORBIDDEN))
            keys.append(ENTER)
            return BAD_FILE_NAME
        if command == "L" and self.saved and self.rng.randrange(5) != 0:
            name = self.rng.choice(sorted(self.saved))
            # typed in either case
            keys.extend(b + 32 if 65 <= b <= 90 and self.rng.randrange(2) else b for b in name)
        else:
            name = self.typed_name(keys, 1 + self.rng.randrange(8))
        keys.append(ENTER)
        if command == "S":
            self.saved.add(name)
            return None
        if name in self.saved:
            return None
        self.failed_loads.add(name)
        return ANY_ERROR


def listing_of(bitmap):
    return b"".join(b".DB " + b",".join(b"$%02X" % b for b in bitmap[r * 12:r * 12 + 12]) + b"\r\n"
                    for r in range(64))


TEMPLATE = listing_of(bytes(12))[:53]


def is_listing_prefix(listing):
    return all(c in b"0123456789ABCDEF" if TEMPLATE[i % 53] == ord("0") else c == TEMPLATE[i % 53]
               for i, c in enumerate(listing))


def folder_faults(folder, session):
    """What is wrong with the files in the folder."""
    faults = []
    names = set()
    for entry in sorted(os.listdir(folder)):
        match = re.fullmatch(r"([A-Z0-9]{1,8})\.(BIN|INC)", entry)
        if match:
            names.add(match.group(1).encode())
        else:
            faults.append(f"unexpected file {entry!r}")
    for name in sorted(names):
        base = os.path.join(folder, name.decode())
        bitmap = open(base + ".BIN", "rb").read() if os.path.exists(base + ".BIN") else None
        listing = open(base + ".INC", "rb").read() if os.path.exists(base + ".INC") else None
        if bitmap is not None and len(bitmap) == 768 and listing == listing_of(bitmap):
            continue
        # Only a run that failed on the name may leave less than a whole picture: prefixes.
        if name not in session.failed_loads:
            faults.append(f"{name.decode()}: not a whole picture, and no run failed on it")
        elif (bitmap is not None and len(bitmap) > 768) or \
                (listing is not None and not is_listing_prefix(listing)):
            faults.append(f"{name.decode()}: not a prefix of a picture")
    missing = session.saved - names
    if missing:
        faults.append("saved pictures missing: " + ", ".join(sorted(n.decode() for n in missing)))
    return faults


def describe(code):
    return {0: "normal end", BREAK: "break"}.get(code, f"error {code}")


environment = dict(os.environ, SDL_VIDEODRIVER="dummy")
total_keys = 0
total_seconds = 0.0
faults = 0
for seed in seeds:
    session = Session(random.Random(seed))
    endings = collections.Counter()
    seconds = 0.0
    keys_given = 0
    with tempfile.TemporaryDirectory(prefix=f"nubrix-soak-{seed}-") as work:
        folder = os.path.join(work, "drive")
        os.mkdir(folder)
        keys_file = os.path.join(work, "keys")
        for number, (keys, expected) in enumerate(session.runs(keys_per_seed), 1):
            with open(keys_file, "wb") as out:
                out.write(keys)
            started = time.monotonic()
            try:
                with open(keys_file, "rb") as keys_in:
                    code = subprocess.run([binary], stdin=keys_in, stdout=subprocess.DEVNULL,
                                          cwd=folder, env=environment, timeout=300).returncode
            except subprocess.TimeoutExpired:
                print(f"seed {seed} run {number}: no ending within 300 s", file=sys.stderr)
                faults += 1
                break
            seconds += time.monotonic() - started
            keys_given += len(keys)
            endings[describe(code)] += 1
            defined = code in (0, BREAK) or code in MESSAGES
            right = code == expected or (expected == ANY_ERROR and code in MESSAGES)
            if not defined or not right:
                print(f"seed {seed} run {number}: ended with {code}, expected "
                      f"{'an error' if expected == ANY_ERROR else expected}", file=sys.stderr)
                faults += 1
            for fault in folder_faults(folder, session):
                print(f"seed {seed} run {number}: {fault}", file=sys.stderr)
                faults += 1
        pictures = len(session.saved)
    total_keys += keys_given
    total_seconds += seconds
    ending_text = ", ".join(f"{count} {what}" for what, count in sorted(endings.items()))
    print(f"seed {seed}: {keys_given} keys in {sum(endings.values())} runs ({ending_text}), "
          f"{pictures} pictures, {seconds:.1f} s, {keys_given / seconds:,.0f} keys/s")

print(f"all seeds: {total_keys} keys in {total_seconds:.1f} s: "
      f"{total_keys / total_seconds:,.0f} key presses per second")
if faults:
    print(f"FAILED: {faults} faults", file=sys.stderr)
    sys.exit(1)
print("soak clean")
