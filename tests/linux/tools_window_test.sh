#!/usr/bin/env bash
# The drawing tools in a real X window (Xvfb, xdotool): a line, a filled rectangle, a text, a copy
# pasted elsewhere, a flip of the selection and a shift of the whole picture, each chosen by its
# key and drawn with the mouse, then saved with Esc S. The saved TOOLS.BIN is checked pixel for
# pixel against a model of each tool worked out here (the text from the editor's font table).
# Usage: tools_window_test.sh path/to/nubrix
# shellcheck disable=SC2046  # $(at X Y) gives the two coordinates, split on purpose
set -u
binary=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
for tool in Xvfb xdotool script python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_STATE_HOME="$work/state"

# shellcheck source=../support/xvfb.sh
. "$here/../support/xvfb.sh"
start_xvfb 1400x900

fail() { echo "FAIL: $*"; cat "$work/terminal.txt" 2>/dev/null; exit 1; }

(cd "$work" && script -qec "$binary" /dev/null </dev/null >"$work/terminal.txt" 2>&1) &
editor=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name 'NUBRIX' | head -n 1)
xdotool windowfocus --sync "$window"

# The first window is 1280 x 800: page pixel (x, y) is window pixel (4x, 4y) to (4x+3, 4y+3).
at() { echo $((4 * (112 + $1) + 2)) $((4 * (68 + $2) + 2)); }
drag() {
  xdotool mousemove --window "$window" $(at "$1" "$2") mousedown 1 \
    mousemove --window "$window" $(at $((($1 + $3) / 2)) $((($2 + $4) / 2))) \
    mousemove --window "$window" $(at "$3" "$4") mouseup 1
}
xdotool key l
drag 2 2 30 12          # a line; the cursor ends at (30, 12)
xdotool key shift+r
drag 40 2 50 8          # a filled rectangle; the cursor ends at (50, 8)
xdotool key t type Ab   # a text at the cursor
xdotool key Return
xdotool key s
drag 2 2 12 6           # a selection of the line's start
xdotool key ctrl+c ctrl+v
xdotool mousemove --window "$window" $(at 70 40) click 1  # pasted with its top-left there
xdotool key x           # the selection flipped left to right
xdotool key ctrl+a ctrl+Down  # the whole picture one pixel down, the last row coming in on top
xdotool key Escape s type TOOLS
xdotool key Return
end=$((SECONDS + 60))
while [ "$SECONDS" -lt "$end" ]; do
  [[ -f $work/TOOLS.BIN && $(stat -c %s "$work/TOOLS.BIN") == 768 ]] && break
  kill -0 "$editor" 2>/dev/null || fail "the editor ended"
  sleep 0.02
done
[[ -f $work/TOOLS.BIN ]] || fail "no TOOLS.BIN"
kill -TERM "$(xdotool getwindowpid "$window")"
wait "$editor" || fail "exit code $? after SIGTERM"

python3 - "$work/TOOLS.BIN" "$here/../../src/pc/font_table.inc" <<'PY' || fail "the saved picture"
import re
import sys

bits = open(sys.argv[1], "rb").read()
saved = {(c, r) for r in range(64) for c in range(96) if bits[r * 12 + c // 8] & (0x80 >> (c % 8))}
font = [[int(v, 16) for v in re.findall(r"0x([0-9A-F]{2})", line)]
        for line in open(sys.argv[2]) if line.startswith("{{")]


def line(x0, y0, x1, y1):
    """Bresenham's line, 8-connected."""
    dx, dy = abs(x1 - x0), -abs(y1 - y0)
    sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
    err, points = dx + dy, set()
    while True:
        points.add((x0, y0))
        if (x0, y0) == (x1, y1):
            return points
        twice = 2 * err
        if twice >= dy:
            err, x0 = err + dy, x0 + sx
        if twice <= dx:
            err, y0 = err + dx, y0 + sy


canvas = line(2, 2, 30, 12)
canvas |= {(x, y) for x in range(40, 51) for y in range(2, 9)}
for i, ch in enumerate("Ab"):
    for y, row in enumerate(font[ord(ch)]):
        canvas |= {(50 + 8 * i + x, 8 + y) for x in range(8) if row & (0x80 >> x)}
clip = {(x - 2, y - 2) for (x, y) in canvas if 2 <= x <= 12 and 2 <= y <= 6}
canvas |= {(70 + x, 40 + y) for (x, y) in clip}
inside = {p for p in canvas if 2 <= p[0] <= 12 and 2 <= p[1] <= 6}
canvas = (canvas - inside) | {(14 - x, y) for (x, y) in inside}
canvas = {(x, (y + 1) % 64) for (x, y) in canvas}
assert saved == canvas, f"extra {sorted(saved - canvas)}, missing {sorted(canvas - saved)}"
print("real window: a line, a filled rectangle, a text, a copy and paste, a flip and a shift")
PY
