# shellcheck shell=bash
# Sourced by the real-window test scripts: start_xvfb WIDTHxHEIGHT starts an Xvfb of that screen
# on a free display, logged to $work/xvfb.log, and points the editor at it ($DISPLAY, no
# SDL_VIDEODRIVER); $xvfb is its process. A machine where it cannot start skips the test (77).
# The editor gets a HOME and an XDG_STATE_HOME in $work, also when a script is run by hand.
# shellcheck disable=SC2034,SC2154  # $work is the sourcing script's, and $xvfb is for it
start_xvfb() {
  # Xvfb picks a free display and tells its number once it is ready to serve.
  exec {displayfd}<> <(:)
  # -noreset: otherwise the server resets each time its last client leaves, and each xdotool call
  # is a client; on a loaded machine a client that connects during such a reset is refused, so
  # that the editor found "no display" and the test waited in vain for its window.
  Xvfb -displayfd "$displayfd" -screen 0 "${1}x24" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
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

# wait_for COMMAND...: runs the command every 20 ms until it succeeds; false when it has not within
# a minute of clock time (far more than a loaded machine needs, bounded only against a hang).
wait_for() {
  local end=$((SECONDS + 60))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.02
  done
}

# wait_title PATTERN: waits until the title of $window matches, for at most a minute; else fails
# with the title it had (through the sourcing script's fail).
wait_title() {
  local title="" end=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$end" ]; do
    title=$(xdotool getwindowname "$window" 2>/dev/null) && [[ $title =~ $1 ]] && return 0
    sleep 0.02
  done
  fail "the title stayed '$title', expected $1"
}
