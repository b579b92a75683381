// Waiting reads: single keys without echo, and the line input with its echo, editing keys and
// cursor.
#include "screen/line_input.h"

#include <algorithm>

#include "core/run_time_error.h"

namespace nubrix {
namespace {

constexpr int maxLineLength = 255;
constexpr std::size_t maxTypedAhead = 16;  // characters entered as one change

// Scan codes of the extended keys that the line input knows.
constexpr std::uint8_t scanF1 = 59;
constexpr std::uint8_t scanF10 = 68;
constexpr std::uint8_t scanHome = 71;
constexpr std::uint8_t scanLeft = 75;
constexpr std::uint8_t scanRight = 77;
constexpr std::uint8_t scanEnd = 79;
constexpr std::uint8_t scanInsert = 82;
constexpr std::uint8_t scanDelete = 83;
constexpr std::uint8_t scanCtrlLeft = 115;
constexpr std::uint8_t scanCtrlRight = 116;
constexpr std::uint8_t scanCtrlEnd = 117;
constexpr std::uint8_t scanF11 = 133;
constexpr std::uint8_t scanF12 = 134;

enum class Action {
    type,
    enter,
    backspace,
    deleteCharacter,
    eraseLine,
    tab,
    switchInsert,
    left,
    right,
    home,
    end,
    eraseToEnd,
    wordLeft,
    wordRight,
    switchKeyRow,
    lineFeed,
    breakLine,
    functionKey,
    refuse,
};

Action actionOf(const KeyPress& key, bool graphicsPage) {
    if (key.kind == KeyPress::Kind::breakKey) return Action::breakLine;
    if (key.kind == KeyPress::Kind::extended) {
        switch (key.code) {
        case scanHome:
            return Action::home;
        case scanLeft:
            return Action::left;
        case scanRight:
            return Action::right;
        case scanEnd:
            return Action::end;
        case scanInsert:
            return Action::switchInsert;
        case scanDelete:
            return Action::deleteCharacter;
        case scanCtrlLeft:
            return Action::wordLeft;
        case scanCtrlRight:
            return Action::wordRight;
        case scanCtrlEnd:
            return Action::eraseToEnd;
        case scanF11:
        case scanF12:
            return Action::functionKey;
        default:
            return key.code >= scanF1 && key.code <= scanF10 ? Action::functionKey : Action::refuse;
        }
    }
    switch (key.code) {
    case 1:
    case 4:
    case 15:
    case 16:
    case 17:
    case 19:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
        return Action::type;
    case 2:
        return Action::wordLeft;
    case 3:
        return Action::breakLine;
    case 5:
        return Action::eraseToEnd;
    case 6:
        return Action::wordRight;
    case 8:
        return Action::backspace;
    case 9:
        return Action::tab;
    case 10:
        return Action::lineFeed;
    case 11:
        return Action::home;
    case 13:
        return Action::enter;
    case 14:
        return Action::end;
    case 18:
        return Action::switchInsert;
    case 20:
        return Action::switchKeyRow;
    case 21:
    case 27:
        return Action::eraseLine;
    case 28:
        return Action::right;
    case 29:
        return Action::left;
    // On the graphics page 255 is a key without a binding.
    case 255:
        return graphicsPage ? Action::refuse : Action::type;
    default:
        return key.code >= 32 ? Action::type : Action::refuse;
    }
}

bool isWordCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The cursor of the line input, shown for as long as it lives: on the graphics page the cell
// inverted (its lower half in insert mode), in a text mode the terminal's cursor. It is taken away
// also when the wait ends the program, so that it never stays on the screen.
class ShownCursor {
public:
    ShownCursor(Screen& screen, bool insertMode)
        : screen_(screen),
          row_(screen.console().textRow),
          column_(screen.console().textColumn),
          insertMode_(insertMode) {
        if (screen_.screenMode() == 1) {
            invert();
        } else {
            screen_.setTextCursorShape(insertMode_ ? host::CursorShape::lowerHalf
                                                   : host::CursorShape::underline);
        }
    }
    ~ShownCursor() {
        if (screen_.screenMode() == 1) {
            invert();
        } else {
            screen_.setTextCursorShape(host::CursorShape::hidden);
        }
    }
    ShownCursor(const ShownCursor&) = delete;
    ShownCursor& operator=(const ShownCursor&) = delete;

private:
    void invert() {
        const int left = (column_ - 1) * 8;
        const int top = (row_ - 1) * 8;
        for (int y = top + (insertMode_ ? 4 : 0); y < top + 8; ++y) {
            for (int x = left; x < left + 8; ++x) screen_.setPixel(x, y, screen_.getPixel(x, y) ^ 3);
        }
    }

