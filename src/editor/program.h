#pragma once
// The whole program on a given host: the editor, and the end sequence that every ending runs.
#include <functional>
#include <optional>
#include <string>

#include "host/host.h"
#include "layout/pointer_keys.h"
#include "layout/window_view.h"
#include "picture/picture_format.h"
#include "screen/screen.h"

namespace nubrix {

// A picture that would be lost, as the two files of a save, and why: "quit", "error" or "break"
// (an ending), "new" (the canvas N clears) or "replaced NAME" (the old files of a save over them).
struct LostPicture {
    std::string why;
    std::string bitmap;   // the .BIN's bytes
    std::string listing;  // the .INC's
};

struct ProgramSettings {
    // Runs just before the display of start-up is put back: the snapshot of the screen.
    std::function<void(const Screen&)> snapshot;
    // Keeps what would be lost, only when standard input is not redirected (a scripted run can
    // replay its keys): at an ending, before the end sequence touches the display, and at N, a
    // canvas that is neither blank nor a bitmap this run saved or loaded; in a save, the old files
    // it replaces when they differ from what it writes. False when the picture could be neither
    // kept nor handed to the user: N and S then raise 57 and drop nothing. It must not throw.
    std::function<bool(const LostPicture&)> keep;
    // Given, once the editor runs, a way to ask for the canvas an ending would keep if it came
    // now: for a host that can lose its display in the middle of a service call and must end the
    // run there. The way serves until runProgram returns.
    std::function<void(std::function<std::optional<Bitmap>()>)> watchUnsaved;
    // Told the picture's name and whether it is modified whenever that changes while the edit
    // loop waits: the host's title and its Ctrl+S.
    std::function<void(const layout::PictureName&)> pictureName;
    // The name the picture has from the start, as if the blank canvas had been saved under it:
    // the title shows it, and it is modified once the canvas differs. Empty for none.
    std::string startName;
    ScreenLimits screenLimits{};
    int promptPauseMilliseconds = 500;
};

// The lit pixels of a bitmap, for a host's key queue to type onto the canvas at a start (a picture
// resumed from the history, or the page's last session).
layout::CanvasPixels litPixels(const Bitmap& bitmap);

// Runs the program from start to end and gives its exit code.
int runProgram(host::Host& host, const ProgramSettings& settings);

}  // namespace nubrix
