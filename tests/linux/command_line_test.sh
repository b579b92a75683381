#!/usr/bin/env bash
# The editor's arguments: --help and --version (-h, -V) answer on standard output and exit 0;
# anything else is a usage error on standard error with exit 2, and the editor does not start (no
# window, no keys read: standard input holds a save that must not happen). The help and the man
# page list every exit code.
# Usage: command_line_test.sh path/to/nubrix VERSION
set -u
binary=$(realpath "$1")
version=$2
source_dir=$(realpath "$(dirname "$(realpath "$0")")/../..")
man_page=$source_dir/docs/nubrix.1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export SDL_VIDEODRIVER=dummy XDG_STATE_HOME="$work/state"
failures=0

# arguments # exit code # a line expected on standard output # on standard error
usage="Usage: nubrix [-h | --help | -V | --version | --desktop]"
cases=(
  "--help#0#$usage#"
  "-h#0#$usage#"
  "--version#0#nubrix $version#"
  "-V#0#nubrix $version#"
  "-v#2##nubrix: unexpected argument '-v'"
  "picture.bin#2##nubrix: cannot load picture.bin: File not found"
  "nowhere/PICTURE#2##nubrix: cannot start in nowhere/: no folder that can be entered"
  "--resume x#2##nubrix: 'x' is not the number of an entry"
  "--resume 1 2#2##nubrix: too many arguments"
  "--resume 1#1##nubrix: the history in $work/state/nubrix/history has no entry 1"
  "--help --version#2##nubrix: too many arguments"
  "-h -V#2##nubrix: too many arguments"
  "--versions#2##$usage"
  "--history now#2##nubrix: --history takes no argument"
  "--show#2##nubrix: --show needs the number of an entry"
  "--show 0#2##nubrix: '0' is not the number of an entry"
  "--restore 1 A B#2##nubrix: --restore takes a number and at most one name"
  "NONE#2##nubrix: cannot load NONE.BIN: File not found"
  "A.B.X#2##nubrix: unexpected argument 'A.B.X'"
  "A.B.C#2##nubrix: cannot open A.B.C: No such file or directory"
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
# Every exit code the program can give, in the help and in the man page's EXIT STATUS.
exit_status=$(sed -n '/^\.SH "EXIT STATUS"/,/^\.SH "SEE ALSO"/p' "$man_page")
for code in 0 1 2 3 5 130 255; do
  grep -q "^  $code " help.txt || { echo "FAIL --help does not list exit code $code"; failures=$((failures + 1)); }
  grep -q "^\.BR\? $code\b" <<<"$exit_status" ||
    { echo "FAIL the man page does not list exit code $code"; failures=$((failures + 1)); }
done
# No arguments: the editor as before.
printf '\x1bSkeys\r\x1bQ' | "$binary" >/dev/null 2>&1
[ "$(stat -c %s KEYS.BIN 2>/dev/null)" = 768 ] || { echo "FAIL without arguments the editor did not save"; failures=$((failures + 1)); }
# make run, with the editor already built: a copy of the Makefile and .gitignore in a scratch
# repository, so that the source tree is left alone. The save lands in pictures/, which git ignores.
mkdir repository
cp "$source_dir/Makefile" "$source_dir/.gitignore" repository/
git -C repository init -q
printf '\x1bSkeys\r\x1bQ' |
  make -s -C repository -o deps-run -o build-editor BUILD="$(dirname "$binary")" run >make.txt 2>&1
status=$?
[ "$status" = 0 ] || { echo "FAIL make run exits $status: $(cat make.txt)"; failures=$((failures + 1)); }
grep -q "^Starting nubrix in pictures/" make.txt || { echo "FAIL make run does not say where it runs"; failures=$((failures + 1)); }
[ "$(stat -c %s repository/pictures/KEYS.BIN 2>/dev/null)" = 768 ] ||
  { echo "FAIL make run did not save into pictures/"; failures=$((failures + 1)); }
untracked=$(git -C repository status --porcelain | tr '\n' ' ')
[ "$untracked" = "?? .gitignore ?? Makefile " ] ||
  { echo "FAIL git status after make run: $untracked"; failures=$((failures + 1)); }
[ "$failures" = 0 ]
