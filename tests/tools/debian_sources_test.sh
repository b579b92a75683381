#!/usr/bin/env bash
# tools/debian_sources.sh, which the page's build runs for the sources of its zlib, libpng and
# giflib: a package that is not installed and an archive out of reach each fail with a line that
# says so and name no folder; a source unpacked before is named again without a fetch. apt is
# pointed at a proxy on the loopback that answers nobody, so nothing leaves the machine; the
# script's apt state is in a folder of the test's own.
set -u
script=$(realpath "$(dirname "$(realpath "$0")")/../../tools/debian_sources.sh")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'Acquire::http::Proxy "http://127.0.0.1:9";\nAcquire::https::Proxy "http://127.0.0.1:9";\nAcquire::Retries "0";\n' \
    >"$work/apt.conf"
export APT_CONFIG=$work/apt.conf
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# run FOLDER PACKAGE...: the script's exit status, standard output and standard error.
run() {
    "$script" "$@" >"$work/out" 2>"$work/err"
    status=$?
}

run "$work/missing" nubrix-no-such-package-dev
[ "$status" -ne 0 ] || fail "a package that is not installed was taken"
[ ! -s "$work/out" ] || fail "a package that is not installed named a folder: $(cat "$work/out")"
grep -q "debian_sources.sh: nubrix-no-such-package-dev is not installed" "$work/err" ||
    fail "no line that says the package is not installed: $(cat "$work/err")"

run "$work/unreachable" zlib1g-dev
[ "$status" -ne 0 ] || fail "an archive out of reach was taken for a fetch"
[ ! -s "$work/out" ] || fail "an archive out of reach named a folder: $(cat "$work/out")"
grep -q "^debian_sources.sh: " "$work/err" || fail "no line of the script's own: $(cat "$work/err")"
[ -z "$(find "$work/unreachable" -name .unpacked)" ] || fail "a source counts as unpacked after a failed fetch"

# As an earlier build left it: the unpacked source of the installed version.
version=$(dpkg-query -W -f='${source:Version}' zlib1g-dev)
kept=$work/kept/zlib-${version#*:}
mkdir -p "$kept" && touch "$kept/.unpacked"
run "$work/kept" zlib1g-dev
[ "$status" -eq 0 ] || fail "a source unpacked before was fetched again: $(cat "$work/err")"
[ "$(cat "$work/out")" = "$kept" ] || fail "a source unpacked before was not named: $(cat "$work/out")"
[ ! -e "$work/kept/apt" ] || fail "apt was run for a source unpacked before"

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "every case passed"
