#!/usr/bin/env bash
# The mouse, Undo, Redo, Ctrl+S and `nubrix NAME` in a real X window (Xvfb, xdotool). The editor
# starts on DOTS, which it loads; a click, a drag and a right-button drag change the picture,
# Ctrl+Z and Ctrl+Y take a change back and forth (a whole erase at once), and Ctrl+S saves under
# DOTS. The window's title ("DOTS - NUBRIX", "DOTS* - NUBRIX" while modified) is the sign of each
# step: the test waits for titles, and checks the saved DOTS.BIN bit by bit. Then at the menu, the
# name prompt and the return prompt the same keys are the PC's: Ctrl+S at the prompt is
# character 19 of the name, which error 64 refuses, and Ctrl+Z ends the return prompt.
# Usage: pointer_window_test.sh path/to/nubrix
# shellcheck disable=SC2046  # $(at X Y) gives the two coordinates, split on purpose
set -u
binary=$(realpath "$1")
for tool in Xvfb xdotool script python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

# shellcheck source=../support/xvfb.sh
. "$(dirname "$(realpath "$0")")/../support/xvfb.sh"
start_xvfb 1400x900

fail() { echo "FAIL: $*"; cat "$work/terminal.txt" 2>/dev/null; exit 1; }

# A picture of one lit pixel, canvas (95, 63).
python3 -c "import sys; sys.stdout.buffer.write(bytes(767) + b'\x01')" >"$work/DOTS.BIN"

# A missing picture is a usage error before any window opens.
(cd "$work" && script -qec "$binary NONE" /dev/null </dev/null >"$work/none.txt" 2>&1)
grep -q "cannot load NONE.BIN: File not found" "$work/none.txt" || fail "nubrix NONE: $(cat "$work/none.txt")"
xdotool search --name NUBRIX >/dev/null 2>&1 && fail "nubrix NONE opened a window"

(cd "$work" && script -qec "$binary DOTS" /dev/null </dev/null >"$work/terminal.txt" 2>&1) &
editor=$!

saved='^DOTS - NUBRIX$'
modified='^DOTS\* - NUBRIX$'

window=$(timeout 60 xdotool search --sync --onlyvisible --name 'NUBRIX' | head -n 1)
xdotool windowfocus --sync "$window"
wait_title "$saved"  # loaded at start

# The first window is 1280 x 800: page pixel (x, y) is window pixel (4x, 4y) to (4x+3, 4y+3).
at() { echo $((4 * (112 + $1) + 2)) $((4 * (68 + $2) + 2)); }
xdotool mousemove --window "$window" $(at 5 5) click 1
wait_title "$modified"
xdotool key ctrl+z
wait_title "$saved"  # the click undone: the canvas is as loaded
xdotool key ctrl+y
wait_title "$modified"
xdotool mousemove --window "$window" $(at 10 10) mousedown 1 mousemove --window "$window" $(at 20 12) \
  mouseup 1
xdotool mousemove --window "$window" $(at 14 0) mousedown 3 mousemove --window "$window" $(at 14 20) \
  mouseup 3
# One change each, however many keys: a line of 21 pixels on row 40, an erase of nine of them;
# one Ctrl+Z gives back all nine, a second takes the whole line, Ctrl+Y twice brings both again.
xdotool mousemove --window "$window" $(at 0 40) mousedown 1 mousemove --window "$window" $(at 20 40) \
  mouseup 1
xdotool mousemove --window "$window" $(at 2 40) mousedown 3 mousemove --window "$window" $(at 10 40) \
  mouseup 3
xdotool key ctrl+z ctrl+s
wait_title "$saved"
row40() {
  python3 -c 'import sys; b = open(sys.argv[1], "rb").read()[40 * 12:41 * 12]; print("".join(str(b[c // 8] >> (7 - c % 8) & 1) for c in range(24)))' "$work/DOTS.BIN"
}
[[ $(row40) == 111111111111111111111000 ]] || fail "one Ctrl+Z after the erase left row 40 $(row40)"
xdotool key ctrl+z
wait_title "$modified"
xdotool key ctrl+s
wait_title "$saved"
[[ $(row40) == 000000000000000000000000 ]] || fail "a second Ctrl+Z left row 40 $(row40)"
xdotool key ctrl+y ctrl+y
wait_title "$modified"
xdotool key ctrl+s
wait_title "$saved"
[[ $(row40) == 110000000001111111111000 ]] || fail "two Ctrl+Y left row 40 $(row40)"
python3 - "$work/DOTS.BIN" <<'PY' || fail "the saved picture"
import sys
bits = open(sys.argv[1], "rb").read()
lit = {(c, r) for r in range(64) for c in range(96) if bits[r * 12 + c // 8] & (0x80 >> (c % 8))}
# The drag from (10, 10) to (20, 12): a 4-connected line of 13 pixels, each step the way whose next
# half-step lies nearer the straight line; the right-button drag down column 14 erased its pixel;
# row 40 as the line and the erase left it.
x, y, ix, iy, line = 10, 10, 0, 0, {(10, 10)}
while ix < 10 or iy < 2:
    if (1 + 2 * ix) * 2 < (1 + 2 * iy) * 10:
        x, ix = x + 1, ix + 1
    else:
        y, iy = y + 1, iy + 1
    line.add((x, y))
assert len(line) == 13
row40 = {(c, 40) for c in range(21) if not 2 <= c <= 10}
expected = {(95, 63), (5, 5)} | {p for p in line if p[0] != 14} | row40
assert lit == expected, sorted(lit ^ expected)
print("real window: the click, the drag, the erase, undo, redo and Ctrl+S")
PY
kill -TERM "$(xdotool getwindowpid "$window")"
wait "$editor" || fail "exit code $? after SIGTERM"

# The menu, the name prompt, the return prompt: the PC keys. At the menu 19, 26 and 25 print it
# again; at the prompt the name becomes a, 19, b, which the save refuses with error 64; at the
# return prompt Ctrl+Z is a key like any other (typed again until the program ends, as the prompt
# discards keys for its first half second).
(cd "$work" && script -qec "$binary" /dev/null </dev/null >"$work/terminal.txt" 2>&1) &
editor=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name 'NUBRIX' | head -n 1)
xdotool windowfocus --sync "$window"
xdotool key Escape ctrl+s ctrl+z ctrl+y s a ctrl+s b Return
end=$((SECONDS + 60))
while [ "$SECONDS" -lt "$end" ]; do
  kill -0 "$editor" 2>/dev/null || break
  xdotool key --window "$window" ctrl+z 2>/dev/null
done
kill -0 "$editor" 2>/dev/null && fail "the return prompt took no Ctrl+Z"
wait "$editor"
code=$?
[[ $code == 64 ]] || fail "exit code $code at the name a, Ctrl+S, b, not 64"
grep -q "Bad file name" "$work/terminal.txt" || fail "no report of error 64"
compgen -G "$work/[Aa]*.[Bb][Ii][Nn]" >/dev/null && fail "a picture was saved"
echo "real window: the menu, the name prompt and the return prompt take Ctrl+S, Ctrl+Z, Ctrl+Y as PC keys"
