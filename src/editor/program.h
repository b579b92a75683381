#pragma once
// The whole program on a given host: the editor, and the end sequence that every ending runs.
#include <functional>
#include <optional>

#include "host/host.h"
#include "picture/picture_format.h"
#include "screen/screen.h"

namespace nubrix {

struct ProgramSettings {
    // Runs just before the display of start-up is put back: the snapshot of the screen.
    std::function<void(const Screen&)> snapshot;
    // Runs after the end sequence when the picture would be lost: standard input is not
    // redirected (a scripted run can replay its keys), and the canvas is neither blank nor a
    // bitmap that this run saved or loaded. It must not throw.
    std::function<void(const Bitmap&)> rescue;
    // Runs when N is about to clear a picture that would be lost, by the same rule. It must not
    // throw.
    std::function<void(const Bitmap&)> clearing;
    // Runs each time the editor is about to wait for a key, with the picture that would be lost
    // if the run ended now (nothing when none would): a host that can go away between two keys
    // keeps it from there. It must not throw.
    std::function<void(const std::optional<Bitmap>&)> waiting;
    ScreenLimits screenLimits{};
    int promptPauseMilliseconds = 500;
};

// Runs the program from start to end and gives its exit code.
int runProgram(host::Host& host, const ProgramSettings& settings);

}  // namespace nubrix
