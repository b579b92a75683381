#include "linux/window_events.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#endif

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

bool displayAnswers(SDL_Window* window, int milliseconds) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info)) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem != SDL_SYSWM_X11) return true;
    xcb_connection_t* connection = XGetXCBConnection(info.info.x11.display);
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) return true;
    // The smallest request with a reply, awaited without blocking: Xlib's own calls would wait
    // for ever.
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(connection);
    xcb_flush(connection);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (true) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(connection, cookie.sequence, &reply, &error) != 0) {
            std::free(reply);
            std::free(error);
            return true;
        }
        if (xcb_connection_has_error(connection) != 0) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) return false;
        pollfd answer{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&answer, 1, static_cast<int>(left));
    }
#else
    (void)milliseconds;
    return true;
#endif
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
