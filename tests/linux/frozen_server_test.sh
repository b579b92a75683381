#!/usr/bin/env bash
# An X server that stops answering (SIGSTOP) while the editor runs in a real window (Xvfb): a
# stop signal must still end the editor within a bound, the drawn picture kept as a history entry
# and its restore command named, the terminal as it was. Without a bound the window's teardown
# would wait for the server for ever.
# Usage: frozen_server_test.sh path/to/nubrix
set -u
binary=$(realpath "$1")
for tool in Xvfb xdotool script; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb=""
cleanup() {
  # A stopped server takes no signal but SIGKILL until it runs again.
  if [ -n "$xvfb" ]; then kill -CONT "$xvfb" 2>/dev/null; kill "$xvfb" 2>/dev/null; fi
  [ -f "$work/pid" ] && kill -KILL "$(cat "$work/pid")" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=../support/xvfb.sh
. "$(dirname "$(realpath "$0")")/../support/xvfb.sh"
export XDG_STATE_HOME="$work/state"
fail() { echo "FAIL: $*"; cat -v "$work/terminal.txt" 2>/dev/null | tail -n 5; exit 1; }
# A wait bounded only against a hang: a minute in steps of 20 ms.
wait_for() {
  for _ in $(seq 3000); do "$@" && return 0; sleep 0.02; done
  return 1
}

# The editor's own process id, for the signal: the shell that writes it becomes the editor.
cat >"$work/run.sh" <<'SCRIPT'
stty -g > "$1/before"
sh -c 'echo $$ > "$1/pid"; exec "$2"' sh "$1" "$2"
echo $? > "$1/code.tmp"
stty -g > "$1/after"
mv "$1/code.tmp" "$1/code"
SCRIPT

start_xvfb 1400x900
mkdir -p "$work/start"
(cd "$work/start" && exec script -qec "sh '$work/run.sh' '$work' '$binary'" /dev/null \
  </dev/null >"$work/terminal.txt" 2>&1) &
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^NUBRIX - F1: keys$' | head -n 1)
[ -n "$window" ] || fail "no window"
xdotool windowfocus --sync "$window"
wait_for sh -c "[ \"\$(xdotool getwindowfocus -f)\" = $window ]" || fail "no focus"
# The keys are drawn once the title tells of the zoom that a wheel click after them asked for.
xdotool key --delay 20 Right space
xdotool mousemove --window "$window" 640 400 click 4
title=""
for _ in $(seq 3000); do
  title=$(xdotool getwindowname "$window" 2>/dev/null) && [[ $title =~ zoom ]] && break
done
[[ $title =~ zoom ]] || fail "the keys were not drawn (title '$title')"

kill -STOP "$xvfb"
kill -TERM "$(cat "$work/pid")"
# The bound: the editor's own wait for the server is 3 seconds.
for _ in $(seq 750); do [ -f "$work/code" ] && break; sleep 0.02; done
[ -f "$work/code" ] || fail "the editor did not end within 15 seconds of SIGTERM"
code=$(cat "$work/code")
[ "$code" = 0 ] || fail "exit code $code, expected 0"
cmp -s "$work/before" "$work/after" || fail "the terminal was left as $(cat "$work/after")"
[ -z "$(ls -A "$work/start")" ] || fail "files in the start folder"
first=$(head -c 1 "$XDG_STATE_HOME/nubrix/history/1.BIN" | od -An -tx1 | tr -d ' ')
[ "$first" = 40 ] || fail "the entry's first byte is '$first', not the pixel's 40"
grep -q "the unsaved picture is in the history: .*--restore 1 for its files" "$work/terminal.txt" ||
  fail "no restore command named"
grep -q "the X server did not answer" "$work/terminal.txt" || fail "no line about the server"
echo "a stopped server: exit 0, entry 1"
