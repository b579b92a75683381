#pragma once
// The keyboard as the PC firmware reported it: one character code and one scan code per press.
#include <cstdint>
#include <optional>

namespace nubrix::host {

// Character 0 (or the enhanced prefixes 224 and 240) marks an extended key; {0, 0} is Break.
struct BiosKey {
    std::uint8_t character = 0;
    std::uint8_t scan = 0;
    bool operator==(const BiosKey&) const = default;
};

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // The next waiting key press, without waiting.
    virtual std::optional<BiosKey> takeKey() = 0;
    // Sleeps until an event may have arrived or the time is up; called when polls come back empty.
    virtual void waitForInput(int milliseconds) = 0;
    // The window was closed, or the process was asked to stop: the program ends normally.
    virtual bool endRequested() = 0;
    // The return prompt's pause: waits that long and throws away every key typed before its end.
    virtual void pauseDiscardingKeys(int milliseconds) = 0;
};

}  // namespace nubrix::host
