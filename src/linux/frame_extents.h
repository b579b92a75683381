#pragma once
// The window manager's frame around the window. Its size is known once the window manager has set
// _NET_FRAME_EXTENTS on the window; it may come late, and it may change while the window is open
// (SDL follows the property: SDL_GetWindowBordersSize).
struct SDL_Window;

namespace nubrix::linux_host {

// Asks the window manager for the frame of a window not yet shown (_NET_REQUEST_FRAME_EXTENTS) and
// waits at most `milliseconds` for its answer. False under a video driver other than X11, without a
// window manager that answers such requests, or when the time is up.
bool awaitFrameExtents(SDL_Window* window, int milliseconds);

}  // namespace nubrix::linux_host
