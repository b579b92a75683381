#pragma once
// The terminal as keyboard and text screen: the keys in the bytes it sends, the bytes that draw
// the text grid on it, and its raw input mode.
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/display.h"
#include "pc/keyboard.h"

struct termios;

namespace nubrix::linux_host {

// The escape sequences of xterm-like terminals, in their unmodified spelling. A modified key
// (ESC [ 1 ; 5 C) is looked up without its modifier parameter (ESC [ C).
struct EscapeRow {
    std::string_view sequence;
    pc::MakeCode make;
    pc::Modifier implied;  // the modifier the sequence itself stands for, as Shift in back-tab
};

std::span<const EscapeRow> escapeTable();
std::optional<EscapeRow> findEscape(std::string_view sequence);

// One key at the front of the terminal's bytes: how many bytes it takes, and its key press
// (nothing for a sequence or character that gives no key).
struct TerminalKey {
    std::size_t length;
    std::optional<pc::BiosKey> key;
};

// Nothing when the bytes are empty, or end inside an escape sequence or a UTF-8 character while
// more may follow. Once nothing more can come, a lone ESC is the Esc key.
std::optional<TerminalKey> parseTerminalKey(std::string_view bytes, bool moreMayFollow);

// The bytes that bring a terminal showing `shown` to `next`: the changed cells by cursor
// addressing, then the cursor. A `shown` without cells (nothing drawn yet) or of another size
// draws every cell.
std::string terminalUpdate(const host::TextScreen& shown, const host::TextScreen& next);

// At the end: the cursor to the start of the line after the last row that holds text, where the
// shell's prompt goes on.
std::string terminalEndPosition(const host::TextScreen& shown);

// Gives the terminal its own cursor back, visible, and its default colours.
std::string_view terminalCursorRestore();

// The mode a terminal is given back at the end: its mode of start, or a sane cooked mode when that
// looks raw (neither ICANON nor ECHO), as a program that died in raw mode leaves it.
termios restorableMode(const termios& startMode);

// A terminal on a file descriptor in raw input mode: unbuffered, no echo, and no signals from
// Ctrl+C or Ctrl+Z, which arrive as bytes. Its mode of start (see restorableMode) is put back by
// restore() or at the end, and also by restoreTerminalNow() on a way out that skips both.
class RawTerminal {
public:
    explicit RawTerminal(int fd);  // does nothing when fd is not a terminal
    ~RawTerminal();
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

    bool active() const { return saved_ != nullptr; }
    int fd() const { return fd_; }
    // While the keys come from the window, the terminal's interrupt key (Ctrl+C) raises SIGINT;
    // its other signal keys stay off.
    void passInterrupt(bool on);
    void restore();

private:
    int fd_;
    std::unique_ptr<termios> saved_;
};

// The text screen drawn on a terminal on outputFd, whose cursor and colours must be put back;
// false once they are.
void noteTerminalDrawn(int outputFd, bool drawn);
// For a fatal signal's handler and the exit handlers: puts back the mode of the raw terminal and
// the cursor and colours of a drawn one. Async-signal-safe; does nothing the second time.
void restoreTerminalNow();
// For SIGCONT: the shell put its own mode back while the program was stopped.
void reapplyRawMode();

}  // namespace nubrix::linux_host
