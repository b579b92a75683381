# shellcheck shell=bash
# Sourced by the real-window test scripts: start_xvfb WIDTHxHEIGHT starts an Xvfb of that screen
# on a free display, logged to $work/xvfb.log, and points the editor at it ($DISPLAY, no
# SDL_VIDEODRIVER); $xvfb is its process. A machine where it cannot start skips the test (77).
# The editor gets a HOME and an XDG_STATE_HOME in $work, also when a script is run by hand.
# shellcheck disable=SC2034,SC2154  # $work is the sourcing script's, and $xvfb is for it
start_xvfb() {
  # Xvfb picks a free display and tells its number once it is ready to serve.
  exec {displayfd}<> <(:)
  Xvfb -displayfd "$displayfd" -screen 0 "${1}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  if ! read -r -t 20 -u "$displayfd" number; then
    echo "SKIP: Xvfb cannot run here"; cat "$work/xvfb.log"; exit 77
  fi
  export DISPLAY=":$number"
  export HOME="$work/home" XDG_STATE_HOME="$work/state"
  mkdir -p "$HOME" "$XDG_STATE_HOME"
  unset SDL_VIDEODRIVER WAYLAND_DISPLAY
  # Under the sanitizers: the X and D-Bus client libraries keep a few allocations to the end, in
  # modules that are unloaded by then; our own code's leaks are checked by every other test.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
}
