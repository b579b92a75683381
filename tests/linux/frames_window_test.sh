#!/usr/bin/env bash
# An animation in a real X window (Xvfb, xdotool, xwd): three frames drawn with the mouse, each
# made with Insert, which saves the one before; the strip shows the three, the current one marked;
# F8's preview plays them (screenshots at two moments differ as the frames do); F7's onion skin
# shows frame 2 faintly over frame 3. The files hold what the keys made, and the page the program
# saw at the end (NUBRIX_SNAPSHOT) holds frame 3 alone, no onion skin, no strip.
# Usage: frames_window_test.sh path/to/nubrix
# shellcheck disable=SC2046  # $(at X Y) gives the two coordinates, split on purpose
set -u
binary=$(realpath "$1")
check=$(dirname "$(realpath "$0")")/frames_window_check.py
for tool in Xvfb xdotool xwd script python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
# The history of replaced pictures goes to the test's own folders.
export HOME="$work/home" XDG_STATE_HOME="$work/state"
mkdir -p "$HOME" "$XDG_STATE_HOME" "$work/pictures"

# shellcheck source=../support/xvfb.sh
. "$(dirname "$(realpath "$0")")/../support/xvfb.sh"
start_xvfb 1400x900

fail() { echo "FAIL: $*"; cat "$work/terminal.txt" 2>/dev/null; exit 1; }

(cd "$work/pictures" && NUBRIX_SNAPSHOT="$work/snapshot.png" script -qec "$binary" /dev/null </dev/null \
  >"$work/terminal.txt" 2>&1) &
editor=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name 'NUBRIX' | head -n 1)
xdotool windowfocus --sync "$window"

wait_title() {
  local title="" end=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$end" ]; do
    title=$(xdotool getwindowname "$window" 2>/dev/null) && [[ $title == "$1" ]] && return 0
    sleep 0.02
  done
  fail "the title stayed '$title', expected $1"
}
shot() { xwd -id "$window" -silent >"$work/$1.xwd" || fail "no screenshot $1"; }

# The first window is 1280 x 800: page pixel (x, y) is window pixel (4x, 4y) to (4x+3, 4y+3).
at() { echo $((4 * (112 + $1) + 2)) $((4 * (68 + $2) + 2)); }
# A line down canvas column $1 from row $2 to row $3.
line() {
  xdotool mousemove --window "$window" $(at "$1" "$2") mousedown 1 mousemove --window "$window" \
    $(at "$1" "$3") mouseup 1
}

line 10 5 40
xdotool key Escape s && xdotool type walk01 && xdotool key Return
wait_title "walk01 - NUBRIX"
xdotool key Insert
wait_title "walk02 - NUBRIX"
line 40 10 50
wait_title "walk02* - NUBRIX"
xdotool key Insert
wait_title "walk03 - NUBRIX"
line 70 20 60
xdotool key ctrl+s
wait_title "walk03 - NUBRIX"
# A key the edit loop takes after the save: the strip has been drawn with the saved frames.
xdotool key Right Left
shot strip

# The preview: screenshots until two show different frames, each one of the three.
xdotool key F8 Right Left
for k in $(seq 40); do
  shot "preview$k"
  python3 "$check" preview-frames "$work" "preview$k" >"$work/seen$k" || fail "preview $k: $(cat "$work/seen$k")"
  [[ $(sort -u "$work"/seen* | wc -l) -ge 2 ]] && break
done
[[ $(sort -u "$work"/seen* | wc -l) -ge 2 ]] || fail "the preview showed only frame $(cat "$work/seen1")"

# The onion skin: frame 2 faint under frame 3.
xdotool key F8 F7 Right Left
shot onion
# SIGTERM: the normal end at the next look at the keyboard, the page still on the screen.
kill -TERM "$(xdotool getwindowpid "$window")"
wait "$editor" || fail "exit code $? after SIGTERM"
python3 "$check" final "$work" || fail "the window's pictures"
echo "real window: three frames, the strip, the preview, the onion skin and the files"
