#include "linux/window_events.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <unistd.h>

namespace nubrix::linux_host {
namespace {

// Xlib's handler takes no data of its own: what it calls is kept here.
struct DisplayLost {
    void (*lost)(void*) = nullptr;
    void* data = nullptr;
};
DisplayLost displayLost;

constexpr int stopLookMilliseconds = 50;

#if defined(SDL_VIDEO_DRIVER_X11)
int onBrokenConnection(Display*) {
    if (displayLost.lost != nullptr) displayLost.lost(displayLost.data);
    _exit(1);  // not reached: `lost` ends the process
}
#endif

}  // namespace

void onDisplayLost(void (*lost)(void*), void* data) {
    displayLost = {lost, data};
#if defined(SDL_VIDEO_DRIVER_X11)
    XSetIOErrorHandler(onBrokenConnection);
#endif
}

int windowEventDescriptor(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info)) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return ConnectionNumber(info.info.x11.display);
#endif
    return -1;
}

void waitForWindowEvent(int eventDescriptor, int stopDescriptor, int milliseconds) {
    if (eventDescriptor < 0) {
        // Wayland's wake-up is a round trip to the compositor, harmless to a window going away.
        // SDL's wait cannot include the stop descriptor: a wait without end looks at it in steps.
        SDL_WaitEventTimeout(nullptr, milliseconds < 0 ? stopLookMilliseconds : milliseconds);
        return;
    }
    // The pump reads everything the connection holds, so the descriptor tells of the next event.
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    pollfd events[] = {{eventDescriptor, POLLIN, 0}, {stopDescriptor, POLLIN, 0}};
    poll(events, 2, milliseconds < 0 ? -1 : milliseconds);
}

}  // namespace nubrix::linux_host
