/*
 * Gets an X11 window manager to announce the size of a window's frame before the window is shown.
 * awaitFrameExtents first checks that the request is supported, then sends it and looks for the
 * answer as a property on the window until it is there or the time is up. In a build without SDL's
 * X11 driver it returns false at once.
 */
#include "linux/frame_extents.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <chrono>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

namespace nubrix::linux_host {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// The window manager lists the requests it answers in _NET_SUPPORTED on the root window.
bool windowManagerSupports(Display* display, Atom feature) {
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so up to 4096 atoms are read.
    if (XGetWindowProperty(display, DefaultRootWindow(display), supported, 0, 4096, False, XA_ATOM, &type,
                           &format, &count, &left, &data) != Success)
        return false;
    bool found = false;
    if (type == XA_ATOM && format == 32) {
        // Xlib hands out format 32 data as an array of long, whatever the size of long, which is
        // why it can be read as Atom.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == feature;
    }
    if (data != nullptr) XFree(data);
    return found;
}

bool hasProperty(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // A missing property also returns Success, with type None, so the type and the count decide.
    // The extents are four numbers: left, right, top and bottom.
    const bool read = XGetWindowProperty(display, window, property, 0, 4, False, XA_CARDINAL, &type, &format,
                                         &count, &left, &data) == Success;
    if (data != nullptr) XFree(data);
    return read && type == XA_CARDINAL && count == 4;
}

}  // namespace
#endif

bool awaitFrameExtents(SDL_Window* window, int milliseconds) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL needs the version filled in before the call to know the layout of the structure.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    // Without this check a window manager that ignores the request would cost the caller the whole
    // waiting time.
    if (!windowManagerSupports(display, request)) return false;
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = xwindow;
    message.xclient.message_type = request;
    message.xclient.format = 32;
    // EWMH has such requests sent to the root window with these two masks, where the window
    // manager listens.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &message);
    XFlush(display);
    // Each look at the property is a round trip that leaves the events it meets queued for SDL;
    // the connection's descriptor then tells of the next message, such as the property's change,
    // unless the round trip has read that message already.
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    int queued = XEventsQueued(display, QueuedAlready);
    while (!hasProperty(display, xwindow, extents)) {
        const int nowQueued = XEventsQueued(display, QueuedAlready);
        // A changed count means that events have moved from the socket into Xlib's queue. poll
        // would not report those, so the property is looked at again before waiting.
        const bool arrived = nowQueued != queued;
        queued = nowQueued;
        if (arrived) continue;
        // Rounding up turns a remaining 0.3 ms into a wait of 1 ms; rounded down, it would end the
        // wait early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        // The result does not matter: after a message, a timeout or a signal the property is
        // checked once more before the clock is.
        poll(&connection, 1, static_cast<int>(left));
    }
    return true;
#else
    (void)window;
    (void)milliseconds;
    return false;
#endif
}

}  // namespace nubrix::linux_host
