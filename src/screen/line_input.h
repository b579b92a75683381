#pragma once
// Waiting reads: single keys without echo, and a line typed and edited with echo and a cursor.
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/screen.h"

namespace nubrix {

struct LineEditor {
    std::string lineText;
    int editPos = 0;
    bool insertMode = false;
};

class LineInput {
public:
    explicit LineInput(Screen& screen) : screen_(screen) {}

    // Takes key presses until one is delivered, without pause between the polls.
    KeyPress waitKey();
    std::string readKeys(int count);
    std::string readLine(std::string_view prompt);

    // The state of the line being read, or of the last one read.
    const LineEditor& lineEditor() const { return editor_; }

private:
    Screen& screen_;
    LineEditor editor_;
};

}  // namespace nubrix
