# Sourced by the bench scripts: sets `here` to the project folder and `binary` to the editor to
# measure, $NUBRIX_BINARY, else build-bench/nubrix, else build/nubrix; stops when there is none.
here="$(cd "$(dirname "$0")/.." && pwd)"
binary="${NUBRIX_BINARY:-}"
if [ -z "$binary" ]; then
    for candidate in "$here/build-bench/nubrix" "$here/build/nubrix"; do
        if [ -x "$candidate" ]; then
            binary="$candidate"
            break
        fi
    done
fi
if [ -z "$binary" ] || [ ! -x "$binary" ]; then
    echo "$(basename "$0"): no editor binary; build it or set NUBRIX_BINARY" >&2
    exit 2
fi
