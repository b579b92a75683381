// Notes the time of every SDL_RenderCopy and SDL_RenderPresent in the file $NUBRIX_FRAME_LOG.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

// Only pointers to these are passed on, so declarations do without SDL's headers.
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;

namespace {

// Does nothing unless the variable is set, and drops a failed open or write silently, so that
// logging does not stop the program.
void note(const char* what) {
    const char* path = std::getenv("NUBRIX_FRAME_LOG");
    if (path == nullptr) return;
    // The steady clock is CLOCK_MONOTONIC, the clock of the script's time.monotonic_ns().
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    char line[64];
    const int length =
        std::snprintf(line, sizeof line, "%s %lld\n", what, static_cast<long long>(now.count()));
    // Opened for appending at each call, so a line goes to the end of what is there.
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = write(fd, line, static_cast<std::size_t>(length));
    close(fd);
}

// RTLD_NEXT looks behind this library in the search order and so finds SDL's own function; calling
// it by name would come back here.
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
    // Noted after the call, whereas a copy is noted before it: the two times enclose the work
    // between.
    next<Present>("SDL_RenderPresent")(renderer);
    note("present");
}
