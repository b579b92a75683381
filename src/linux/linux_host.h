#pragma once
// The PC's services on Linux, for main() to hand to the system.
#include "host/streams.h"
#include "host/display.h"
#include "host/keyboard.h"
#include "linux/linux_streams.h"
#include "linux/linux_display.h"
#include "linux/linux_keyboard.h"
#include "linux/terminal.h"

namespace nubrix::linux_host {

// SIGTERM, SIGHUP and every other signal whose default ends the process ask for the normal end
// (see stopSignalled), the real-time ones and those the C library keeps for itself included;
// SIGINT (see interruptStops), SIGPIPE and SIGXFSZ are ignored; a fault or an abort puts the
// terminal back before it ends the process, and so does exit(); a fault signal sent by another
// process asks for the normal end, after which endAsSentFault() gives it its own ending; SIGCONT
// gives the terminal its raw mode again. Call once, before the host is made.
void installSignalHandlers();
// A signal has asked for the normal end.
bool stopSignalled();
// Readable once a signal has asked for the normal end (-1 before installSignalHandlers): a wait
// for input includes it.
int stopDescriptor();
// After the end: the default action of a fault signal that another process sent, if one came.
void endAsSentFault();
// While the keys come from the window, SIGINT (Ctrl+C in the terminal) asks for the normal end;
// otherwise it is ignored, and Ctrl+C typed in the terminal is a key.
void interruptStops(bool on);

// Standard input, output and error of the process, the window and the terminal. A terminal on
// standard input is put in raw mode at once, so that no key typed from the start is echoed; its
// mode is put back by the display's restoreStartup() or, at the latest, by the destructor.
class LinuxHost {
public:
    LinuxHost();
    ~LinuxHost();
    LinuxHost(const LinuxHost&) = delete;
    LinuxHost& operator=(const LinuxHost&) = delete;

    LinuxDisplay& display() { return display_; }
    LinuxKeyboard& keyboard() { return keyboard_; }
    host::Streams& streams() { return streams_; }

private:
    LinuxStreams streams_;
    RawTerminal terminal_;
    LinuxDisplay display_;
    LinuxKeyboard keyboard_;
};

}  // namespace nubrix::linux_host
