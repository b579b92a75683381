#pragma once
// Waiting reads: single keys without echo, and a line typed and edited with echo and a cursor.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "screen/screen.h"

namespace nubrix {

struct LineEditor {
    std::string lineText;
    int editPos = 0;
    bool insertMode = false;
    int redraws = 0;  // how often the line was drawn again after a change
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
    std::optional<KeyPress> takeKey();
    KeyPress waitKeyShowingCursor();
    void typeText(std::string_view characters);
    void eraseText(int from, int count);
    void moveTo(int position);
    void redraw(int from, int oldLength);
    void moveCursorTo(int cell);

    Screen& screen_;
    LineEditor editor_;
    // The cell of the line, counted from its first, on which the text cursor stands.
    int cursorCell_ = 0;
};

}  // namespace nubrix
