#!/usr/bin/env bash
# Soak: a million random key bytes for each seed, through redirected standard input into the built
# program (no window: SDL_VIDEODRIVER=dummy; standard output to /dev/null).
#
# The bytes are random, but drawn so that the soak always knows what the program is doing: in the
# edit loop any byte but Esc, now and then Esc and a menu byte, at the name prompt a name (valid,
# too long, with a forbidden byte, or broken off with Ctrl+C). So it knows where a run must end and
# how: it cuts each run's input there, starts the program again on the rest in the same folder, and
# checks the exit code of every run. After each run the folder may hold only whole pictures (a
# 768-byte bitmap and the 64-line listing of the same bytes) or, from a run that failed, prefixes.
#
#   bench/soak.sh [SEED...]        seeds 1 2 3 4 when none are given
#   NUBRIX_BINARY=path/to/nubrix   the program (default build-bench/nubrix, else build/nubrix)
#   KEYS=1000000                   key bytes for each seed
set -euo pipefail
. "$(dirname "$0")/editor_binary.sh"
seeds=("$@")
[[ ${#seeds[@]} -gt 0 ]] || seeds=(1 2 3 4)

exec python3 "$here/bench/soak.py" "$binary" "${KEYS:-1000000}" "${seeds[@]}"
