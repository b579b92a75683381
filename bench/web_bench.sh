#!/bin/sh
# The web page's figures (bench/web_bench.js): builds the page with make web, brings in the
# browser tests' playwright-core, and drives Debian's chromium on the loopback.
#
# usage: bench/web_bench.sh        LOADS=15 KEYS=300 IDLE_SECONDS=30 by default
set -eu
cd "$(dirname "$0")/.."
make -s web >/dev/null 2>&1 || { echo "make web failed" >&2; exit 1; }
[ -d tests/web/node_modules/playwright-core ] || (cd tests/web && npm ci --no-audit --no-fund)
exec node bench/web_bench.js
