#include "linux/window_events.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

namespace nubrix::linux_host {

int windowEventDescriptor(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info)) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return ConnectionNumber(info.info.x11.display);
#endif
    return -1;
}

void waitForWindowEvent(int eventDescriptor, int milliseconds) {
    if (eventDescriptor < 0) {
        // Wayland's wake-up is a round trip to the compositor, harmless to a window going away.
        SDL_WaitEventTimeout(nullptr, milliseconds);
        return;
    }
    // The pump reads everything the connection holds, so the descriptor tells of the next event.
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    pollfd events{eventDescriptor, POLLIN, 0};
    poll(&events, 1, milliseconds);
}

}  // namespace nubrix::linux_host
