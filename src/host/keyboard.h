#pragma once
// The keyboard as the PC firmware reported it: one character code and one scan code per press.
#include <optional>

#include "pc/keyboard.h"

namespace nubrix::host {

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // The next waiting key press, without waiting.
    virtual std::optional<pc::BiosKey> takeBiosKey() = 0;
    // Sleeps until an event may have arrived or the time is up, or with untilInput until an event
    // alone (a stop request is one); called when polls come back empty.
    static constexpr int untilInput = -1;
    virtual void waitForInput(int milliseconds) = 0;
    // The window was closed, or the process was asked to stop: the program ends normally.
    virtual bool endRequested() = 0;
    // The return prompt's pause: waits that long and throws away every key typed before its end.
    virtual void pauseDiscardingKeys(int milliseconds) = 0;
};

}  // namespace nubrix::host
