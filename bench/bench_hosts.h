#pragma once
// Host pieces of the benchmarks' own.
#include <deque>
#include <optional>
#include <string>

#include "files/channel_table.h"
#include "host/keyboard.h"

namespace nubrix {

// No screen or keyboard behind the device names: the benchmarks open only files.
class NoDevices : public CharacterDevices {
public:
    void printDeviceByte(std::uint8_t) override {}
    std::string readKeys(int count) override { return std::string(static_cast<std::size_t>(count), ' '); }
};

// A keyboard that finds nothing at every other poll, as a user's keys arrive: each key is taken
// only after the screen was brought up to date once.
class HesitantKeyboard : public host::Keyboard {
public:
    std::optional<pc::BiosKey> takeBiosKey() override {
        if (keys.empty()) return std::nullopt;
        hesitate_ = !hesitate_;
        if (hesitate_) return std::nullopt;
        const pc::BiosKey key = keys.front();
        keys.pop_front();
        return key;
    }
    void waitForInput(int) override {}
    bool endRequested() override { return false; }
    void pauseDiscardingKeys(int) override {}

    std::deque<pc::BiosKey> keys;

private:
    bool hesitate_ = false;
};

}  // namespace nubrix
