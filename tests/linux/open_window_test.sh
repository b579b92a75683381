#!/usr/bin/env bash
# Pictures named at start in a real X window (Xvfb, xdotool): `nubrix pictures/ROBOT.BIN` starts
# in pictures/ with ROBOT loaded, and the title says both; `nubrix ship.png`, a colour PNG larger
# than the canvas, opens as nubrix-convert --fit makes it, named ship and modified, so that Ctrl+S
# writes SHIP.BIN and SHIP.INC: the bytes nubrix-convert writes. Before the save, F1 shows the keys
# card over the view, and the next key (Space, which would toggle a pixel) only closes it.
# Usage: open_window_test.sh path/to/nubrix
set -u
binary=$(realpath "$1")
convert=$(dirname "$binary")/nubrix-convert
for tool in Xvfb xdotool xwd script python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

# shellcheck source=../support/xvfb.sh
. "$(dirname "$(realpath "$0")")/../support/xvfb.sh"
start_xvfb 1400x900

fail() { echo "FAIL: $*"; cat "$work/terminal.txt" 2>/dev/null; exit 1; }
window=""
wait_title() {
  local title=""
  for _ in $(seq 3000); do
    window=$(xdotool search --onlyvisible --name 'NUBRIX' 2>/dev/null | head -n 1)
    [ -n "$window" ] && title=$(xdotool getwindowname "$window" 2>/dev/null) && [[ $title =~ $1 ]] && return 0
    sleep 0.02
  done
  fail "the title stayed '$title', expected $1"
}

# A 200 x 100 RGB PNG: a red box on white, a blue bar under it.
python3 - "$work/ship.png" <<'PY'
import struct, sys, zlib
width, height = 200, 100
def colour(x, y):
    if 50 <= x < 150 and 20 <= y < 60: return (200, 0, 0)
    if 20 <= x < 180 and 75 <= y < 90: return (0, 0, 255)
    return (255, 255, 255)
raw = b"".join(b"\0" + bytes(c for x in range(width) for c in colour(x, y)) for y in range(height))
chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
with open(sys.argv[1], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
              chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
PY
(cd "$work" && "$convert" --fit --to bin -o EXPECTED ship.png) || fail "nubrix-convert did not convert ship.png"
mkdir "$work/pictures"
cp "$work/EXPECTED.BIN" "$work/pictures/ROBOT.BIN"

(cd "$work" && script -qec "$binary pictures/ROBOT.BIN" /dev/null </dev/null >"$work/terminal.txt" 2>&1) &
editor=$!
wait_title '^ROBOT - NUBRIX - C: is pictures$'
xdotool windowfocus --sync "$window"
xdotool key --delay 15 Escape q
wait "$editor"

(cd "$work" && script -qec "$binary ship.png" /dev/null </dev/null >"$work/terminal.txt" 2>&1) &
editor=$!
wait_title '^ship\* - NUBRIX$'  # typed onto the canvas: unsaved
xdotool windowfocus --sync "$window"
shot() { xwd -id "$window" -silent >"$work/$1.xwd" || fail "no screenshot $1"; }
# The pixels of a screenshot whose red is full (white text, the magenta frame; 24-bit TrueColor,
# blue green red and a pad byte each, as Xvfb gives it).
white() {
  python3 - "$work/$1.xwd" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
header_size, ncolors = struct.unpack(">I", data[:4])[0], struct.unpack(">I", data[76:80])[0]
print(data[header_size + 12 * ncolors + 2::4].count(255))
PY
}
# The keys card comes after the keys typed before it: a first card marks the picture whole.
shot plain
base=$(white plain)
card_shown() { shot "$1"; [ "$(white "$1")" -gt $((base + 2000)) ]; }
card_gone() { shot "$1"; [ "$(white "$1")" -le $((base + 2000)) ]; }
wait_shot() { for _ in $(seq 300); do "$@" && return 0; sleep 0.02; done; return 1; }
xdotool key F1
wait_shot card_shown card || fail "F1 showed no keys card"
xdotool key x
wait_shot card_gone plain || fail "the keys card stayed after a key"
# Again: the key that closes it (Space, which would toggle a pixel) is not typed.
xdotool key F1
wait_shot card_shown card || fail "F1 showed no keys card the second time"
xdotool key space
wait_shot card_gone after || fail "the keys card stayed after Space"
cmp -s "$work/plain.xwd" "$work/after.xwd" || fail "the view is not as before the card"
xdotool key ctrl+s
wait_title '^ship - NUBRIX$'
xdotool key --delay 15 Escape q
wait "$editor"
cmp -s "$work/SHIP.BIN" "$work/EXPECTED.BIN" || fail "SHIP.BIN is not what nubrix-convert makes of ship.png"
cmp -s "$work/SHIP.INC" "$work/EXPECTED.INC" || fail "SHIP.INC is not what nubrix-convert makes of ship.png"
echo "real window: ROBOT.BIN in its folder and ship.png opened with the expected pixels and titles"
