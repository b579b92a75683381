// The character side of the screen: the grid of cells over the page or the text screen, printing,
// and the keyboard.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/run_time_error.h"
#include "pc/font.h"
#include "pc/keyboard.h"
#include "screen/screen.h"

namespace nubrix {
namespace {

constexpr int cellSize = 8;
// The view set by resetGrid ends at row 24, so scrolling or clearing that view leaves this row
// alone.
constexpr int keyRow = 25;
// After a key has been taken, the first empty poll returns at once and the second in a row waits
// for input, so a polling loop does not spin.
constexpr int emptyPollsBeforeSleep = 2;

}  // namespace

// In text mode the cell array is rebuilt together with text_.columns, because drawCell and
// scrollView index by that field while clearRows and redrawKeyRow run to gridWidth. In page mode
// the pixels are kept, apart from the key row.
void Screen::resetGrid(int columns) {
    state_.gridWidth = columns;
    state_.gridRows = 25;
    state_.viewTop = 1;
    state_.viewBottom = state_.gridRows - 1;
    state_.textRow = 1;
    state_.textColumn = 1;
    if (mode_ == 0) {
        text_.columns = columns;
        text_.rows = state_.gridRows;
        text_.cells.assign(static_cast<std::size_t>(columns * state_.gridRows), host::TextCell{});
        text_.cursor = host::CursorShape::hidden;
        ++text_.clears;
        textChanged_ = true;
    }
    // Comes last because it may draw, which needs the new width and an already resized cell array.
    redrawKeyRow();
}

// Row and column count from 1 and are not checked here, so callers must stay inside the grid. Row
// 2, column 3 is the pixel corner (16, 8) on the page, or cell index 42 in 40-column text. Drawing
// also marks the screen as taken, which turns teletypeOutput from the raw stream to the grid.
void Screen::drawCell(int row, int column, std::uint8_t c) {
    screenTaken_ = true;
    if (mode_ == 1) {
        const auto glyph = pc::glyphRows(c);
        const int left = (column - 1) * cellSize;
        const int top = (row - 1) * cellSize;
        for (int y = 0; y < cellSize; ++y) {
            std::uint8_t* pixel = &page_[static_cast<std::size_t>((top + y) * host::pageWidth + left)];
            // The highest bit of a glyph row is its leftmost pixel. Clear bits are written as 0,
            // so the new character fully replaces the old one.
            for (int x = 0; x < cellSize; ++x) pixel[x] = (glyph[y] & (0x80 >> x)) ? 3 : 0;
        }
        markWritten(top, cellSize);
        pageChanged_ = true;
    } else {
        text_.cells[static_cast<std::size_t>((row - 1) * text_.columns + column - 1)] = {c, 7};
        textChanged_ = true;
    }
}

void Screen::clearRows(int firstRow, int lastRow) {
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = 1; column <= state_.gridWidth; ++column) drawCell(row, column, ' ');
    }
}

// Moves the view up one row and blanks its last; the cursor is left to the caller. For rows 1 to
// 24 on the page, pixel rows 8 to 191 move to 0 to 183, and 184 to 191 are cleared.
void Screen::scrollView() {
    if (mode_ == 1) {
        const int top = (state_.viewTop - 1) * cellSize;
        const int bottom = state_.viewBottom * cellSize;  // one past the view's last pixel row
        std::uint8_t* base = page_.data();
        // The source and destination overlap whenever the view has more than two rows, so memcpy
        // would not do.
        std::memmove(base + top * host::pageWidth, base + (top + cellSize) * host::pageWidth,
                     static_cast<std::size_t>((bottom - top - cellSize) * host::pageWidth));
        std::memset(base + (bottom - cellSize) * host::pageWidth, 0,
                    static_cast<std::size_t>(cellSize * host::pageWidth));
        markWritten(top, bottom - top);
        pageChanged_ = true;
    } else {
        auto& cells = text_.cells;
        const auto rowStart = [&](int row) { return cells.begin() + (row - 1) * text_.columns; };
        std::copy(rowStart(state_.viewTop + 1), rowStart(state_.viewBottom + 1), rowStart(state_.viewTop));
        std::fill(rowStart(state_.viewBottom), rowStart(state_.viewBottom + 1), host::TextCell{});
        textChanged_ = true;
    }
}

