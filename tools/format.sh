#!/usr/bin/env bash
# The tree's C++ files in the house style (.clang-format at the top), with clang-format 14, whose
# output the style was fixed with: another version formats some lines differently. The .inc tables
# are written by their tools (tools/make_font_table.py) and left as those write them.
#   tools/format.sh          formats every file in place
#   tools/format.sh --check  changes nothing; names each line that differs and fails (CTest runs it)
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  "") options=(-i) ;;
  --check) options=(--dry-run -Werror) ;;
  *) echo "usage: tools/format.sh [--check]" >&2; exit 2 ;;
esac
format=clang-format-14
command -v "$format" >/dev/null || format=clang-format
if ! "$format" --version | grep -q "version 14\."; then
  echo "format.sh: clang-format 14 is needed (apt-get install clang-format-14)" >&2
  exit 1
fi
find src tests fuzz bench web -name node_modules -prune -o -type f \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 |
  sort -z | xargs -0 "$format" "${options[@]}"
