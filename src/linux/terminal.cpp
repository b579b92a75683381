#include "linux/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "pc/code_page_437.h"
#include "pc/keyboard.h"

namespace nubrix::linux_host {
namespace {

// The keys that the terminals' sequences name.
namespace key {
constexpr pc::MakeCode tab = 0x0F, f1 = 0x3B, f2 = 0x3C, f3 = 0x3D, f4 = 0x3E, f5 = 0x3F, f6 = 0x40,
                       f7 = 0x41, f8 = 0x42, f9 = 0x43, f10 = 0x44, f11 = 0x57, f12 = 0x58;
constexpr pc::MakeCode home = 0xE047, up = 0xE048, pageUp = 0xE049, left = 0xE04B, right = 0xE04D,
                       end = 0xE04F, down = 0xE050, pageDown = 0xE051, insert = 0xE052, del = 0xE053;
}  // namespace key
constexpr pc::Modifier none = pc::Modifier::none;

// Sequences stand here without their modifier parameter, which parseControlSequence() takes out
// before the lookup. The third field is a modifier that the sequence implies by itself.
constexpr auto escapes = std::to_array<EscapeRow>({
    {"\x1b[A", key::up, none},
    {"\x1b[B", key::down, none},
    {"\x1b[C", key::right, none},
    {"\x1b[D", key::left, none},
    {"\x1bOA", key::up, none},  // the cursor keys in application mode
    {"\x1bOB", key::down, none},
    {"\x1bOC", key::right, none},
    {"\x1bOD", key::left, none},
    {"\x1b[H", key::home, none},
    {"\x1b[F", key::end, none},
    {"\x1bOH", key::home, none},
    {"\x1bOF", key::end, none},
    {"\x1b[1~", key::home, none},  // VT220, the Linux console, screen and tmux
    {"\x1b[4~", key::end, none},
    {"\x1b[7~", key::home, none},  // rxvt
    {"\x1b[8~", key::end, none},
    {"\x1b[2~", key::insert, none},
    {"\x1b[3~", key::del, none},
    {"\x1b[5~", key::pageUp, none},
    {"\x1b[6~", key::pageDown, none},
    {"\x1b[Z", key::tab, pc::Modifier::shift},  // back-tab
    {"\x1bOP", key::f1, none},
    {"\x1bOQ", key::f2, none},
    {"\x1bOR", key::f3, none},
    {"\x1bOS", key::f4, none},
    {"\x1b[P", key::f1, none},  // F1-F4 with a modifier: ESC [ 1 ; m P
    {"\x1b[Q", key::f2, none},
    {"\x1b[R", key::f3, none},
    {"\x1b[S", key::f4, none},
    {"\x1b[11~", key::f1, none},  // rxvt and older xterms
    {"\x1b[12~", key::f2, none},
    {"\x1b[13~", key::f3, none},
    {"\x1b[14~", key::f4, none},
    {"\x1b[[A", key::f1, none},  // the Linux console
    {"\x1b[[B", key::f2, none},
    {"\x1b[[C", key::f3, none},
    {"\x1b[[D", key::f4, none},
    {"\x1b[[E", key::f5, none},
    {"\x1b[15~", key::f5, none},
    {"\x1b[17~", key::f6, none},
    {"\x1b[18~", key::f7, none},
    {"\x1b[19~", key::f8, none},
    {"\x1b[20~", key::f9, none},
    {"\x1b[21~", key::f10, none},
    {"\x1b[23~", key::f11, none},
    {"\x1b[24~", key::f12, none},
});

constexpr char escape = '\x1b';
// Character 27 and scan code 1, the Esc key.
constexpr pc::BiosKey escKey{27, 1};

// A control sequence has its bytes in this order: parameters, then intermediates, then one final
// byte that ends it. The three ranges do not overlap, so each loop stops where the next part
// begins.
bool isParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }
bool isIntermediateByte(char c) { return c >= 0x20 && c <= 0x2F; }
bool isFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

// xterm's modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4, Meta 8.
pc::Modifier modifierOf(std::string_view parameter) {
    int value = 0;
    for (const char c : parameter) {
        // The limit is tested before each digit is added, so value cannot pass 2559 and a long run
        // of digits cannot overflow. Anything that is not a number counts as no modifier.
        if (c < '0' || c > '9' || value > 255) return pc::Modifier::none;
        value = value * 10 + (c - '0');
    }
    const int bits = value - 1;
    if (bits <= 0) return pc::Modifier::none;
    // Only one modifier is kept, Alt before Ctrl before Shift. Parameter 6 gives bits 5, Shift and
    // Ctrl, and becomes Ctrl; parameter 4 gives bits 3 and becomes Alt. Meta counts as Alt.
    if (bits & (2 | 8)) return pc::Modifier::alt;
    if (bits & 4) return pc::Modifier::ctrl;
    return pc::Modifier::shift;
}

// Finds the key that types the byte and presses it with Alt instead; a modifier the byte itself
// would need is dropped.
std::optional<pc::BiosKey> altWith(std::uint8_t byte) {
    const auto typed = pc::keyTypingByte(byte);
    if (!typed) return std::nullopt;
    return pc::pcKey(typed->make, pc::Modifier::alt);
}

// ESC [ ... final and ESC O ... final. The sequence is looked up without its modifier parameter.
std::optional<TerminalKey> parseControlSequence(std::string_view bytes, bool moreMayFollow) {
    // parseEscape() passes three bytes or more, so the introducer and one byte after it are there.
    const char introducer = bytes[1];
    std::size_t end = 2;
    if (introducer == '[' && bytes.size() > 2 && bytes[2] == '[') {
        // The Linux console's F1-F5: ESC [ [ A to E.
        if (bytes.size() < 4) {
            if (moreMayFollow) return std::nullopt;
            return TerminalKey{bytes.size(), std::nullopt};
        }
        // Four bytes are used up even when the last one names no key, so that it is not read as
        // typing.
        const auto row = findEscape(bytes.substr(0, 4));
        return TerminalKey{4, row ? pc::pcKey(row->make, row->implied) : std::nullopt};
    }
    while (end < bytes.size() && isParameterByte(bytes[end])) ++end;
    const std::size_t parametersEnd = end;
    while (end < bytes.size() && isIntermediateByte(bytes[end])) ++end;
    // The bytes ran out before a final byte. If none will follow, the whole fragment is dropped,
    // or its digits would arrive as typed characters.
    if (end == bytes.size()) {
        if (moreMayFollow) return std::nullopt;
        return TerminalKey{bytes.size(), std::nullopt};
    }
    const char final = bytes[end];
    // The byte that broke it off is left out of the length: an ESC there starts the next key.
    if (!isFinalByte(final)) return TerminalKey{end, std::nullopt};  // broken off: skip it

    const std::string_view parameters = bytes.substr(2, parametersEnd - 2);
    const std::size_t separator = parameters.find(';');
    std::string_view first = parameters.substr(0, separator);
    pc::Modifier modifier = pc::Modifier::none;
    if (separator != std::string_view::npos) {
        modifier = modifierOf(parameters.substr(separator + 1));
    } else if (introducer == 'O') {
        modifier = modifierOf(first);  // ESC O 5 P, an older spelling of Ctrl+F1
        first = {};
    }
    // Before a letter the 1 only holds the place for the modifier after it. Before ~ it is the
    // key's number, so ESC [ 1 ~ must keep it to be found as Home.
    if (final != '~' && first == "1") first = {};

    // Rebuilds the table's spelling. ESC [ 1 ; 5 A loses its 1 and its 5, is found as ESC [ A and
    // gives Up with Ctrl, six bytes long. The braces make a string of two characters; parentheses
    // would read escape as a repeat count.
    std::string sequence{escape, introducer};
    sequence += first;
    if (parametersEnd != end) sequence += bytes.substr(parametersEnd, end - parametersEnd);
    sequence += final;
    const auto row = findEscape(sequence);
    if (!row) return TerminalKey{end + 1, std::nullopt};
    // Back-tab brings its Shift from the table even without a parameter. When both name a
    // modifier, the one with the higher enum value is taken.
    return TerminalKey{end + 1, pc::pcKey(row->make, std::max(row->implied, modifier))};
}

std::optional<TerminalKey> parseEscape(std::string_view bytes, bool moreMayFollow) {
    if (bytes.size() == 1) {
        // A lone ESC is the Esc key or the start of a sequence. The bytes cannot tell, so the
        // caller decides through moreMayFollow, for instance after a wait.
        if (moreMayFollow) return std::nullopt;
        return TerminalKey{1, escKey};
    }
    const auto next = static_cast<std::uint8_t>(bytes[1]);
    // A second ESC is a key of its own, so that Esc pressed twice stays Esc twice.
    if (next == 27) return TerminalKey{1, escKey};
    if (next == '[' || next == 'O') {
        if (bytes.size() > 2) return parseControlSequence(bytes, moreMayFollow);
        // Two bytes may still grow into a sequence; when nothing follows they are Alt with [ or
        // with O.
        if (moreMayFollow) return std::nullopt;
        return TerminalKey{2, altWith(next)};
    }
    if (next >= 0x80) {
        // Alt with a character that the US keyboard does not have gives nothing.
        const auto character = pc::decodeUtf8(bytes.substr(1));
        // The character is still incomplete, so its first bytes wait for the rest or are dropped
        // together.
        if (!character) {
            if (moreMayFollow) return std::nullopt;
            return TerminalKey{bytes.size(), std::nullopt};
        }
        return TerminalKey{1 + character->length, std::nullopt};
    }
    // Terminals send Alt with a key as ESC and the key's byte.
    return TerminalKey{2, altWith(next)};
}

// What restoreTerminalNow() needs, at a fixed place: a signal handler can reach nothing else.
// Besides the stop flag the one global of the program; RawTerminal and the display keep it.
struct EmergencyRestore {
    termios startMode{};
    termios rawMode{};
    int inputFd = -1;
    volatile std::sig_atomic_t modeTaken = 0;  // startMode and rawMode are written before this
    int outputFd = -1;
    volatile std::sig_atomic_t drawn = 0;
};
EmergencyRestore emergency;

// Resets the attributes, the cursor's shape and its visibility. It is a constant, so a signal
// handler can write it without allocating memory.
constexpr std::string_view cursorRestore = "\x1b[0m\x1b[0 q\x1b[?25h";

// Terminal rows and columns count from 1.
std::string cursorTo(int row, int column) {
    return "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

}  // namespace

std::span<const EscapeRow> escapeTable() { return escapes; }

std::optional<EscapeRow> findEscape(std::string_view sequence) {
    const auto row = std::find_if(escapes.begin(), escapes.end(),
                                  [&](const EscapeRow& key) { return key.sequence == sequence; });
    if (row == escapes.end()) return std::nullopt;
    return *row;
}

// No answer means that the bytes should be kept and offered again with more behind them. An answer
// without a key still has a length to remove from the buffer. With moreMayFollow false, any input
// but an empty one gets an answer.
std::optional<TerminalKey> parseTerminalKey(std::string_view bytes, bool moreMayFollow) {
    if (bytes.empty()) return std::nullopt;
    const auto first = static_cast<std::uint8_t>(bytes[0]);
    if (first == 27) return parseEscape(bytes, moreMayFollow);
    if (first >= 0x80) {
        const auto character = pc::decodeUtf8(bytes);
        if (!character) {
            if (moreMayFollow) return std::nullopt;
            return TerminalKey{bytes.size(), std::nullopt};
        }
        // Stays empty when the decoder gives no character or code page 437 has none; the bytes are
        // used up all the same.
        std::optional<pc::BiosKey> key;
        if (character->character) {
            // Code 0 would read as Break; no key types it.
            const auto code = pc::unicodeToCp437(*character->character);
            if (code && *code != 0) key = pc::BiosKey{*code, 0};
        }
        return TerminalKey{character->length, key};
    }
    // Unlike altWith(), this keeps the modifier that goes with typing the byte.
    const auto typed = pc::keyTypingByte(first);
    return TerminalKey{1, typed ? pc::pcKey(typed->make, typed->modifier) : std::nullopt};
}

std::string terminalUpdate(const host::TextScreen& shown, const host::TextScreen& next) {
    // A screen without cells stands for nothing drawn yet, so everything is sent.
    const bool first = shown.cells.empty();
    const bool cleared = first || shown.clears != next.clears;
    // Also guards the comparison below: `shown` may be indexed with the new grid's positions only
    // when both sizes agree.
    const bool all = cleared || shown.columns != next.columns || shown.rows != next.rows;
    std::string out;
    // Hiding goes out before the cells and showing after them, so a cursor that is to vanish does
    // not run along with the drawing.
    if (next.cursor == host::CursorShape::hidden && (first || shown.cursor != host::CursorShape::hidden))
        out += "\x1b[?25l";
    // The whole window, not only the cells of the grid: nothing earlier stays beside or below it.
    if (cleared) out += "\x1b[H\x1b[2J";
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
            // One cursor position serves a whole run of changed cells, as the terminal moves on by
            // itself. If columns 4, 5 and 9 differ, counted from 0, two runs go out, starting at
            // terminal columns 5 and 10.
            out += cursorTo(row + 1, column + 1);
            for (; column < next.columns && changed(column); ++column) {
                const auto cell = static_cast<std::size_t>(row * next.columns + column);
                pc::appendUtf8(out, pc::cp437ToUnicode(next.cells[cell].character));
            }
            drawn = true;
        }
    }
    // The terminal's cursor always ends on the text cursor, where the shell goes on at the end.
    const bool moved = shown.cursorRow != next.cursorRow || shown.cursorColumn != next.cursorColumn;
    // cursorRow and cursorColumn already count from 1, unlike the loop variables above.
    if (first || drawn || moved) out += cursorTo(next.cursorRow, next.cursorColumn);
    if (next.cursor != host::CursorShape::hidden && (first || shown.cursor != next.cursor)) {
        // Terminals have no half-height cursor: the insert cursor is a block. Both blink, as the
        // PC's did.
        out += next.cursor == host::CursorShape::underline ? "\x1b[3 q" : "\x1b[1 q";
        out += "\x1b[?25h";
    }
    return out;
}