    Screen& screen_;
    int row_;
    int column_;
    bool insertMode_;
};

}  // namespace

KeyPress LineInput::waitKey() {
    while (true) {
        if (const auto key = screen_.takeKey()) return *key;
    }
}

std::string LineInput::readKeys(int count) {
    if (count < 0) raiseError(ErrorNumber::illegalFunctionCall);
    std::string keys;
    while (static_cast<int>(keys.size()) < count) {
        if (screen_.console().inputRedirected) {
            const auto byte = screen_.readInputByte();
            if (!byte) endProgram();
            keys += static_cast<char>(*byte);
        } else {
            // An extended key and Break give the code 0 alone; the scan code is not kept.
            const KeyPress key = waitKey();
            keys += key.kind == KeyPress::Kind::character ? static_cast<char>(key.code) : '\0';
        }
    }
    return keys;
}

std::string LineInput::readLine(std::string_view prompt) {
    for (const char c : prompt) screen_.printChar(static_cast<std::uint8_t>(c));
    editor_ = LineEditor{};
    cursorCell_ = 0;
    moveCursorTo(0);  // a pending wrap: the line starts at column 1 of the next row

    std::string typed;
    const auto enterTyped = [&] {
        if (typed.empty()) return;
        typeText(typed);
        typed.clear();
    };
    while (true) {
        std::optional<KeyPress> key;
        if (!typed.empty()) key = takeKey();
        if (!key) {
            enterTyped();
            key = waitKeyShowingCursor();
        }
        const Action action = actionOf(*key, screen_.screenMode() == 1);
        if (action == Action::type) {
            typed += static_cast<char>(key->code);
            if (typed.size() == maxTypedAhead) enterTyped();
            continue;
        }
        enterTyped();

        const std::string& text = editor_.lineText;
        const int length = static_cast<int>(text.size());
        int& pos = editor_.editPos;
        switch (action) {
        case Action::enter: {
            const int row = screen_.console().textRow;
            const int column = screen_.console().textColumn;
            moveTo(length);
            screen_.placeTextCursor(row, column);
            screen_.lineEnd();
            return editor_.lineText;
        }
        case Action::backspace:
            // At the start of the line it takes the first character instead.
            if (pos > 0) {
                eraseText(pos - 1, 1);
            } else {
                eraseText(0, std::min(length, 1));
            }
            break;
        case Action::deleteCharacter:
            eraseText(pos, pos < length ? 1 : 0);
            break;
        case Action::eraseLine:
            eraseText(0, length);
            editor_.insertMode = false;
            break;
        case Action::tab:
            typeText(std::string(static_cast<std::size_t>(8 - pos % 8), ' '));
            break;
        case Action::switchInsert:
            editor_.insertMode = !editor_.insertMode;
            break;
        case Action::left:
            moveTo(std::max(pos - 1, 0));
            break;
        case Action::right:
            if (pos < length) {
                moveTo(pos + 1);
            } else {
                editor_.insertMode = false;
                typeText(" ");
            }
            break;
        case Action::home:
            moveTo(0);
            break;
        case Action::end:
            moveTo(length);
            break;
        case Action::eraseToEnd:
            eraseText(pos, length - pos);
            editor_.insertMode = false;
            break;
        case Action::wordLeft: {
            int to = pos;
            while (to > 0 && !isWordCharacter(text[to - 1])) --to;
            while (to > 0 && isWordCharacter(text[to - 1])) --to;
            moveTo(to);
            break;
        }
        case Action::wordRight: {
            int to = pos;
            while (to < length && isWordCharacter(text[to])) ++to;
            while (to < length && !isWordCharacter(text[to])) ++to;
            moveTo(to);
            break;
        }
        case Action::switchKeyRow:
            screen_.switchKeyRow();
            break;
        case Action::lineFeed:
            editor_.insertMode = false;
            break;
        case Action::breakLine:
            moveTo(length);
            breakEnd();  // does not return
        case Action::refuse:
            screen_.beep();
            break;
        case Action::functionKey:
        case Action::type:  // collected above
            break;
        }
    }
}

// A key press that is waiting already, or none. The keyboard cannot be asked without taking the
// press, so the press is taken; a redirected input is asked.
std::optional<KeyPress> LineInput::takeKey() {
    if (!screen_.console().inputRedirected) return screen_.takeKey();
    if (!screen_.keyWaiting()) return std::nullopt;
    const auto byte = screen_.readInputByte();
    if (!byte) return std::nullopt;  // the end of the input: the wait that follows meets it again
    return KeyPress{KeyPress::Kind::character, *byte};
}

// The next key press, waiting for it with the cursor shown. A redirected input gives each byte as
// a typed character and fails at its end.
KeyPress LineInput::waitKeyShowingCursor() {
    std::optional<std::uint8_t> byte;
    {
        const ShownCursor cursor(screen_, editor_.insertMode);
        if (!screen_.console().inputRedirected) return waitKey();
        byte = screen_.readInputByte();
    }
    if (!byte) {
        moveTo(static_cast<int>(editor_.lineText.size()));
        raiseError(ErrorNumber::inputPastEndOfFile);
    }
    return KeyPress{KeyPress::Kind::character, *byte};
}

// Enters characters at editPos as one change; a line that would grow past its limit refuses all
// of them.
void LineInput::typeText(std::string_view characters) {
    std::string& text = editor_.lineText;
    const int pos = editor_.editPos;
    const int count = static_cast<int>(characters.size());
    const int oldLength = static_cast<int>(text.size());
    const int newLength = editor_.insertMode ? oldLength + count : std::max(oldLength, pos + count);
    if (newLength > maxLineLength) {
        screen_.beep();
        return;
    }
    if (editor_.insertMode) {
        text.insert(static_cast<std::size_t>(pos), characters);
    } else {
        text.replace(static_cast<std::size_t>(pos),
                     static_cast<std::size_t>(std::min(count, oldLength - pos)), characters);
    }
    editor_.editPos = pos + count;
    redraw(pos, oldLength);
}

// Takes count characters out of the line from `from` on; editPos comes to stand there.
void LineInput::eraseText(int from, int count) {
    if (count == 0) return;
    const int oldLength = static_cast<int>(editor_.lineText.size());
    editor_.lineText.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(count));
    editor_.editPos = from;
    redraw(from, oldLength);
}

