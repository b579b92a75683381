#pragma once
// The whole program on a given host: the editor, and the end sequence that every ending runs.
#include <functional>

#include "host/host.h"
#include "layout/window_view.h"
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
    // Told the picture's name and whether it is modified whenever that changes while the edit
    // loop waits: the host's title and its Ctrl+S.
    std::function<void(const layout::PictureName&)> pictureName;
    ScreenLimits screenLimits{};
    int promptPauseMilliseconds = 500;
};

// Runs the program from start to end and gives its exit code.
int runProgram(host::Host& host, const ProgramSettings& settings);

}  // namespace nubrix