std::string terminalEndPosition(const host::TextScreen& shown) {
    int lastRow = 0;
    // The labels are no text to keep: the prompt may come over them, as it did from the start.
    const int textRows = shown.keyRowShown ? shown.rows - 1 : shown.rows;
    for (int row = 1; row <= textRows; ++row) {
        for (int column = 1; column <= shown.columns; ++column) {
            if (shown.cells[static_cast<std::size_t>((row - 1) * shown.columns + column - 1)].character !=
                ' ')
                lastRow = row;
        }
    }
    if (lastRow < shown.rows) return cursorTo(lastRow + 1, 1);
    return cursorTo(shown.rows, 1) + "\r\n";
}

std::string_view terminalCursorRestore() { return cursorRestore; }

termios restorableMode(const termios& startMode) {
    termios mode = startMode;
    // With either flag set, the mode is handed back unchanged. With neither, the terminal was
    // already raw at the start, and restoring that would leave a shell without echo and line
    // editing.
    if ((mode.c_lflag & (ICANON | ECHO)) != 0) return mode;
    // What `stty sane` gives for the line discipline, keeping the speeds and the characters.
    mode.c_iflag |= BRKINT | ICRNL | IXON | IMAXBEL;
    mode.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR | ISTRIP);
    mode.c_oflag |= OPOST | ONLCR;
    mode.c_lflag |= ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | ICANON | ISIG | IEXTEN;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