// A label starts every 8 columns: "1" at column 1, "2" at column 9, and at 80 columns "10" at
// column 73. With the row switched off the same loop writes blanks over it.
void Screen::redrawKeyRow() {
    if (mode_ == 0) text_.keyRowShown = state_.keyRowOn && screenTaken_;
    if (!screenTaken_) return;
    for (int column = 1; column <= state_.gridWidth; ++column) {
        std::uint8_t c = ' ';
        if (state_.keyRowOn) {
            const std::string label = std::to_string((column - 1) / 8 + 1);
            const int offset = (column - 1) % 8;
            if (offset < static_cast<int>(label.size())) c = static_cast<std::uint8_t>(label[offset]);
        }
        drawCell(keyRow, column, c);
    }
}

// On the view's last row the text scrolls and the cursor stays on that row. From the key row the
// view scrolls too, but the cursor moves back into it.
void Screen::lineEnd() {
    state_.textColumn = 1;
    if (state_.textRow == state_.viewBottom) {
        scrollView();
    } else if (state_.textRow == keyRow) {
        scrollView();
        state_.textRow = state_.viewBottom;
    } else {
        ++state_.textRow;
    }
}

// Keeps outputColumn, which counts from 0, in step with what was written so that printText can
// judge the room left. A tab goes out as one byte but advances to the next multiple of 8: from 3
// to 8, from 8 to 16.
void Screen::writeRedirected(std::uint8_t c) {
    if (c == '\r' || c == '\n') {
        streams_.writeOutput("\r\n");
        state_.outputColumn = 0;
        return;
    }
    const char byte = static_cast<char>(c);
    streams_.writeOutput(std::string_view(&byte, 1));
    state_.outputColumn = c == '\t' ? (state_.outputColumn / 8 + 1) * 8 : state_.outputColumn + 1;
}

void Screen::printChar(std::uint8_t c) {
    if (state_.outputRedirected) {
        writeRedirected(c);
        return;
    }
    ConsoleState& s = state_;
    const bool onKeyRow = s.textRow == keyRow;
    switch (c) {
    case 7:
        beep();
        return;
    case 9:
        // Writes at least one space, then stops at columns 1, 9, 17 and so on. A tab from column
        // 40 of 40 ends at column 41, which passes the test and leaves the wrap pending.
        do printChar(' ');
        while ((s.textColumn - 1) % 8 != 0);
        return;
    case 10:
    case 13:
        lineEnd();
        return;
    case 11:
        s.textRow = s.viewTop;
        s.textColumn = 1;
        return;
    case 12:
        clearRows(s.viewTop, s.viewBottom);
        redrawKeyRow();
        s.textRow = s.viewTop;
        s.textColumn = 1;
        return;
    case 28:
        if (s.textColumn < s.gridWidth) {
            ++s.textColumn;
        } else if (!onKeyRow && s.textRow != s.viewBottom) {
            ++s.textRow;
            s.textColumn = 1;
        }
        return;
    case 29:
        if (s.textColumn > 1) {
            // After the last cell is filled the column is gridWidth + 1. At width 40, column 41
            // goes back to 40, and so does any greater value that placeTextCursor stored.
            s.textColumn = std::min(s.textColumn, s.gridWidth + 1) - 1;
        } else if (!onKeyRow && s.textRow != s.viewTop) {
            --s.textRow;
            s.textColumn = s.gridWidth;
        }
        return;
    case 30:
        if (!onKeyRow && s.textRow != s.viewTop) --s.textRow;
        return;
    case 31:
        if (!onKeyRow && s.textRow != s.viewBottom) ++s.textRow;
        return;
    default:
        echoChar(c);
    }
}

