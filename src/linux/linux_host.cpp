#include "linux/linux_host.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace nubrix::linux_host {
namespace {

// The one mutable global of the program: a signal handler can do no more than set a flag.
volatile std::sig_atomic_t stopSignal = 0;

void onStopSignal(int) { stopSignal = 1; }

// A fault or an abort: the terminal first, then the signal's own ending (a core dump).
void onFatalSignal(int number) {
    restoreTerminalNow();
    std::signal(number, SIG_DFL);
    std::raise(number);
}

void onContinue(int) { reapplyRawMode(); }

void handle(int number, void (*handler)(int), int flags = 0) {
    struct sigaction action{};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(number, &action, nullptr);
}

}  // namespace

void installSignalHandlers() {
    // Every signal whose default is to end the process asks for the normal end instead, so that
    // the files are closed and the display is put back. No SA_RESTART: a waiting read or poll
    // returns, and the program sees the flag.
    for (const int number : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                             SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGXCPU})
        handle(number, onStopSignal);
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) handle(number, onStopSignal);
    // Ctrl+C is a key (but see interruptStops). Output to a standard output that has gone away is
    // dropped, and a write past the file-size limit fails as a full disk does.
    for (const int number : {SIGINT, SIGPIPE, SIGXFSZ}) std::signal(number, SIG_IGN);
    for (const int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
        handle(number, onFatalSignal, SA_NODEFER);
    handle(SIGCONT, onContinue, SA_RESTART);
    // A library that ends the process with exit() (Xlib's error handlers do) skips the end
    // sequence: the terminal still comes back.
    std::atexit(restoreTerminalNow);
}

bool stopSignalled() { return stopSignal != 0; }

void interruptStops(bool on) {
    if (on) {
        handle(SIGINT, onStopSignal);
    } else {
        std::signal(SIGINT, SIG_IGN);
    }
}

LinuxHost::LinuxHost()
    : streams_(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO),
      terminal_(STDIN_FILENO),
      display_(streams_, terminal_),
      keyboard_(display_, terminal_) {}

LinuxHost::~LinuxHost() { display_.restoreStartup(); }

}  // namespace nubrix::linux_host
