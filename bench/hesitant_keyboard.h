#pragma once
// A keyboard that finds nothing at every other poll, as a user's keys arrive: each key is taken
// only after the screen was brought up to date once.
#include <deque>
#include <optional>

#include "host/keyboard.h"

namespace nubrix {

class HesitantKeyboard : public host::Keyboard {
public:
    std::optional<host::BiosKey> takeKey() override {
        if (keys.empty()) return std::nullopt;
        hesitate_ = !hesitate_;
        if (hesitate_) return std::nullopt;
        const host::BiosKey key = keys.front();
        keys.pop_front();
        return key;
    }
    void waitForInput(int) override {}
    bool endRequested() override { return false; }
    void pauseDiscardingKeys(int) override {}

    std::deque<host::BiosKey> keys;

private:
    bool hesitate_ = false;
};

}  // namespace nubrix
