#pragma once
// The whole program on a given host: the editor, and the end sequence that every ending runs.
#include <string>

#include "host/host.h"
#include "screen/screen.h"

namespace nubrix {

struct ProgramSettings {
    std::string snapshotPath;  // where to write the screen as a PNG before the end; empty: nowhere
    ScreenLimits screenLimits{};
    int promptPauseMilliseconds = 500;
};

// Runs the program from start to end and gives its exit code.
int runProgram(host::Host& host, const ProgramSettings& settings);

}  // namespace nubrix