// A cursor move: every one of them leaves insert mode.
void LineInput::moveTo(int position) {
    editor_.editPos = position;
    editor_.insertMode = false;
    moveCursorTo(position);
}

// Draws the line from its first changed character to its end, blanks the cells it no longer
// covers and puts the cursor on editPos.
void LineInput::redraw(int from, int oldLength) {
    ++editor_.redraws;
    moveCursorTo(from);
    const std::string& text = editor_.lineText;
    const int length = static_cast<int>(text.size());
    for (; cursorCell_ < std::max(length, oldLength); ++cursorCell_) {
        screen_.echoChar(cursorCell_ < length ? static_cast<std::uint8_t>(text[cursorCell_]) : ' ');
    }
    moveCursorTo(editor_.editPos);
}

// Moves the text cursor to a cell of the line: back across row boundaries by the cursor alone,
// forward by drawing the characters passed, so that the wrap and the scroll happen as they do for
// printed text.
void LineInput::moveCursorTo(int cell) {
    const ConsoleState& console = screen_.console();
    const std::string& text = editor_.lineText;
    for (; cursorCell_ > cell; --cursorCell_) {
        if (console.textColumn > 1) {
            screen_.placeTextCursor(console.textRow, console.textColumn - 1);
        } else {
            screen_.placeTextCursor(console.textRow - 1, console.gridWidth);
        }
    }
    for (; cursorCell_ < cell; ++cursorCell_) {
        screen_.echoChar(static_cast<std::uint8_t>(text[static_cast<std::size_t>(cursorCell_)]));
    }
    if (console.textColumn == console.gridWidth + 1) {
        // The cursor never waits past the last column: the first cell of the next row is drawn
        // and the cursor stands on it.
        const bool atEnd = cell >= static_cast<int>(text.size());
        screen_.echoChar(atEnd ? ' ' : static_cast<std::uint8_t>(text[static_cast<std::size_t>(cell)]));
        screen_.placeTextCursor(console.textRow, 1);
    }
}

}  // namespace nubrix
