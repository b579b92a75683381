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

// Gives the terminal its own cursor back, visible.
std::string_view terminalCursorRestore();

// A terminal on a file descriptor in raw input mode: unbuffered, no echo, and no signals from
// Ctrl+C or Ctrl+Z, which arrive as bytes. Its mode of start is put back by restore() or at the end.
class RawTerminal {
public:
    explicit RawTerminal(int fd);  // does nothing when fd is not a terminal
    ~RawTerminal();
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

    bool active() const { return saved_ != nullptr; }
    int fd() const { return fd_; }
    void restore();

private:
    int fd_;
    std::unique_ptr<termios> saved_;
};

}  // namespace nubrix::linux_host