// If fd is no terminal, saved_ stays empty, and passInterrupt() and restore() then do nothing.
RawTerminal::RawTerminal(int fd) : fd_(fd) {
    termios mode{};
    if (!isatty(fd) || tcgetattr(fd, &mode) != 0) return;
    saved_ = std::make_unique<termios>(restorableMode(mode));
    // Input arrives untranslated: Enter as 13, Ctrl+C as byte 3, and Ctrl+S does not stop the
    // output. Output processing stays as it was.
    mode.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    // A read waits for at least one byte, with no time limit.
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    // While the flag is down a signal handler leaves the modes alone, so it cannot apply one that
    // is half written. It goes up again before tcsetattr(), so that a signal just after the change
    // finds the mode to restore.
    emergency.modeTaken = 0;
    emergency.startMode = *saved_;
    emergency.rawMode = mode;
    emergency.inputFd = fd;
    emergency.modeTaken = 1;
    if (tcsetattr(fd, TCSANOW, &mode) != 0) restore();
}

RawTerminal::~RawTerminal() { restore(); }

// Switches whether Ctrl+C raises SIGINT or arrives as a byte, and stores the result as the raw
// mode that reapplyRawMode() uses.
void RawTerminal::passInterrupt(bool on) {
    if (!saved_) return;
    termios mode = emergency.rawMode;
    if (on) {
        mode.c_lflag |= ISIG;
        mode.c_cc[VQUIT] = _POSIX_VDISABLE;
        mode.c_cc[VSUSP] = _POSIX_VDISABLE;
    } else {
        mode.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    }
    emergency.modeTaken = 0;
    emergency.rawMode = mode;
    emergency.modeTaken = 1;
    tcsetattr(fd_, TCSANOW, &mode);
}

