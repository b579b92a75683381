#include "linux/linux_host.h"

#include <unistd.h>

#include <csignal>

namespace nubrix::linux_host {
namespace {

// The one mutable global of the program: a signal handler can do no more than set a flag.
volatile std::sig_atomic_t stopSignal = 0;

void onStopSignal(int) { stopSignal = 1; }

}  // namespace

void installSignalHandlers() {
    struct sigaction stop{};
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    // No SA_RESTART: a waiting read or poll returns, and the program sees the flag.
    stop.sa_flags = 0;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGHUP, &stop, nullptr);
    std::signal(SIGINT, SIG_IGN);
    // A file-size limit then makes the write fail (EFBIG, a full disk) instead of ending the run.
    std::signal(SIGXFSZ, SIG_IGN);
}

bool stopSignalled() { return stopSignal != 0; }

LinuxHost::LinuxHost()
    : streams_(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO),
      terminal_(STDIN_FILENO),
      display_(streams_, terminal_),
      keyboard_(display_, terminal_) {}

LinuxHost::~LinuxHost() { display_.restoreStartup(); }

}  // namespace nubrix::linux_host
