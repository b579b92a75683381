/*
 * Turns the bytes that a terminal sends into PC key presses, and builds the bytes that bring its
 * screen up to date. Parsing takes one key from the front and reports its length, or nothing while
 * the bytes may be incomplete; the caller then keeps them and asks again, with moreMayFollow false
 * once it stops waiting. A length without a key means bytes to skip. The drawing functions only
 * return text and leave the writing to the caller, while RawTerminal changes the terminal's input
 * mode and puts it back.
 */
#include "host/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include "host/key_tables.h"

namespace nubrix::host {
namespace {

constexpr char escape = '\x1b';
constexpr BiosKey escKey{27, 1};

// A control sequence has parameter bytes, then intermediate bytes, then one final byte. Bytes from
// 0x80 up fit none of the three.
bool isParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }
bool isIntermediateByte(char c) { return c >= 0x20 && c <= 0x2F; }
bool isFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

// xterm's modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4, Meta 8.
Modifier modifierOf(std::string_view parameter) {
    int value = 0;
    for (const char c : parameter) {
        // Stopping above 255 keeps a long run of digits from overflowing the int.
        if (c < '0' || c > '9' || value > 255) return Modifier::none;
        value = value * 10 + (c - '0');
    }
    // 6 gives bits 5, Shift and Ctrl, and so Ctrl. An empty parameter gives -1 and no modifier.
    const int bits = value - 1;
    if (bits <= 0) return Modifier::none;
    if (bits & (2 | 8)) return Modifier::alt;
    if (bits & 4) return Modifier::ctrl;
    return Modifier::shift;
}

std::optional<BiosKey> altWith(std::uint8_t byte) {
    const auto typed = keyTypingByte(byte);
    if (!typed) return std::nullopt;
    // The typed modifier is dropped because Alt outranks it: ESC A and ESC a both give (0, 30).
    return pcKey(typed->make, Modifier::alt);
}

// ESC [ ... final and ESC O ... final. The sequence is looked up without its modifier parameter.
std::optional<TerminalKey> parseControlSequence(std::string_view bytes, bool moreMayFollow) {
    // The caller has made sure of at least three bytes: ESC, then [ or O, then one more.
    const char introducer = bytes[1];
    std::size_t end = 2;
    // The second [ is itself a final byte, so the general scan would stop there and leave the
    // letter to be read as typing.
    if (introducer == '[' && bytes.size() > 2 && bytes[2] == '[') {
        // The Linux console's F1-F5: ESC [ [ A to E.
        if (bytes.size() < 4) {
            if (moreMayFollow) return std::nullopt;
            return TerminalKey{bytes.size(), std::nullopt};
        }
        const auto row = findEscape(bytes.substr(0, 4));
        return TerminalKey{4, row ? pcKey(row->make, row->implied) : std::nullopt};
    }
    while (end < bytes.size() && isParameterByte(bytes[end])) ++end;
    const std::size_t parametersEnd = end;
    while (end < bytes.size() && isIntermediateByte(bytes[end])) ++end;
    if (end == bytes.size()) {
        if (moreMayFollow) return std::nullopt;
        return TerminalKey{bytes.size(), std::nullopt};
    }
    const char final = bytes[end];
    // The breaking byte is not counted, so an ESC that starts the next key is kept.
    if (!isFinalByte(final)) return TerminalKey{end, std::nullopt};  // broken off: skip it

    const std::string_view parameters = bytes.substr(2, parametersEnd - 2);
    const std::size_t separator = parameters.find(';');
    std::string_view first = parameters.substr(0, separator);
    Modifier modifier = Modifier::none;
    if (separator != std::string_view::npos) {
        modifier = modifierOf(parameters.substr(separator + 1));
    } else if (introducer == 'O') {
        modifier = modifierOf(first);  // ESC O 5 P, an older spelling of Ctrl+F1
        first = {};
    }
    // ESC [ 1 ; 5 C becomes ESC [ C with Ctrl and gives (0, 116). Before a tilde the 1 is the
    // key's own number and must stay.
    if (final != '~' && first == "1") first = {};

    std::string sequence{escape, introducer};
    sequence += first;
    if (parametersEnd != end) sequence += bytes.substr(parametersEnd, end - parametersEnd);
    sequence += final;
    const auto row = findEscape(sequence);
    // An unknown sequence is skipped whole, or its tail would appear as typed characters.
    if (!row) return TerminalKey{end + 1, std::nullopt};
    // std::max relies on the enum's order, none, shift, ctrl, alt, which is also the priority.
    return TerminalKey{end + 1, pcKey(row->make, std::max(row->implied, modifier))};
}

std::optional<TerminalKey> parseEscape(std::string_view bytes, bool moreMayFollow) {
    if (bytes.size() == 1) {
        if (moreMayFollow) return std::nullopt;
        return TerminalKey{1, escKey};
    }
    const auto next = static_cast<std::uint8_t>(bytes[1]);
    // A second ESC is a key of its own, so that Esc pressed twice stays Esc twice.
    if (next == 27) return TerminalKey{1, escKey};
    if (next == '[' || next == 'O') {
        if (bytes.size() > 2) return parseControlSequence(bytes, moreMayFollow);
        if (moreMayFollow) return std::nullopt;
        // With nothing after it, this was Alt with [ or with capital O.
        return TerminalKey{2, altWith(next)};
    }
    if (next >= 0x80) {
        // Alt with a character that the US keyboard does not have gives nothing.
        const auto character = decodeUtf8(bytes.substr(1));
        if (!character) {
            if (moreMayFollow) return std::nullopt;
            return TerminalKey{bytes.size(), std::nullopt};
        }
        return TerminalKey{1 + character->length, std::nullopt};
    }
    // Terminals send Alt with a key as ESC and the key's byte.
    return TerminalKey{2, altWith(next)};
}

std::string cursorTo(int row, int column) {
    return "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

}  // namespace

std::optional<TerminalKey> parseTerminalKey(std::string_view bytes, bool moreMayFollow) {
    if (bytes.empty()) return std::nullopt;
    const auto first = static_cast<std::uint8_t>(bytes[0]);
    if (first == 27) return parseEscape(bytes, moreMayFollow);
    if (first >= 0x80) {
        const auto character = decodeUtf8(bytes);
        if (!character) {
            if (moreMayFollow) return std::nullopt;
            return TerminalKey{bytes.size(), std::nullopt};
        }
        std::optional<BiosKey> key;
        if (character->character) {
            // Code 0 would read as Break; no key types it.
            const auto code = unicodeToCp437(*character->character);
            // The scan code is 0 because no key of the US keyboard types these characters; é gives
            // (130, 0).
            if (code && *code != 0) key = BiosKey{*code, 0};
        }
        return TerminalKey{character->length, key};
    }
    const auto typed = keyTypingByte(first);
    return TerminalKey{1, typed ? pcKey(typed->make, typed->modifier) : std::nullopt};
}

// Compares the two screens and emits only the differences, so shown must be what the terminal
// really displays. Equal screens give an empty string.
std::string terminalUpdate(const TextScreen& shown, const TextScreen& next) {
    const bool first = shown.cells.empty();
    // When the sizes differ, all also keeps changed() from indexing the old cells with the new
    // layout.
    const bool all = first || shown.columns != next.columns || shown.rows != next.rows;
    std::string out;
    // Hiding comes before the drawing and showing after it, so that a hidden cursor is not seen
    // moving over the screen.
    if (next.cursor == CursorShape::hidden && (first || shown.cursor != CursorShape::hidden))
        out += "\x1b[?25l";
    bool drawn = false;
    for (int row = 0; row < next.rows; ++row) {
        int column = 0;
        while (column < next.columns) {
            const auto changed = [&](int c) {
                const auto cell = static_cast<std::size_t>(row * next.columns + c);
                return all || shown.cells[cell] != next.cells[cell];
            };
            if (!changed(column)) {
                ++column;
                continue;
            }
            out += cursorTo(row + 1, column + 1);
            // The terminal advances by itself after each character, so a run of changed cells
            // needs only one positioning.
            for (; column < next.columns && changed(column); ++column) {
                const auto cell = static_cast<std::size_t>(row * next.columns + column);
                appendUtf8(out, cp437ToUnicode(next.cells[cell].character));
            }
            drawn = true;
        }
    }
    // The terminal's cursor always ends on the text cursor, where the shell goes on at the end.
    const bool moved = shown.cursorRow != next.cursorRow || shown.cursorColumn != next.cursorColumn;
    // Drawing moves the terminal's cursor, so it is put back even when the text cursor stayed in
    // place.
    if (first || drawn || moved) out += cursorTo(next.cursorRow, next.cursorColumn);
    if (next.cursor != CursorShape::hidden && (first || shown.cursor != next.cursor)) {
        // Terminals have no half-height cursor: the insert cursor is a block. Both blink, as the
        // PC's did.
        out += next.cursor == CursorShape::underline ? "\x1b[3 q" : "\x1b[1 q";
        out += "\x1b[?25h";
    }
    return out;
}

std::string_view terminalCursorRestore() { return "\x1b[0 q\x1b[?25h"; }

RawTerminal::RawTerminal(int fd) : fd_(fd) {
    termios mode{};
    // Without a terminal saved_ stays empty, and restore() then does nothing.
    if (!isatty(fd) || tcgetattr(fd, &mode) != 0) return;
    saved_ = std::make_unique<termios>(mode);
    // With ICRNL on, Enter would arrive as 10 and be read as Ctrl with Enter; ISTRIP would cut the
    // high bit off UTF-8 bytes.
    mode.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON);
    // Without ISIG, Ctrl+C arrives as byte 3 instead of raising a signal; without ICANON, bytes
    // arrive before the line is finished.
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &mode) != 0) saved_.reset();
}

RawTerminal::~RawTerminal() { restore(); }

void RawTerminal::restore() {
    if (!saved_) return;
    tcsetattr(fd_, TCSANOW, saved_.get());
    // Clearing the saved mode makes a second call, such as the destructor's after an explicit
    // restore, do nothing.
    saved_.reset();
}

}  // namespace nubrix::host
