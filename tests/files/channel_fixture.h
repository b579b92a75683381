#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/channel_table.h"
#include "core/run_time_error.h"

namespace nubrix {

// The screen and keyboard of the channels: what each write call printed, and keys to read.
class RecordingDevices : public CharacterDevices {
public:
    void printDeviceByte(std::uint8_t byte) override { pending_ += static_cast<char>(byte); }
    void endDeviceWrite() override {
        writeCalls.push_back(pending_);
        pending_.clear();
    }
    std::string readKeys(int count) override {
        ++keyReads;
        std::string keys = typed.substr(0, static_cast<std::size_t>(count));
        typed.erase(0, keys.size());
        return keys;
    }

    std::vector<std::string> writeCalls;  // the bytes printed by each call, in order
    std::string typed;
    int keyReads = 0;

private:
    std::string pending_;
};

// The number of the RunTimeError an operation raises, 0 when it raises none.
template <typename Operation>
int errorOf(Operation&& operation) {
    try {
        operation();
    } catch (const RunTimeError& error) {
        return error.number();
    }
    return 0;
}

}  // namespace nubrix
