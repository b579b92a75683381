#pragma once
// The process's standard input, output and error on Linux.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/streams.h"

namespace nubrix::linux_host {

class LinuxStreams : public host::Streams {
public:
    LinuxStreams(int inputFd, int outputFd, int errorFd);
    ~LinuxStreams() override;  // writes what is still buffered
    LinuxStreams(const LinuxStreams&) = delete;
    LinuxStreams& operator=(const LinuxStreams&) = delete;

    bool inputIsTerminal() override { return inputTerminal_; }
    bool outputIsTerminal() override { return outputTerminal_; }
    int outputFd() const { return outputFd_; }
    // Waits for a new block of input only when the buffered one is used up, and writes the
    // buffered output before that wait. A stop request (stopSignalled) is the end of the input.
    std::optional<std::uint8_t> readInputByte() override;
    bool inputReady() override;
    void writeOutput(std::string_view bytes) override;
    void flushOutput() override;
    void bell() override;
    void writeError(std::string_view bytes) override;  // after what is buffered for the output

private:
    bool readBlock();
    void writeAll(std::string_view bytes);

    int inputFd_;
    int outputFd_;
    int errorFd_;
    bool inputTerminal_;
    bool outputTerminal_;
    bool errorTerminal_;
    std::vector<std::uint8_t> input_;
    std::size_t inputPosition_ = 0;
    std::size_t inputEnd_ = 0;
    std::string output_;
    bool outputGone_ = false;
};

}  // namespace nubrix::linux_host
