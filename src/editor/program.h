#pragma once
// The whole program on a given host: the editor, and the end sequence that every ending runs.
#include <functional>

#include "host/host.h"
#include "screen/screen.h"

namespace nubrix {

struct ProgramSettings {
    // Runs just before the display of start-up is put back: the snapshot of the screen.
    std::function<void(const Screen&)> snapshot;
    ScreenLimits screenLimits{};
    int promptPauseMilliseconds = 500;
};

// Runs the program from start to end and gives its exit code.
int runProgram(host::Host& host, const ProgramSettings& settings);

}  // namespace nubrix
