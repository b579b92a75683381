#pragma once
// Waiting for the window's next event without SDL_WaitEventTimeout. While that waits, SDL 2.26
// sends a wake-up message to the window on a second X connection for every event it queues;
// the X server may carry out a later destruction of the window, on the main connection, first.
// The message then fails with BadWindow, and the failure, read when SDL closes that connection,
// ends the process through Xlib's default error handler. Waiting on the X connection's descriptor
// sends no such message.
struct SDL_Window;

namespace nubrix::linux_host {

// The descriptor that the window's X events arrive on; -1 under a video driver other than X11.
int windowEventDescriptor(SDL_Window* window);

// Makes `lost(data)` the end of the process when an X connection breaks (the server gone, or
// this client killed by a window manager or xkill), in place of Xlib's exit with code 1. It runs
// inside the failing X call, so it must not return, and it must not call SDL or Xlib again.
void onDisplayLost(void (*lost)(void* data), void* data);

// Whether the window's X server answers a request within the time: one that is stopped or hung
// would hold every later call that waits for it. True under a video driver other than X11 and
// on a broken connection, whose own handler ends the run.
bool displayAnswers(SDL_Window* window, int milliseconds);

// Returns when the window has an event for SDL to report, the stop descriptor is readable, or the
// time is up (never, for a negative time); a signal cuts it short.
void waitForWindowEvent(int eventDescriptor, int stopDescriptor, int milliseconds);

}  // namespace nubrix::linux_host
