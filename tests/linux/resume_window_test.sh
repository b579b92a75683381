#!/usr/bin/env bash
# A typo in a real X window (Xvfb, xdotool), and R at the offer after it: the editor, started from
# a terminal in a folder of its own (`nubrix pics/`), draws a few pixels and loads a name that is
# not there, which ends it with 53 and keeps the picture. The last line on the terminal offers R;
# R starts the editor again with the picture on the canvas, which a save then writes: its bytes
# are the drawn pixels, bit for bit. The printed command, run as printed, restores them too. Then,
# with a window manager, a window closed (Alt+F4) with unsaved work shows for a moment that the
# picture was kept, and where, before it closes.
# Usage: resume_window_test.sh path/to/nubrix
set -u
binary=$(realpath "$1")
for tool in Xvfb xdotool openbox xprop python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
runner=""
trap '[ -n "$runner" ] && kill "$runner" 2>/dev/null; kill "$xvfb" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

# shellcheck source=../support/xvfb.sh
. "$(dirname "$(realpath "$0")")/../support/xvfb.sh"
start_xvfb 1400x900

fail() { echo "FAIL: $*"; cat -v "$work/terminal.txt" 2>/dev/null | tail -n 8; exit 1; }
# A bounded wait on a condition, in steps of 20 ms.
wait_for() {
  for _ in $(seq 3000); do "$@" && return 0; sleep 0.02; done
  return 1
}
window_id() { xdotool search --onlyvisible --name 'NUBRIX' 2>/dev/null | head -n 1; }
window_open() { [ -n "$(window_id)" ]; }
window_gone() { [ -z "$(window_id)" ]; }
offered() { grep -aq "Press R to start again with the picture (--resume 1)" "$work/terminal.txt" 2>/dev/null; }

# The terminal: a pseudo-terminal whose output goes to a file and whose input is a FIFO.
mkfifo "$work/keys"
cat >"$work/on_pty.py" <<'PY'
import os, pty, select, sys
pid, master = pty.fork()
if pid == 0:
    os.execvp(sys.argv[1], sys.argv[1:])
keys = os.open(sys.argv[0].replace("on_pty.py", "keys"), os.O_RDONLY | os.O_NONBLOCK)
with open(sys.argv[0].replace("on_pty.py", "terminal.txt"), "wb") as shown:
    while True:
        ready, _, _ = select.select([master, keys], [], [], 60)
        if not ready:
            break
        if keys in ready:
            typed = os.read(keys, 64)
            if typed:
                os.write(master, typed)
            continue
        try:
            data = os.read(master, 4096)
        except OSError:
            break
        if not data:
            break
        shown.write(data)
        shown.flush()
_, status = os.waitpid(pid, 0)
with open(sys.argv[0].replace("on_pty.py", "code"), "w") as code:
    code.write(str(os.waitstatus_to_exitcode(status)))
PY
exec {hold}<>"$work/keys"  # the FIFO stays open between the keys
mkdir "$work/pics"
(cd "$work" && exec python3 "$work/on_pty.py" "$binary" pics/) &
runner=$!

wait_for window_open || fail "no window"
window=$(window_id)
title=$(xdotool getwindowname "$window")
[ "$title" = "NUBRIX - F1: keys - C: is pics" ] || fail "the title is '$title'"
xdotool windowfocus --sync "$window"
# A stroke of five pixels on row 0, then Space on (4, 3) and (7, 3); then the typo.
xdotool key --delay 15 Return Right Right Right Right Return Down Down Down space Right Right Right space \
  Escape l r o b t Return
# The return prompt discards the keys of its pause: a key again and again until the window goes;
# Ctrl+S, a host command in the edit loop, is a key like any other there.
for _ in $(seq 600); do window_open || break; xdotool key ctrl+s 2>/dev/null; sleep 0.05; done
wait_for window_gone || fail "the window stayed after the error"
wait_for offered || fail "no offer of R on the terminal"
grep -aq "File not found" "$work/terminal.txt" || fail "no report of the typo"

printf r >&"$hold"
wait_for window_open || fail "R started no window"
window=$(window_id)
xdotool windowfocus --sync "$window"
xdotool key --delay 15 Escape s b a c k Return Escape q
wait_for test -f "$work/code" || fail "the resumed run did not end"
[ "$(cat "$work/code")" = 0 ] || fail "the resumed run exits $(cat "$work/code")"

python3 - "$work/pics/BACK.BIN" <<'PY' || fail "BACK.BIN is not the drawn picture"
import sys
bits = bytearray(768)
for column, row in [(0, 0), (1, 0), (2, 0), (3, 0), (4, 0), (4, 3), (7, 3)]:
    bits[row * 12 + column // 8] |= 0x80 >> (column % 8)
assert open(sys.argv[1], "rb").read() == bytes(bits)
PY

# The --restore command of the first run's line, run as printed from the shell's folder.
restore=$(grep -ao "in the history: .* --restore 1 for its files" "$work/terminal.txt" | head -n 1 |
  sed 's/.* to edit it, \(.*\) for its files/\1/')
case $restore in
  "cd $(realpath "$work/pics") && $binary --restore 1") ;;
  *) fail "the printed command is '$restore'" ;;
esac
(cd "$work" && sh -c "$restore" >/dev/null) || fail "'$restore' failed"
cmp -s "$work/pics/RESTORE1.BIN" "$work/pics/BACK.BIN" || fail "the restored picture differs"

# The window's close button: the note in the window, its title, then the line on the terminal.
openbox >"$work/openbox.log" 2>&1 &
wm=$!
wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window' || fail "openbox did not start"
rm -f "$work/code"
: >"$work/terminal.txt"
(cd "$work" && exec python3 "$work/on_pty.py" "$binary" pics/) &
runner=$!
wait_for window_open || fail "no window for the close"
window=$(window_id)
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key space
kept_title() { [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "NUBRIX - kept: nubrix --resume 2" ]; }
for _ in $(seq 100); do kept_title && break; xdotool key alt+F4 2>/dev/null; sleep 0.1; done
kept_title || fail "the closed window did not show that the picture was kept"
wait_for test -f "$work/code" || fail "the closed window's run did not end"
[ "$(cat "$work/code")" = 0 ] || fail "the closed window's run exits $(cat "$work/code")"
grep -aq "the unsaved picture is in the history: cd $(realpath "$work/pics") && $binary --resume 2 to edit it" \
  "$work/terminal.txt" || fail "no line on the terminal for the closed window"
kill "$wm" 2>/dev/null
echo "real window: after a typo, R and the printed command gave the picture back; a closed window told where it was kept"