void RawTerminal::restore() {
    if (!saved_) return;
    emergency.modeTaken = 0;
    tcsetattr(fd_, TCSANOW, saved_.get());
    // Makes a second call do nothing, such as the destructor's after the constructor failed to set
    // the mode.
    saved_.reset();
}

void noteTerminalDrawn(int outputFd, bool drawn) {
    // Stored before the flag, so a handler that sees `drawn` also finds the descriptor.
    emergency.outputFd = outputFd;
    emergency.drawn = drawn ? 1 : 0;
}

// Calls only write() and tcsetattr(), which POSIX allows in a signal handler. Each flag is lowered
// before its step, so a repeated call does not restore twice.
void restoreTerminalNow() {
    if (emergency.drawn) {
        emergency.drawn = 0;
        [[maybe_unused]] const ssize_t written =
            write(emergency.outputFd, cursorRestore.data(), cursorRestore.size());
    }
    if (emergency.modeTaken) {
        emergency.modeTaken = 0;
        tcsetattr(emergency.inputFd, TCSANOW, &emergency.startMode);
    }
}

// Does nothing before the raw mode is taken or after it was given back; otherwise it sets the mode
// with the latest passInterrupt() choice.
void reapplyRawMode() {
    if (emergency.modeTaken) tcsetattr(emergency.inputFd, TCSANOW, &emergency.rawMode);
}

}  // namespace nubrix::linux_host
