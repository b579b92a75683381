#!/usr/bin/env bash
# The editor's arguments: --help and --version answer on standard output and exit 0; anything
# else is a usage error on standard error with exit 2, and the editor does not start (no window,
# no keys read: standard input holds a save that must not happen).
# Usage: command_line_test.sh path/to/nubrix VERSION
set -u
binary=$(realpath "$1")
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export SDL_VIDEODRIVER=dummy XDG_STATE_HOME="$work/state"
failures=0

# arguments # exit code # a line expected on standard output # on standard error
cases=(
  "--help#0#Usage: nubrix [--help | --version | --desktop]#"
  "--version#0#nubrix $version#"
  "-h#2##nubrix: unexpected argument '-h'"
  "picture.bin#2##nubrix: unexpected argument 'picture.bin'"
  "--help --version#2##nubrix: too many arguments"
  "--versions#2##Usage: nubrix [--help | --version | --desktop]"
  "--history now#2##nubrix: --history takes no argument"
  "--show#2##nubrix: --show needs the number of an entry"
  "--show 0#2##nubrix: '0' is not the number of an entry"
  "--restore 1 A B#2##nubrix: --restore takes a number and at most one name"
  "NONE#2##nubrix: cannot load NONE.BIN: File not found"
  "A.B.C#2##nubrix: unexpected argument 'A.B.C'"
)
for entry in "${cases[@]}"; do
  IFS="#" read -r arguments code out err <<<"$entry"
  # shellcheck disable=SC2086 # the arguments are split on purpose
  printf '\x1bSkeys\r\x1bQ' | "$binary" $arguments >stdout.txt 2>stderr.txt
  status=$?
  problem=""
  [ "$status" = "$code" ] || problem="exit $status, not $code"
  if [ -n "$out" ]; then
    grep -qxF -- "$out" stdout.txt || problem="$problem; standard output lacks '$out'"
    [ -s stderr.txt ] && problem="$problem; standard error is not empty"
  fi
  if [ -n "$err" ]; then
    grep -qxF -- "$err" stderr.txt || problem="$problem; standard error lacks '$err'"
    [ -s stdout.txt ] && problem="$problem; standard output is not empty"
  fi
  [ -e KEYS.BIN ] && problem="$problem; the editor ran and saved"
  if [ -n "$problem" ]; then
    echo "FAIL nubrix $arguments: ${problem#; }"
    failures=$((failures + 1))
  fi
  rm -f KEYS.BIN KEYS.INC
done
# The help names every environment variable the program reads.
"$binary" --help >help.txt
for variable in SDL_VIDEODRIVER NUBRIX_SNAPSHOT XDG_STATE_HOME; do
  grep -q "$variable" help.txt || { echo "FAIL --help does not name $variable"; failures=$((failures + 1)); }
done
# No arguments: the editor as before.
printf '\x1bSkeys\r\x1bQ' | "$binary" >/dev/null 2>&1
[ "$(stat -c %s KEYS.BIN 2>/dev/null)" = 768 ] || { echo "FAIL without arguments the editor did not save"; failures=$((failures + 1)); }
[ "$failures" = 0 ]
