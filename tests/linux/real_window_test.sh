#!/usr/bin/env bash
# Drives the editor in a real X window: Xvfb as the display, a pseudo-terminal as standard input
# (so the keys come from the window), keys typed with xdotool. The keys move the cursor, toggle
# two pixels and then load a missing file, which ends the program with error 53; standard output
# is a file, so no prompt waits, and the snapshot shows the page as the keys left it.
# Usage: real_window_test.sh path/to/nubrix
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

cd "$work" || exit 1
NUBRIX_SNAPSHOT="$work/snapshot.png" script -qec "$binary > $work/stdout.txt" /dev/null \
  </dev/null >"$work/terminal.txt" 2>&1 &
editor=$!

window=$(timeout 60 xdotool search --sync --onlyvisible --name '^NUBRIX - F1: keys$' | head -n 1)
xdotool windowfocus --sync "$window"
xdotool key --delay 20 Right Right space Down Right space Escape l n o n e Return
wait "$editor"
status=$?

if [ "$status" -ne 53 ]; then
  echo "FAIL: exit code $status, expected 53"; cat "$work/stdout.txt" "$work/terminal.txt"; exit 1
fi
python3 - "$work/snapshot.png" "$(dirname "$(realpath "$0")")/../support" <<'PY' || exit 1
import pathlib, sys
sys.path.insert(0, sys.argv[2])
from png_rgb import read_png
width, height, rows = read_png(pathlib.Path(sys.argv[1]))
pixel = lambda x, y: tuple(rows[y][x * 3:x * 3 + 3])
cyan, black = (85, 255, 255), (0, 0, 0)
lit = [(x - 112, y - 68) for y in range(68, 132) for x in range(112, 208) if pixel(x, y) != black]
assert (width, height) == (320, 200), (width, height)
assert lit == [(2, 0), (3, 1)], lit
assert pixel(110, 66) == cyan, "the outer frame"
print("real window: cursor moves and toggles reached the page")
PY
