#!/usr/bin/env bash
# The window lost under the editor, in a real X window (Xvfb): its connection cut by
# `xdotool windowkill` (as a window manager's force-quit or xkill does it) and its X server killed,
# each without a window manager and with openbox. Every run draws one pixel first; then it must
# exit with code 3, leave `stty -g` of its terminal as it was, keep the picture as a history entry
# "window-lost" and name the command that restores it.
# The keys are known to be drawn when the title tells of the zoom that a wheel click after them
# asked for (the title is set after the present): the test waits for titles, not for time.
# Usage: window_lost_test.sh path/to/nubrix
set -u
binary=$(realpath "$1")
for tool in Xvfb xdotool openbox xprop script python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=../support/xvfb.sh
. "$(dirname "$(realpath "$0")")/../support/xvfb.sh"
export XDG_STATE_HOME="$work/state"
history="$XDG_STATE_HOME/nubrix/history"

fail() { echo "FAIL: $*"; cat -v "$dir/terminal.txt" 2>/dev/null | tail -n 5; exit 1; }

cat >"$work/run.sh" <<'EOF'
stty -g > "$1/before"
"$2"
echo $? > "$1/code.tmp"
stty -g > "$1/after"
mv "$1/code.tmp" "$1/code"
EOF

runs=0
# run_one SETUP HOW: draws the pixel at (1, 0), then loses the window.
run_one() {
  local setup=$1 how=$2
  runs=$((runs + 1))
  dir="$work/run$runs"
  mkdir -p "$dir/start"
  (cd "$dir/start" && exec script -qec "sh '$work/run.sh' '$dir' '$binary'" /dev/null \
    </dev/null >"$dir/terminal.txt" 2>&1) &
  local runner=$!
  pids+=("$runner")
  local window
  window=$(timeout 60 xdotool search --sync --onlyvisible --name '^NUBRIX - F1: keys$' | head -n 1)
  [ -n "$window" ] || fail "$setup $how: no window"
  if [ "$setup" = bare ]; then
    xdotool windowfocus --sync "$window"
  else
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  fi
  # The window manager gives the focus after it has told that the window is active.
  wait_for sh -c "[ \"\$(xdotool getwindowfocus -f)\" = $window ]" || fail "$setup $how: no focus"
  xdotool key --delay 20 Right space
  xdotool mousemove --window "$window" 640 400 click 4
  local title="" end=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$end" ]; do
    title=$(xdotool getwindowname "$window" 2>/dev/null) && [[ $title =~ zoom ]] && break
    sleep 0.02
  done
  [[ $title =~ zoom ]] || fail "$setup $how: the keys were not drawn (title '$title')"
  case $how in
    windowkill) xdotool windowkill "$window" ;;
    server) kill "$xvfb"; wait "$xvfb" 2>/dev/null ;;
  esac
  wait_for test -f "$dir/code" || fail "$setup $how: the editor did not end"
  wait "$runner" 2>/dev/null
  local code
  code=$(cat "$dir/code")
  [ "$code" = 3 ] || fail "$setup $how: exit code $code, expected 3"
  cmp -s "$dir/before" "$dir/after" ||
    fail "$setup $how: the terminal was left as $(cat "$dir/after"), not $(cat "$dir/before")"
  [ -z "$(ls -A "$dir/start")" ] || fail "$setup $how: files in the start folder"
  local line
  line=$("$binary" --history | tail -n 1)
  [ "$(echo "$line" | cut -d ' ' -f 1)" = "$runs" ] || fail "$setup $how: the last entry is '$line'"
  [[ $line == *"  window-lost  $dir/start" ]] || fail "$setup $how: the last entry is '$line'"
  local first
  first=$(head -c 1 "$history/$runs.BIN" | od -An -tx1 | tr -d ' ')
  [ "$first" = 40 ] || fail "$setup $how: the entry's first byte is $first, not the pixel's 40"
  grep -q "nubrix --restore $runs" "$dir/terminal.txt" || fail "$setup $how: no restore command named"
  echo "$setup $how: exit 3, entry $runs"
}

start_openbox() {
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window' ||
    fail "openbox did not start"
}

start_xvfb 1400x900
pids+=("$xvfb")
run_one bare windowkill
start_openbox
run_one openbox windowkill
run_one openbox server

start_xvfb 1400x900
pids+=("$xvfb")
run_one bare server
