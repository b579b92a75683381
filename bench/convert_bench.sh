#!/usr/bin/env bash
# PNG to the editor's .BIN and .INC pair on N mixed 96 x 64 files (default 10,000: 1-bit and
# 8-bit grey, RGB, RGBA, palette), on the disk and on tmpfs (/dev/shm): nubrix-convert with one
# thread and with every processor, beside its floors (bench/floors: the kernel's file work alone,
# libpng's decode alone, and both in one process) and the lookup-table Pillow script
# convert_bench_pillow.py. Each
# figure is the best of RUNS runs (default 3); the ratios are printed at the end. It checks first
# that the converter and Pillow wrote the same files.
# Usage: bench/convert_bench.sh [N]. Needs a build with -DNUBRIX_BENCH=ON in build-bench (or
# BENCH_BUILD), python3 with Pillow (Debian: python3-pil) and bc.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
count="${1:-10000}"
runs="${RUNS:-3}"
build="${BENCH_BUILD:-$here/build-bench}"
for program in nubrix-convert floor_files floor_decode; do
    if [ ! -x "$build/$program" ]; then
        echo "convert_bench.sh: no $build/$program; cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DNUBRIX_BENCH=ON" >&2
        exit 2
    fi
done
python=""
for candidate in /usr/bin/python3 python3; do
    if command -v "$candidate" >/dev/null && "$candidate" -c 'import PIL' 2>/dev/null; then python="$candidate"; break; fi
done
if [ -z "$python" ]; then
    echo "convert_bench.sh: no python3 with Pillow (Debian: python3-pil)" >&2
    exit 2
fi
convert="$build/nubrix-convert"
disk="$(mktemp -d "${TMPDIR:-/tmp}/convert-bench.XXXXXX")"
memory="$(mktemp -d /dev/shm/convert-bench.XXXXXX)"
trap 'rm -rf "$disk" "$memory"' EXIT

# Random pictures in five kinds of PNG, black and white in each, so that every reader agrees.
mkdir "$disk/png"
"$python" - "$disk/png" "$count" <<'PY'
import os, random, sys
from PIL import Image
random.seed(1)
for i in range(int(sys.argv[2])):
    picture = Image.frombytes("1", (96, 64), bytes(random.getrandbits(8) for _ in range(768)))
    kind = i % 5
    image = [picture, picture.convert("L"), picture.convert("RGB"), picture.convert("RGBA"),
             picture.convert("P")][kind]
    image.save(os.path.join(sys.argv[1], "P%05d.png" % i))
PY
cp -r "$disk/png" "$memory/png"

# The best of the runs, in seconds, of a command run in the input folder on every input, with a
# fresh output folder ../out.
best() {
    local root="$1" fastest="" start end elapsed
    shift
    for _ in $(seq "$runs"); do
        rm -rf "$root/out" && mkdir "$root/out"
        start=$(date +%s.%N)
        (cd "$root/png" && "$@" ./*.png >/dev/null)
        end=$(date +%s.%N)
        elapsed=$(echo "$end - $start" | bc -l)
        if [ -z "$fastest" ] || [ "$(echo "$elapsed < $fastest" | bc -l)" = 1 ]; then fastest="$elapsed"; fi
    done
    echo "$fastest"
}

# The converter and Pillow agree on every file.
mkdir "$disk/ours"
(cd "$disk/png" && "$convert" --to bin --output-dir "$disk/ours" ./*.png)
mkdir "$disk/pillow"
(cd "$disk/png" && "$python" "$here/bench/convert_bench_pillow.py" "$disk/pillow" ./*.png)
if ! diff -r -q "$disk/ours" "$disk/pillow" >/dev/null; then
    echo "convert_bench.sh: nubrix-convert and Pillow wrote different files" >&2
    exit 1
fi
rm -rf "$disk/ours" "$disk/pillow"

processors=$(nproc)
printf '%-36s %12s %12s\n' "PNG to .BIN + .INC, $count files" "disk (s)" "tmpfs (s)"
declare -A seconds
for root in disk memory; do
    folder="${!root}"
    seconds[files,$root]=$(best "$folder" "$build/floor_files" ../out)
    seconds[decode,$root]=$(best "$folder" "$build/floor_decode")
    seconds[both,$root]=$(best "$folder" "$build/floor_files" -d ../out)
    seconds[one,$root]=$(best "$folder" "$convert" -j 1 --to bin --output-dir ../out)
    seconds[all,$root]=$(best "$folder" "$convert" --to bin --output-dir ../out)
    seconds[pillow,$root]=$(best "$folder" "$python" "$here/bench/convert_bench_pillow.py" ../out)
done
row() { printf '%-36s %12.3f %12.3f\n' "$1" "${seconds[$2,disk]}" "${seconds[$2,memory]}"; }
row "floor: the file work alone" files
row "floor: libpng's decode alone" decode
row "floor: both in one process" both
row "nubrix-convert -j 1" one
row "nubrix-convert, $processors threads" all
row "Pillow with lookup tables" pillow
ratio() { echo "$1 / $2" | bc -l; }
for root in disk memory; do
    floor=$(echo "${seconds[files,$root]} + ${seconds[decode,$root]}" | bc -l)
    printf '%s: one thread %.2fx the sum of the floors, %.2fx both in one process (%.1f us a picture against %.1f and %.1f); Pillow %.2fx one thread; %d threads %.2fx one thread (%.0f pictures a second)\n' \
        "$root" "$(ratio "${seconds[one,$root]}" "$floor")" "$(ratio "${seconds[one,$root]}" "${seconds[both,$root]}")" \
        "$(echo "${seconds[one,$root]} * 1000000 / $count" | bc -l)" "$(echo "$floor * 1000000 / $count" | bc -l)" \
        "$(echo "${seconds[both,$root]} * 1000000 / $count" | bc -l)" \
        "$(ratio "${seconds[pillow,$root]}" "${seconds[one,$root]}")" "$processors" \
        "$(ratio "${seconds[one,$root]}" "${seconds[all,$root]}")" "$(ratio "$count" "${seconds[all,$root]}")"
done
echo "(best of $runs runs)"
