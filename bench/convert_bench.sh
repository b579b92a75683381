#!/usr/bin/env bash
# PNG to the editor's .BIN and .INC pair: nubrix-convert in one call over N files of 96 x 64
# (default 10,000), beside the Pillow script convert_bench_pillow.py in one process on the same
# files. Prints conversions per second for each (the best of RUNS runs, default 3) and the ratio,
# after checking that both wrote the same files. Needs python3 with Pillow (Debian: python3-pil).
# Usage: bench/convert_bench.sh [N]; set NUBRIX_CONVERT to measure another binary.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
count="${1:-10000}"
runs="${RUNS:-3}"
convert="${NUBRIX_CONVERT:-}"
if [ -z "$convert" ]; then
    for candidate in "$here/build-bench/nubrix-convert" "$here/build/nubrix-convert"; do
        if [ -x "$candidate" ]; then convert="$candidate"; break; fi
    done
fi
if [ -z "$convert" ] || [ ! -x "$convert" ]; then
    echo "convert_bench.sh: no nubrix-convert binary; build it or set NUBRIX_CONVERT" >&2
    exit 2
fi
python=""
for candidate in /usr/bin/python3 python3; do
    if command -v "$candidate" >/dev/null && "$candidate" -c 'import PIL' 2>/dev/null; then python="$candidate"; break; fi
done
if [ -z "$python" ]; then
    echo "convert_bench.sh: no python3 with Pillow (Debian: python3-pil)" >&2
    exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/png"
# Random pictures, made into PNG files by nubrix-convert itself.
"$python" - "$work/bin" "$count" <<'PY'
import os, random, sys
random.seed(1)
for i in range(int(sys.argv[2])):
    with open(os.path.join(sys.argv[1], "P%05d.BIN" % i), "wb") as f:
        f.write(bytes(random.getrandbits(8) for _ in range(768)))
PY
(cd "$work/bin" && "$convert" --to png --output-dir "$work/png" ./*.BIN)

# The best of the runs, in seconds, of the command after the output folder's name.
best() {
    local output="$1" fastest="" start end elapsed
    shift
    for _ in $(seq "$runs"); do
        rm -rf "$output" && mkdir "$output"
        start=$(date +%s.%N)
        "$@"
        end=$(date +%s.%N)
        elapsed=$(echo "$end - $start" | bc -l)
        if [ -z "$fastest" ] || [ "$(echo "$elapsed < $fastest" | bc -l)" = 1 ]; then fastest="$elapsed"; fi
    done
    echo "$fastest"
}

cd "$work/png"
ours=$(best "$work/ours" "$convert" --to bin --output-dir "$work/ours" ./*.png)
pillow=$(best "$work/pillow" "$python" "$here/bench/convert_bench_pillow.py" "$work/pillow" ./*.png)
if ! diff -r -q "$work/ours" "$work/pillow" >/dev/null; then
    echo "convert_bench.sh: nubrix-convert and Pillow wrote different files" >&2
    exit 1
fi
if ! diff -r -q -x '*.INC' "$work/ours" "$work/bin" >/dev/null; then
    echo "convert_bench.sh: a bitmap did not survive PNG and back" >&2
    exit 1
fi
printf '%-28s %10s %14s\n' "PNG to .BIN + .INC" "seconds" "per second"
printf '%-28s %10.3f %14.0f\n' "nubrix-convert, one call" "$ours" "$(echo "$count / $ours" | bc -l)"
printf '%-28s %10.3f %14.0f\n' "Pillow, one process" "$pillow" "$(echo "$count / $pillow" | bc -l)"
printf 'ratio: %.2f (%d files, best of %d runs)\n' "$(echo "$pillow / $ours" | bc -l)" "$count" "$runs"
