#!/bin/sh
# The processor time the editor uses while it waits for a key: it is started windowless
# (SDL_VIDEODRIVER=dummy) with a pseudo-terminal as standard input and output, given half a
# second to start, left waiting in the edit loop, then asked to stop with SIGTERM.
#
# usage: bench/idle_cpu.sh [-q] [-w] [seconds]      (default 5 seconds)
#   -q   one line for other scripts: wait_cpu_seconds total_cpu_seconds peak_rss_kib
#   -w   in a real window instead: SDL_VIDEODRIVER=x11 on the X display $DISPLAY
# The editor is $NUBRIX_BINARY, else build-bench/nubrix, else build/nubrix.
set -eu

quiet=0
driver=dummy
while [ $# -gt 0 ]; do
    case "$1" in
    -q) quiet=1 ;;
    -w) driver=x11 ;;
    *) break ;;
    esac
    shift
done
seconds="${1:-5}"

. "$(dirname "$0")/editor_binary.sh"

folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT

SDL_VIDEODRIVER="$driver" python3 "$(dirname "$0")/idle_cpu.py" "$binary" "$seconds" "$quiet" "$folder"
