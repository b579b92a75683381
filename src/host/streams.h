#pragma once
// The process's standard streams and the console bell.
#include <cstdint>
#include <optional>
#include <string_view>

namespace nubrix::host {

class Streams {
public:
    virtual ~Streams() = default;
    virtual bool inputIsTerminal() = 0;
    virtual bool outputIsTerminal() = 0;
    // The next byte of a redirected standard input, waiting for it; nothing at its end.
    virtual std::optional<std::uint8_t> readInputByte() = 0;
    // True when a byte of standard input can be had without blocking.
    virtual bool inputReady() = 0;
    virtual void writeOutput(std::string_view bytes) = 0;  // buffered
    virtual void flushOutput() = 0;
    virtual void bell() = 0;
    // A line for the user that the screen does not keep (the report of a failure in the graphics
    // mode, once its window is gone): standard error. Hosts without one drop it.
    virtual void writeError(std::string_view) {}
};

}  // namespace nubrix::host
