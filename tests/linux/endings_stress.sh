#!/usr/bin/env bash
# The endings in a real window, many times over: Xvfb as the display, the keys typed with xdotool,
# the editor on a pseudo-terminal of its own so that it shows its return prompt. Three setups:
# no window manager; openbox; openbox with the editor started from a shell inside an xterm on the
# same display. In each, ERRORS endings by error 64 (a few moves, Space, Esc, S, abcdefghi, Enter,
# then a key at the prompt), BREAKS by Ctrl+C at the name prompt and QUITS by Esc Q. Every run
# must end with its exit code and leave `stty -g` of its terminal as it was before.
# In the xterm setup then INTERRUPTS ends by Ctrl+C typed in the xterm while the keys come from
# the window: the normal end, exit code 0, with the unsaved picture kept. Before openbox starts,
# one window is open without a window manager: it must be fitted again to the frame it then gets.
# Usage: endings_stress.sh path/to/nubrix [ERRORS BREAKS QUITS INTERRUPTS]   (default 40 20 20 10)
set -u
binary=$(realpath "$1")
errors=${2:-40}
breaks=${3:-20}
quits=${4:-20}
interrupts=${5:-10}
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }
for tool in xdotool openbox xterm python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT


# A screen of the first window's own 4x size: with a title bar, 4x no longer fits.
# shellcheck source=../support/xvfb.sh
. "$(dirname "$(realpath "$0")")/../support/xvfb.sh"
start_xvfb 1280x800
pids+=("$xvfb")
export XDG_STATE_HOME="$work/state"

# Runs a shell command on a new pseudo-terminal that is its controlling terminal, as a terminal
# emulator does, and keeps whatever it prints in a file. The offer to start again after an error
# gets another key than R: the run ends.
cat >"$work/on_pty.py" <<'PY'
import os, pty, sys
pid, master = pty.fork()
if pid == 0:
    os.execvp("sh", ["sh", "-c", sys.argv[1]])
printed = b""
with open(sys.argv[2], "wb") as shown:
    while True:
        try:
            data = os.read(master, 4096)
        except OSError:
            break
        if not data:
            break
        printed += data
        if b"Press R to start again" in printed:
            os.write(master, b"x")
            printed = b""
        shown.write(data)
        shown.flush()  # a failing run shows what it printed
os.waitpid(pid, 0)
PY

# The run itself, as the shell of the terminal runs it. Ctrl+C in the terminal reaches the shell
# too: like an interactive shell, it goes on.
cat >"$work/run.sh" <<EOF2
trap : INT
stty -g > "\$1/before"
"$binary"
echo \$? > "\$1/code.tmp"
stty -g > "\$1/after"
mv "\$1/code.tmp" "\$1/code"
EOF2

window_id() { xdotool search --onlyvisible --name '^NUBRIX - F1: keys$' 2>/dev/null | head -n 1; }
window_size() { xdotool getwindowgeometry "$1" 2>/dev/null | sed -n 's/.*Geometry: //p'; }
window_size_is() { [ "$(window_size "$1")" = "$2" ]; }
window_open() { [ -n "$(window_id)" ]; }
window_gone() { [ -z "$(window_id)" ]; }

