#!/usr/bin/env bash
# A held mouse button and a long name in a real X window (Xvfb, xdotool). A button pressed at the
# menu starts no drag: the keys typed while it is held go through at once (the title shows each),
# and the drag that follows draws nothing. A name of 30 characters at the name prompt, whose echo
# runs past the side panel, leaves the zoom and the mouse working for the rest of the run. The
# saved DOTS.BIN and HEROFACE.BIN are checked bit by bit.
# Usage: held_button_window_test.sh path/to/nubrix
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

# The window's size: $width and $height.
window_size() {
  read -r width height < <(xdotool getwindowgeometry --shell "$window" |
    awk -F= '$1 == "WIDTH" { w = $2 } $1 == "HEIGHT" { h = $2 } END { print w, h }')
}

# The window point of the middle of canvas pixel (X, Y) in the whole page's view.
at() {
  local scale left top
  window_size
  scale=$(( width / 320 < height / 200 ? width / 320 : height / 200 ))
  left=$(( (width - 320 * scale) / 2 )) top=$(( (height - 200 * scale) / 2 ))
  echo $(( left + (112 + $1) * scale + scale / 2 )) $(( top + (68 + $2) * scale + scale / 2 ))
}

start_editor() {
  (cd "$work" && script -qec "$binary $1" /dev/null </dev/null >"$work/terminal.txt" 2>&1) &
  editor=$!
  window=$(timeout 60 xdotool search --sync --onlyvisible --name "$2" | head -n 1)
  [ -n "$window" ] || fail "no window"
  xdotool windowfocus --sync "$window"
}

end_editor() {
  kill -TERM "$(xdotool getwindowpid "$window")"
  wait "$editor"
  local status=$?
  [ "$status" -eq 0 ] || fail "exit code $status after SIGTERM"
}

zoomed='\(zoom [0-9]+x\)'

# A blank picture under a name.
python3 -c "import sys; sys.stdout.buffer.write(bytes(768))" >"$work/DOTS.BIN"
start_editor DOTS '^DOTS - NUBRIX$'
xdotool key Escape
wait_title '^DOTS - NUBRIX$'
xdotool mousemove --window "$window" $(at 10 10) mousedown 1
# The button held: the menu's R, then a Space in the edit loop, go through at once.
xdotool key r
xdotool click 4
wait_title "^DOTS - NUBRIX $zoomed\$"
xdotool key space
wait_title "^DOTS\\* - NUBRIX $zoomed\$"
xdotool mousemove --window "$window" 700 500 mouseup 1
xdotool click 5
wait_title '^DOTS\* - NUBRIX$'
xdotool key ctrl+s
wait_title '^DOTS - NUBRIX$'
end_editor
python3 - "$work/DOTS.BIN" <<'PY' || fail "DOTS.BIN"
import sys
bitmap = open(sys.argv[1], "rb").read()
assert bitmap == bytes([0x80]) + bytes(767), "only canvas (0, 0), the Space's, is lit: " + bitmap.hex()
PY
echo "a button held from the menu on: the keys at once, no drag"

# A save under a name of 30 characters, folders and all, whose echo runs from the prompt's row over
# the frame to the right edge and on at the left of the next row: back in the edit loop, the wheel
# zooms (2x: the zoomed area at twice the whole page's scale, centred in the window) and a click
# there toggles the pixel under it, both for the rest of the run.
mkdir -p "$work/GFX1/SPRITES/MONSTERS"
start_editor '' '^NUBRIX'
xdotool key --delay 20 Escape s
xdotool type --delay 20 'GFX1\SPRITES\MONSTERS\HEROFACE'
xdotool key Return
long='^GFX1\\SPRITES\\MONSTERS\\HEROFACE - NUBRIX'  # the title names it as typed
wait_title "$long\$"
xdotool click 4
wait_title "$long \\(zoom 2x\\)\$"
window_size
scale=$(( 2 * (width / 320 < height / 200 ? width / 320 : height / 200) ))
left=$(( (width - 112 * scale) / 2 )) top=$(( (height - 80 * scale) / 2 ))
xdotool mousemove --window "$window" $(( left + (8 + 5) * scale + scale / 2 )) $(( top + (4 + 5) * scale + scale / 2 )) click 1
wait_title "${long/ - /\\* - } \\(zoom 2x\\)\$"
xdotool key ctrl+s
wait_title "$long \\(zoom 2x\\)\$"
end_editor
python3 - "$work/GFX1/SPRITES/MONSTERS/HEROFACE.BIN" <<'PY' || fail "HEROFACE.BIN"
import sys
bitmap = bytearray(open(sys.argv[1], "rb").read())
expected = bytearray(768)
expected[5 * 12] = 0x04  # canvas (5, 5)
assert bitmap == expected, "only canvas (5, 5), the click's, is lit: " + bitmap.hex()
PY
echo "a save under a 30-character name: the zoom and a click afterwards"
