#!/usr/bin/env bash
# tools/lint_commit.sh on a repository of its own: one commit a case, each either clean or with the
# one fault the linter must name; merges left alone; the default range only what came after the
# convention's start.
set -u
lint=$(realpath "$(dirname "$(realpath "$0")")/../../tools/lint_commit.sh")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# Nothing of the user's git set-up or of a repository around the test: its own HOME and
# configuration folder, no system configuration.
unset GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE GIT_CONFIG_GLOBAL
export HOME=$work XDG_CONFIG_HOME=$work GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=Test \
  GIT_AUTHOR_EMAIL=test@example.org GIT_COMMITTER_NAME=Test GIT_COMMITTER_EMAIL=test@example.org
export GIT_AUTHOR_DATE=2027-01-03T00:00:00Z GIT_COMMITTER_DATE=2027-01-03T00:00:00Z
git init -q -b main repo && cd repo || exit 1
git commit -q --allow-empty -m "Start: the first commit"
failures=0

# A commit of `lines` new lines with `message`.
commit() {
  local lines=$1 message=$2
  seq "$lines" >>"file$RANDOM.txt"
  git add -A && git commit -q --cleanup=verbatim -m "$message"
}

body='\n\nWhy it changed, in a line or two.'
long_subject="Area: $(printf 'x%.0s' $(seq 66))"  # 72 characters
# lines # message (\n a new line) # the fault expected, or nothing
cases=(
  "3#Editor: a small change#"
  "40#Editor: a larger change$body#"
  "3#$long_subject#"
  "3#${long_subject}y#the subject has 73 characters; at most 72"
  "3#nubrix-convert: the area may be a program's name#"
  "3#Linux host: or two words#"
  "3#no area at all#the subject is not \"Area: what\""
  "3#Editor:no space#the subject is not \"Area: what\""
  "3#Editor: ends in a period.#the subject ends in a period"
  "3#fixup! Editor: a small change#a fixup or work in progress"
  "3#Editor: a subject\nrunning on#the second line is not blank"
  "40#Editor: a larger change without a body#40 lines changed and no body"
)
for entry in "${cases[@]}"; do
  IFS='#' read -r lines message expected <<<"$entry"
  printf -v message '%b' "$message"
  commit "$lines" "$message"
  output=$("$lint" HEAD~1..HEAD 2>/dev/null)
  code=$?
  if [ -z "$expected" ]; then
    if [ $code -ne 0 ] || [ -n "$output" ]; then
      echo "FAIL: \"$message\" is clean, the linter says ($code): $output"
      failures=$((failures + 1))
    fi
  elif [ $code -ne 1 ] || [[ $output != *"$expected"* ]] || [ "$(printf '%s\n' "$output" | wc -l)" -ne 1 ]; then
    echo "FAIL: \"$message\": expected the one fault \"$expected\", got ($code): $output"
    failures=$((failures + 1))
  fi
done

# A merge is left alone, whatever its subject; the commits it brings in are not.
git checkout -q -b side HEAD~3
commit 3 "Side: a clean commit"
git checkout -q main
git merge -q --no-ff -m "Merge branch 'side' into main, with a subject far longer than seventy-two characters" side
if ! "$lint" HEAD~1..HEAD >/dev/null || ! "$lint" HEAD^1..HEAD >/dev/null; then
  echo "FAIL: a merge was linted"
  failures=$((failures + 1))
fi

# Without a range: only the commits made after the convention's start, not the history before it.
export GIT_COMMITTER_DATE=2026-12-01T00:00:00Z GIT_AUTHOR_DATE=2026-12-01T00:00:00Z
commit 3 "an old subject without an area"
if ! "$lint" >/dev/null; then
  echo "FAIL: a commit from before the convention was linted"
  failures=$((failures + 1))
fi
unset GIT_COMMITTER_DATE GIT_AUTHOR_DATE
export GIT_COMMITTER_DATE=2027-01-04T00:00:00Z GIT_AUTHOR_DATE=2027-01-04T00:00:00Z
commit 3 "a new subject without an area"
output=$("$lint" 2>/dev/null)
if [ $? -ne 1 ] || [[ $output != *"a new subject without an area"* ]] || [[ $output == *"an old subject"* ]]; then
  echo "FAIL: without a range, the new commit alone is linted: $output"
  failures=$((failures + 1))
fi

if [ $failures -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "every case as expected"
