#!/usr/bin/env bash
# The zoom steps in a real X window (Xvfb, keys and wheel clicks from xdotool, screenshots with
# xwd). The editor runs twice with the same PC keys: once with the zoom keys and the wheel between
# them, once without. Both draw three pixels, open and leave the menu, save PIC and are ended by
# SIGTERM in the edit loop; their snapshots and saved files must be the same. The zoomed run steps
# up through every step with each of Ctrl+plus's keys and the wheel, down again, past the menu,
# across a resize and back to the whole page with Ctrl+0, and at the menu presses Ctrl+0 and turns
# the wheel, which must do nothing there; zoom_window_check.py checks its screenshots against the
# snapshot: each step at its scale, centred on the cursor, with its grid.
# Each window title is the sign that the picture it names was presented (the title is set after
# the present): the test waits for titles, not for time.
# Usage: zoom_window_test.sh path/to/nubrix
set -u
binary=$(realpath "$1")
checker="$(dirname "$(realpath "$0")")/zoom_window_check.py"
for tool in Xvfb xdotool xwd script python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

# shellcheck source=../support/xvfb.sh
. "$(dirname "$(realpath "$0")")/../support/xvfb.sh"
start_xvfb 1400x900

plain_title='^NUBRIX - F1: keys$'

fail() { echo "FAIL: $*"; cat "$folder/terminal.txt" 2>/dev/null; exit 1; }

wait_file() {
  wait_for test -e "$folder/$1" && return 0
  fail "no file $1"
}

shot() {
  xwd -id "$window" -silent >"$folder/$1.xwd" || fail "no screenshot $1"
  xdotool getwindowname "$window" >"$folder/$1.title"
}

start_editor() {
  folder="$work/$1"
  mkdir "$folder"
  (cd "$folder" && NUBRIX_SNAPSHOT="$folder/snapshot.png" script -qec "$binary" /dev/null \
    </dev/null >"$folder/terminal.txt" 2>&1) &
  editor=$!
  window=$(timeout 60 xdotool search --sync --onlyvisible --name "$plain_title" | head -n 1)
  xdotool windowfocus --sync "$window"
}

# SIGTERM ends the program normally at its next look at the keyboard.
end_editor() {
  kill -TERM "$(xdotool getwindowpid "$window")"
  wait "$editor"
  local status=$?
  [ "$status" -eq 0 ] || fail "exit code $status after SIGTERM"
}

start_editor zoomed
xdotool key --delay 20 space Right Right space Down Right space
# Up through the steps: Ctrl+=, Ctrl+plus (Shift and =), the wheel, the keypad's +.
step=1
for key in ctrl+equal ctrl+plus wheel ctrl+KP_Add ctrl+equal ctrl+equal ctrl+equal; do
  if [ "$key" = wheel ]; then
    xdotool mousemove --window "$window" 640 400 click 4
  else
    xdotool key "$key"
  fi
  case $step in 1) step=2 ;; 2) step=3 ;; 3) step=4 ;; 4) step=6 ;; 6) step=8 ;; 8) step=12 ;; 12) step=16 ;; esac
  wait_title "^NUBRIX \(zoom ${step}x\) - F1: keys$"
  shot "up$step"
done
xdotool key ctrl+minus
wait_title '^NUBRIX \(zoom 12x\) - F1: keys$'
shot down12
xdotool click 5
wait_title '^NUBRIX \(zoom 8x\) - F1: keys$'
shot down8
xdotool key Escape
wait_title "$plain_title"      # the menu is drawn outside the zoomed view
shot menu
xdotool key r
wait_title '^NUBRIX \(zoom 8x\) - F1: keys$'  # the menu is cleared, the step back
shot close
xdotool windowsize --sync "$window" 1000 700
xdotool key ctrl+KP_Subtract
wait_title '^NUBRIX \(zoom 6x\) - F1: keys$'  # the step, at the new window's scale
shot resized
xdotool key ctrl+0
wait_title "$plain_title"
shot whole
xdotool key ctrl+equal
wait_title '^NUBRIX \(zoom 2x\) - F1: keys$'
# At the menu Ctrl+0 is no PC key and the wheel no key at all: neither changes the step.
xdotool key Escape ctrl+0
xdotool click 4
xdotool key --delay 20 s p i c Return
wait_title '^pic - NUBRIX \(zoom 2x\)$'  # saved and back in the edit loop, the name shown
end_editor

start_editor plain
xdotool key --delay 20 space Right Right space Down Right space Escape r Escape s p i c Return
wait_file PIC.INC              # the name was taken; the end comes in the edit loop after the save
end_editor

python3 "$checker" "$work"
