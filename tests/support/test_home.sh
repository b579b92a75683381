#!/usr/bin/env bash
# The home of a test run. plant FOLDER: a fresh HOME in FOLDER/home, with a history where the
# editor keeps one when XDG_STATE_HOME is not set, and its listing (names and checksums) kept
# outside it; check FOLDER: that history is byte for byte as planted, nothing added or taken.
# Usage: test_home.sh plant|check FOLDER
set -eu
folder=${2:?}
history="$folder/home/.local/state/nubrix/history"
listing() { (cd "$history" && find . -print0 | LC_ALL=C sort -z | xargs -0 stat -c '%n %F %s' &&
  find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum); }
case $1 in
plant)
  rm -rf "${folder:?}/home" "${folder:?}/state"
  mkdir -p "$history" "$folder/state"
  # Some entry's bytes: any change shows in the checksums.
  head -c 768 /dev/urandom >"$history/1.BIN"
  printf ".DB \$00\r\n" >"$history/1.INC"
  printf 'when 0\nwhy quit\nfolder /nowhere\n' >"$history/1.REC"
  listing >"$folder/planted.txt"
  ;;
check)
  if ! listing | diff -u "$folder/planted.txt" -; then
    echo "FAIL: the run changed the history planted in its HOME, $history"; exit 1
  fi
  echo "the planted history is as it was"
  ;;
*)
  echo "usage: test_home.sh plant|check FOLDER" >&2; exit 2
  ;;
esac