runs=0
failures=0
# run_one SETUP KIND EXPECTED
run_one() {
  local setup=$1 kind=$2 expected=$3
  local dir="$work/run$runs"
  mkdir -p "$dir/start"
  runs=$((runs + 1))
  if [ "$setup" = xterm ]; then
    (cd "$dir/start" && exec xterm -T nubrix-terminal -geometry 80x25+0+0 -e sh "$work/run.sh" "$dir") >/dev/null 2>&1 &
  else
    (cd "$dir/start" && exec python3 "$work/on_pty.py" "sh '$work/run.sh' '$dir'" "$dir/terminal") >/dev/null 2>&1 &
  fi
  local runner=$!
  local kept_before terminal
  kept_before=$(find "$XDG_STATE_HOME" -type f 2>/dev/null | wc -l)
  pids+=("$runner")  # a failing run must not keep the cleanup waiting for it
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "FAIL: $setup $kind run $runs: the X server has gone"; cat "$work/xvfb.log"; exit 1
  fi
  if ! wait_for window_open; then
    echo "FAIL: $setup $kind run $runs: no window"; cat -v "$dir/terminal" 2>/dev/null | tail -n 5
    echo "the X server's log:"; tail -n 5 "$work/xvfb.log"
    ps -C nubrix -o pid,stat,wchan:30,args; xdotool search --name NUBRIX getwindowname %@ 2>&1; exit 1
  fi
  local window
  window=$(window_id)
  if [ "$setup" = bare ]; then
    xdotool windowfocus --sync "$window"
  else
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  fi
  if [ -n "${check_size:-}" ]; then
    # The window is fitted once the window manager has told its frame, however late that comes.
    if ! wait_for window_size_is "$window" "$check_size"; then
      echo "FAIL: $setup: the first window is $(window_size "$window"), expected $check_size"
      failures=$((failures + 1))
    fi
    check_size=
  fi
  case $kind in
    error) xdotool key --delay 15 Right Right Down space Escape s a b c d e f g h i Return ;;
    break) xdotool key --delay 15 Right space Escape s a b ctrl+c ;;
    quit) xdotool key --delay 15 Right space Escape q ;;
    # Ctrl+C typed in the terminal while the keys come from the window: the normal end.
    interrupt)
      xdotool key --delay 15 Right space
      local terminal
      terminal=$(xdotool search --onlyvisible --name '^nubrix-terminal$' | head -n 1)
      xdotool windowactivate --sync "$terminal"
      xdotool key ctrl+c ;;
  esac
  # The prompt discards the keys of its pause: a key again and again until the run has ended.
  local end=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$end" ]; do
    [ -f "$dir/code" ] && break
    if [ "$kind" = error ] || [ "$kind" = break ]; then
      if window_open; then
        xdotool key x 2>/dev/null
      elif [ "$setup" = xterm ] && [ "$kind" = error ]; then
        # The offer to start again, in the terminal: another key than R ends the run.
        terminal=$(xdotool search --onlyvisible --name '^nubrix-terminal$' 2>/dev/null | head -n 1)
        [ -n "$terminal" ] && xdotool windowactivate --sync "$terminal" key x 2>/dev/null
      fi
    fi
    sleep 0.05
  done
  # A run that did not end is hung up on, so that the wait for it is bounded too.
  [ -f "$dir/code" ] || kill "$runner" 2>/dev/null
  wait "$runner" 2>/dev/null
  local code
  code=$(cat "$dir/code" 2>/dev/null || echo none)
  if [ "$code" != "$expected" ]; then
    echo "FAIL: $setup $kind run $runs: exit code $code, expected $expected"; failures=$((failures + 1))
    [ -f "$dir/terminal" ] && grep -a "Error\|error\|failed\|opcode" "$dir/terminal" | tr -d '\033' | head -n 5
  elif ! cmp -s "$dir/before" "$dir/after"; then
    echo "FAIL: $setup $kind run $runs: the terminal was left as $(cat "$dir/after"), not $(cat "$dir/before")"
    failures=$((failures + 1))
  fi
  if [ "$kind" = interrupt ] && [ "$(find "$XDG_STATE_HOME" -type f 2>/dev/null | wc -l)" -le "$kept_before" ]; then
    echo "FAIL: $setup $kind run $runs: the unsaved picture was not kept"; failures=$((failures + 1))
  fi
  if [ -n "$(ls -A "$dir/start")" ]; then
    echo "FAIL: $setup $kind run $runs: files in the start folder: $(ls -A "$dir/start")"; failures=$((failures + 1))
  fi
  wait_for window_gone || { echo "FAIL: $setup $kind run $runs: the window stayed"; exit 1; }
}

run_setup() {
  local setup=$1
  local count_errors=0 count_breaks=0 count_quits=0
  local total=$((errors + breaks + quits)) k
  for k in $(seq 0 $((total - 1))); do
    # Interleaved, so that each kind of ending follows each other kind.
    case $((k % 4)) in
      0|2) if [ $count_errors -lt "$errors" ]; then run_one "$setup" error 64; count_errors=$((count_errors + 1)); continue; fi ;;
      1) if [ $count_breaks -lt "$breaks" ]; then run_one "$setup" break 130; count_breaks=$((count_breaks + 1)); continue; fi ;;
      3) if [ $count_quits -lt "$quits" ]; then run_one "$setup" quit 0; count_quits=$((count_quits + 1)); continue; fi ;;
    esac
    if [ $count_errors -lt "$errors" ]; then run_one "$setup" error 64; count_errors=$((count_errors + 1))
    elif [ $count_breaks -lt "$breaks" ]; then run_one "$setup" break 130; count_breaks=$((count_breaks + 1))
    else run_one "$setup" quit 0; count_quits=$((count_quits + 1)); fi
  done
  echo "$setup: $count_errors error endings, $count_breaks breaks, $count_quits quits"
}

# Without a window manager there are no borders: 4x fits the 1280 x 800 screen exactly.
check_size=1280x800
run_setup bare

# A window manager that comes after the window: the window, 4x at first, is fitted again to the
# frame it gets. Then Esc Q.
late="$work/late"
mkdir -p "$late/start"
(cd "$late/start" && exec python3 "$work/on_pty.py" "sh '$work/run.sh' '$late'" "$late/terminal") >/dev/null 2>&1 &
pids+=($!)
wait_for window_open || { echo "FAIL: no window before the window manager"; exit 1; }
window=$(window_id)
wait_for window_size_is "$window" 1280x800 || { echo "FAIL: without a window manager the window is $(window_size "$window")"; exit 1; }
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window' ||
  { echo "FAIL: openbox did not start"; exit 1; }
if wait_for window_size_is "$window" 960x600; then
  echo "late window manager: the window was fitted again to its frame"
else
  echo "FAIL: with a frame that came late the window stayed $(window_size "$window")"; failures=$((failures + 1))
fi
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key --delay 15 Escape q
wait_for test -f "$late/code" || { echo "FAIL: the late window's run did not end"; exit 1; }
[ "$(cat "$late/code")" = 0 ] || { echo "FAIL: the late window's run exits $(cat "$late/code")"; failures=$((failures + 1)); }

# With a title bar, 4x plus the frame does not fit; 3x does.
check_size=960x600
run_setup openbox
run_setup xterm
for _ in $(seq "$interrupts"); do run_one xterm interrupt 0; done
echo "xterm: $interrupts ends by Ctrl+C in the terminal"

kept=$(find "$XDG_STATE_HOME/nubrix/history" -maxdepth 1 -name '*.REC' 2>/dev/null | wc -l)
echo "$runs runs, $failures failures, $kept history entries kept"
[ "$failures" -eq 0 ]
