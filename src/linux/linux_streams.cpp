#include "linux/linux_streams.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "linux/linux_host.h"

namespace nubrix::linux_host {
namespace {

// Scripted input runs at a million keys a second: one read and one write for this many bytes.
constexpr std::size_t blockSize = 64 * 1024;
// A wait for input or for room in the output looks at the stop request this often: the signal
// may come just before the wait starts.
constexpr int stopCheckMilliseconds = 100;
// A pipe with room takes this much without blocking.
constexpr std::size_t pipeAtom = 4096;

// Waits until fd is ready for `events`; false when a stop was requested first.
bool waitReady(int fd, short events) {
    pollfd ready{fd, events, 0};
    while (!stopSignalled()) {
        if (poll(&ready, 1, stopCheckMilliseconds) == 1) return true;
    }
    return false;
}

}  // namespace

LinuxStreams::LinuxStreams(int inputFd, int outputFd, int errorFd)
    : inputFd_(inputFd),
      outputFd_(outputFd),
      errorFd_(errorFd),
      inputTerminal_(isatty(inputFd) == 1),
      outputTerminal_(isatty(outputFd) == 1),
      errorTerminal_(isatty(errorFd) == 1),
      input_(blockSize) {
    output_.reserve(blockSize);
}

LinuxStreams::~LinuxStreams() { flushOutput(); }

std::optional<std::uint8_t> LinuxStreams::readInputByte() {
    // A stop request ends the input at once, however much of it keeps coming.
    if (stopSignalled()) return std::nullopt;
    if (inputPosition_ == inputEnd_) {
        flushOutput();
        if (!readBlock()) return std::nullopt;
    }
    return input_[inputPosition_++];
}

bool LinuxStreams::inputReady() {
    if (stopSignalled()) return true;  // its end is there to be read
    if (inputPosition_ < inputEnd_) return true;
    pollfd input{inputFd_, POLLIN, 0};
    if (poll(&input, 1, 0) != 1) return false;
    // Readable may also mean at its end; only a read tells.
    return readBlock();
}

bool LinuxStreams::readBlock() {
    while (waitReady(inputFd_, POLLIN)) {
        const ssize_t count = read(inputFd_, input_.data(), input_.size());
        if (count > 0) {
            inputPosition_ = 0;
            inputEnd_ = static_cast<std::size_t>(count);
            return true;
        }
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return false;
    }
    return false;
}

void LinuxStreams::writeOutput(std::string_view bytes) {
    if (output_.size() + bytes.size() > blockSize) flushOutput();
    if (bytes.size() >= blockSize) {
        writeAll(bytes);
        return;
    }
    output_ += bytes;
}

void LinuxStreams::flushOutput() {
    if (output_.empty()) return;
    writeAll(output_);
    output_.clear();
}

void LinuxStreams::writeAll(std::string_view bytes) {
    while (!bytes.empty() && !outputGone_) {
        // A stop request while the reader takes nothing: what is left has nowhere to go.
        if (!waitReady(outputFd_, POLLOUT)) {
            outputGone_ = true;
            return;
        }
        const ssize_t count = write(outputFd_, bytes.data(), std::min(bytes.size(), pipeAtom));
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (count <= 0) {
            outputGone_ = true;  // standard output is gone (EPIPE, EIO): its bytes are dropped
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

void LinuxStreams::writeError(std::string_view bytes) {
    flushOutput();
    while (!bytes.empty()) {
        const ssize_t count = write(errorFd_, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

void LinuxStreams::bell() {
    if (!errorTerminal_) return;
    const char bel = '\a';
    [[maybe_unused]] const ssize_t written = write(errorFd_, &bel, 1);
}

}  // namespace nubrix::linux_host
