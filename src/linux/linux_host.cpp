#include "linux/linux_host.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace nubrix::linux_host {
namespace {

// The mutable globals of the program: a signal handler can do no more than set a flag. A fault
// signal that another process sent is a stop request too, whose own ending follows the end
// sequence.
volatile std::sig_atomic_t stopSignal = 0;
volatile std::sig_atomic_t sentFault = 0;
// Written once a stop is asked for, so that a wait that includes its read end returns even when
// the signal came just before the wait began.
int stopPipe[2] = {-1, -1};

void noteStop() {
    stopSignal = 1;
    if (stopPipe[1] < 0) return;
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = write(stopPipe[1], "", 1);
    errno = saved;
}

void onStopSignal(int) { noteStop(); }

// A fault or an abort of the program's own: the terminal first, then the signal's own ending (a
// core dump). The same signal sent from outside is no fault: the picture can still be kept.
void onFatalSignal(int number, siginfo_t* info, void*) {
    if (info != nullptr && info->si_code <= 0 && info->si_pid != getpid()) {
        sentFault = number;
        noteStop();
        return;
    }
    restoreTerminalNow();
    std::signal(number, SIG_DFL);
    std::raise(number);
}

void onContinue(int) { reapplyRawMode(); }

void handle(int number, void (*handler)(int), int flags = 0) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(number, &action, nullptr);
}

#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
// The kernel's own form of a signal action on these machines.
struct KernelAction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    std::uint64_t mask;
};
#endif

// The signals between SIGRTMIN and the last standard one (32 and 33 on glibc) are the C library's
// own, and sigaction refuses them; until the library uses them, their default ends the process.
// They get the stop handler from the kernel directly, with the return path that the C library
// gave SIGTERM's handler.
void handleLibrarySignals() {
#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
    KernelAction action{};
    if (syscall(SYS_rt_sigaction, SIGTERM, nullptr, &action, sizeof action.mask) != 0) return;
    for (int number = 32; number < SIGRTMIN; ++number) {
        KernelAction current{};
        if (syscall(SYS_rt_sigaction, number, nullptr, &current, sizeof current.mask) != 0) continue;
        // A handler of the C library's own stays; an ignored one (GNU make starts its commands
        // with both ignored) is taken over, as for every other ending signal.
        if (current.handler != SIG_DFL && current.handler != SIG_IGN) continue;
        syscall(SYS_rt_sigaction, number, &action, nullptr, sizeof action.mask);
    }
#endif
}

}  // namespace

void installSignalHandlers() {
    if (stopPipe[0] < 0 && pipe2(stopPipe, O_NONBLOCK | O_CLOEXEC) != 0) stopPipe[0] = stopPipe[1] = -1;
    // Every signal whose default is to end the process asks for the normal end instead, so that
    // the files are closed and the display is put back. No SA_RESTART: a waiting read or poll
    // returns, and the program sees the flag.
    for (const int number : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO,
                             SIGPWR, SIGSTKFLT, SIGXCPU})
        handle(number, onStopSignal);
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) handle(number, onStopSignal);
    // Ctrl+C is a key (but see interruptStops). Output to a standard output that has gone away is
    // dropped, and a write past the file-size limit fails as a full disk does.
    for (const int number : {SIGINT, SIGPIPE, SIGXFSZ}) std::signal(number, SIG_IGN);
    handleLibrarySignals();
    for (const int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
        struct sigaction action {};
        action.sa_sigaction = onFatalSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigaction(number, &action, nullptr);
    }
    handle(SIGCONT, onContinue, SA_RESTART);
    // A library that ends the process with exit() (Xlib's error handlers do) skips the end
    // sequence: the terminal still comes back.
    std::atexit(restoreTerminalNow);
}

bool stopSignalled() { return stopSignal != 0; }

int stopDescriptor() { return stopPipe[0]; }

void interruptStops(bool on) {
    if (on) {
        handle(SIGINT, onStopSignal);
    } else {
        std::signal(SIGINT, SIG_IGN);
    }
}

void endAsSentFault() {
    const int number = sentFault;
    if (number == 0) return;
    std::fflush(nullptr);
    std::signal(number, SIG_DFL);
    std::raise(number);
}

LinuxHost::LinuxHost()
    : streams_(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO),
      terminal_(STDIN_FILENO),
      display_(streams_, terminal_),
      keyboard_(display_, terminal_) {}

LinuxHost::~LinuxHost() { display_.restoreStartup(); }

}  // namespace nubrix::linux_host
