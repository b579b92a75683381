#!/usr/bin/env bash
# Holds commits to the house convention (CONTRIBUTING.md): a subject "Area: what" of at most 72
# characters, without a closing period; a blank line between the subject and a body; a body that
# says why for any change of more than a few lines.
# Merges are left alone.
#   tools/lint_commit.sh            every commit made since the convention was written down
#   tools/lint_commit.sh RANGE      the commits of RANGE (as git rev-list takes it), e.g. main..HEAD
# Run in the repository to check. Prints each fault with its commit and exits 1 when there is one.
set -euo pipefail

# The convention holds for the commits made after this time (committer date); those made before,
# on any branch, stand as they were written.
since=2027-01-02T06:00:00Z
# More changed lines than this (renames not counted) need a body.
few_lines=20

case $# in
  0) commits=$(git rev-list --no-merges --reverse --since="$since" HEAD); range="the commits since $since" ;;
  1) commits=$(git rev-list --no-merges --reverse "$1"); range=$1 ;;
  *) echo "usage: tools/lint_commit.sh [RANGE]" >&2; exit 2 ;;
esac

faults=0
fault() {
  echo "$1: $2"
  faults=$((faults + 1))
}

for commit in $commits; do
  short=$(git rev-parse --short "$commit")
  subject=$(git log -1 --format=%s "$commit")
  message=$(git log -1 --format=%B "$commit")
  where="$short \"$subject\""
  if [[ $subject =~ ^(fixup|squash|amend)! ]] || [[ $subject =~ ^(WIP|wip)([^A-Za-z]|$) ]]; then
    fault "$where" "a fixup or work in progress; fold it into the commit it mends"
  elif ! [[ $subject =~ ^[A-Za-z0-9][A-Za-z0-9\ ._+/-]*:\ [^\ ] ]]; then
    fault "$where" "the subject is not \"Area: what\" (an area, a colon, a space, then what changed)"
  fi
  if [ ${#subject} -gt 72 ]; then
    fault "$where" "the subject has ${#subject} characters; at most 72"
  fi
  if [[ $subject == *. ]]; then
    fault "$where" "the subject ends in a period"
  fi
  second=$(printf '%s\n' "$message" | sed -n 2p)
  if [ -n "$second" ]; then
    fault "$where" "the second line is not blank; the body starts after a blank line"
  fi
  body=$(printf '%s\n' "$message" | sed -n '3,$p' | grep -v '^[[:space:]]*$' | grep -v '^[A-Za-z-]*: .*@' || true)
  changed=$(git show -M --numstat --format= "$commit" |
    awk '$1 != "-" { n += $1 + $2 } END { print n + 0 }')
  if [ -z "$body" ] && [ "$changed" -gt "$few_lines" ]; then
    fault "$where" "$changed lines changed and no body; say why in a body"
  fi
done

if [ "$faults" -gt 0 ]; then
  echo "lint_commit.sh: $faults fault(s) in $range" >&2
  exit 1
fi