void Screen::echoChar(std::uint8_t c) {
    if (c == 13) {
        lineEnd();
        return;
    }
    // The wrap waits until another character arrives, so filling the last cell of the bottom row
    // does not scroll by itself.
    if (state_.textColumn == state_.gridWidth + 1) lineEnd();
    drawCell(state_.textRow, state_.textColumn, c);
    ++state_.textColumn;
}

// Text that does not fit on the rest of the line starts on a new one, unless it is already at a
// line start, where longer text simply wraps. At width 40 and column 36 there is room for 5
// characters; a sixth moves the whole text down.
void Screen::printText(std::string_view text) {
    if (text.empty()) return;
    const int room = state_.outputRedirected ? state_.gridWidth - state_.outputColumn
                                             : state_.gridWidth - state_.textColumn + 1;
    const bool atLineStart = state_.outputRedirected ? state_.outputColumn == 0 : state_.textColumn == 1;
    if (static_cast<int>(text.size()) > room && !atLineStart) printChar(13);
    for (const char c : text) printChar(static_cast<std::uint8_t>(c));
}

void Screen::printLine(std::string_view text) {
    printText(text);
    printChar('\r');
}

// The key row can be reached only while its labels are off. Both values are checked before either
// is stored.
void Screen::locate(int row, int column) {
    const ConsoleState& s = state_;
    const bool rowOk = (row >= s.viewTop && row <= s.viewBottom) || (row == keyRow && !s.keyRowOn);
    if (!rowOk || column < 1 || column > s.gridWidth) raiseError(ErrorNumber::illegalFunctionCall);
    state_.textRow = row;
    state_.textColumn = column;
}

// Unlike locate, this checks nothing, so the caller must supply a position that is valid for the
// grid.
void Screen::placeTextCursor(int row, int column) {
    state_.textRow = row;
    state_.textColumn = column;
}

void Screen::clearScreen() {
    if (mode_ == 0) ++text_.clears;
    clearRows(state_.viewTop, state_.viewBottom);
    redrawKeyRow();
    state_.textRow = state_.viewTop;
    state_.textColumn = 1;
}

void Screen::setTextWidth(int columns) {
    if (columns == state_.gridWidth) return;
    const bool available = mode_ == 0 ? (columns == 40 || columns == 80) : columns == 40;
    if (!available) raiseError(ErrorNumber::illegalFunctionCall);
    // Set before resetGrid, whose redrawKeyRow draws nothing until the screen is taken.
    screenTaken_ = true;
    resetGrid(columns);
}

void Screen::beep() { streams_.bell(); }

void Screen::switchKeyRow() {
    state_.keyRowOn = !state_.keyRowOn;
    screenTaken_ = true;
    redrawKeyRow();
}

void Screen::teletypeOutput(std::string_view bytes) {
    for (const char byte : bytes) {
        const auto c = static_cast<std::uint8_t>(byte);
        if (state_.outputRedirected || !screenTaken_) {
            // Nothing of ours is on the terminal yet: the bytes go to it as they stand.
            streams_.writeOutput(std::string_view(&byte, 1));
        } else {
            teletype(c);
        }
    }
}

// Here 10 moves down and keeps the column, while 13 returns to column 1 on the same row; printChar
// ends the line for either. Codes such as 9 and 12 have no action and are drawn as glyphs.
void Screen::teletype(std::uint8_t c) {
    ConsoleState& s = state_;
    auto nextRow = [&] {
        if (s.textRow >= s.viewBottom) {
            scrollView();
            s.textRow = s.viewBottom;
        } else {
            ++s.textRow;
        }
    };
    switch (c) {
    case 7:
        beep();
        return;
    case 10:
        nextRow();
        return;
    case 13:
        s.textColumn = 1;
        return;
    default:
        if (s.textColumn > s.gridWidth) {
            s.textColumn = 1;
            nextRow();
        }
        drawCell(s.textRow, s.textColumn, c);
        ++s.textColumn;
    }
}

// The keyboard.

std::optional<KeyPress> Screen::takeKey() { return takeKey(nullptr); }

