#!/bin/sh
# The editor as a whole process, measured from outside, printed as one table:
#   - scripted throughput: 200,000 cursor moves and toggles on redirected standard input,
#     SDL_VIDEODRIVER=dummy, standard output to /dev/null;
#   - start to the first presented frame that shows the page, windowless and in a real window
#     under Xvfb, with start to exit on empty input as an upper bound;
#   - the time from a key typed on the terminal to the frame that shows it;
#   - the processor time used while the editor waits 5 s for a key (bench/idle_cpu.sh);
#   - the peak resident memory;
#   - with valgrind installed, the instructions per scripted key, counted by callgrind.
#
# usage: bench/responsiveness.sh            RUNS=n sets the repetitions (default 7)
# The editor is $NUBRIX_BINARY, else build-bench/nubrix, else build/nubrix.
#
# The frame is seen without any help from the editor: a small library, built here and preloaded,
# wraps SDL_RenderCopy and SDL_RenderPresent and notes when each was called. The first present
# after the first copy is the first frame that shows the page (the one before it is the empty
# window). The clock starts just before the process is forked.
set -eu

. "$(dirname "$0")/editor_binary.sh"
runs="${RUNS:-7}"

folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT

cat >"$folder/frame_log.cpp" <<'EOF'
// Notes the time of every SDL_RenderCopy and SDL_RenderPresent in the file $NUBRIX_FRAME_LOG.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;

namespace {

void note(const char* what) {
    const char* path = std::getenv("NUBRIX_FRAME_LOG");
    if (path == nullptr) return;
    // The steady clock is CLOCK_MONOTONIC, the clock of the script's time.monotonic_ns().
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%s %lld\n", what,
                                     static_cast<long long>(now.count()));
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = write(fd, line, static_cast<std::size_t>(length));
    close(fd);
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* from,
                              const SDL_Rect* to) {
    using Copy = int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_Rect*);
    note("copy");
    return next<Copy>("SDL_RenderCopy")(renderer, texture, from, to);
}

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void (*)(SDL_Renderer*);
    next<Present>("SDL_RenderPresent")(renderer);
    note("present");
}
EOF
g++ -std=c++20 -O2 -Wall -Wextra -shared -fPIC -o "$folder/frame_log.so" "$folder/frame_log.cpp" -ldl

python3 "$here/bench/responsiveness.py" "$binary" "$folder" "$runs" "$here/bench/idle_cpu.sh"