// An empty result means no key, a host key or a dropped one; only hostKey, when given, tells a
// host key apart.
std::optional<KeyPress> Screen::takeKey(std::optional<pc::BiosKey>* hostKey) {
    if (keyboard_.endRequested()) endProgram();
    const auto key = keyboard_.takeBiosKey();
    if (!key) {
        // Shown before the possible wait, so that pending output is visible while the program
        // sleeps.
        present();
        if (++emptyPolls_ >= emptyPollsBeforeSleep) keyboard_.waitForInput(host::Keyboard::untilInput);
        return std::nullopt;
    }
    emptyPolls_ = 0;
    if (pc::isHostKey(*key)) {
        if (hostKey != nullptr) *hostKey = *key;
        return std::nullopt;
    }
    if (key->character == 0 && key->scan == 0) return KeyPress{KeyPress::Kind::breakKey, 0};
    // Codes 224 and 240 count as extended only with a nonzero scan code; with scan 0 they are
    // plain characters.
    const bool extended =
        key->character == 0 || ((key->character == 224 || key->character == 240) && key->scan != 0);
    if (extended) {
        if (!pc::isDeliveredScanCode(key->scan)) return std::nullopt;
        return KeyPress{KeyPress::Kind::extended, key->scan};
    }
    if (key->character == 253) return std::nullopt;
    return KeyPress{KeyPress::Kind::character, key->character};
}

// Presents first when no byte is ready, since the read may then have to wait.
std::optional<std::uint8_t> Screen::readInputByte() {
    if (!streams_.inputReady()) present();
    return streams_.readInputByte();
}

bool Screen::keyWaiting() {
    // Only a redirected input can be asked without taking a key; the keyboard's presses are
    // looked at by taking them.
    return state_.inputRedirected && streams_.inputReady();
}

std::string Screen::pollKey() { return pollKey(nullptr); }

std::string Screen::pollEditKey(std::optional<pc::BiosKey>& hostKey) {
    // Clears what an earlier poll left, so a value afterwards comes from this call.
    hostKey.reset();
    return pollKey(&hostKey);
}

// Gives an empty string for no key, one byte for a character, and a zero byte plus the scan code
// for an extended key. Break presses are skipped and the next key is tried. Redirected input ends
// the program when it runs out.
std::string Screen::pollKey(std::optional<pc::BiosKey>* hostKey) {
    if (state_.inputRedirected) {
        const auto byte = readInputByte();
        if (!byte) endProgram();
        return std::string(1, static_cast<char>(*byte));
    }
    while (true) {
        const auto key = takeKey(hostKey);
        if (!key) return {};
        switch (key->kind) {
        case KeyPress::Kind::character:
            return std::string(1, static_cast<char>(key->code));
        case KeyPress::Kind::extended:
            return std::string{'\0', static_cast<char>(key->code)};
        case KeyPress::Kind::breakKey:
            continue;
        }
    }
}

void Screen::discardKeys() {
    while (keyboard_.takeBiosKey()) {
    }
}

// Sends the page or text only if it changed, but flushes the stream every time. While the text
// screen is not taken, textChanged_ stays set, so the grid is shown once it is. A pending wrap at
// column 41 of 40 is shown with the cursor at column 40.
void Screen::present() {
    if (mode_ == 1 && pageChanged_) {
        display_.showPage(page_);
        pageChanged_ = false;
    } else if (mode_ == 0 && screenTaken_ && textChanged_) {
        text_.cursorRow = state_.textRow;
        text_.cursorColumn = std::min(state_.textColumn, state_.gridWidth);
        display_.showText(text_);
        textChanged_ = false;
    }
    streams_.flushOutput();
}

void Screen::setTextCursorShape(host::CursorShape shape) {
    text_.cursor = shape;
    textChanged_ = true;
}

void Screen::restoreStartup() {
    present();  // what was printed last stays on the terminal
    if (screenTaken_) display_.restoreStartup();
}

}  // namespace nubrix
