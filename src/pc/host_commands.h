#pragma once
// The host's own commands, one row each: the window's and the page's shortcuts for it, the page's
// event name, its line in the help. A shortcut is a command only while the edit loop waits, which
// the host decides as the program takes the key; anywhere else it is the PC key it is.
//
// A new command: a value in HostCommand, a row in the table of host_commands.cpp, and a case in
// each switch over HostCommand (hostKey below, layout::KeyQueue::perform): the build fails until
// every one has it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pc/keyboard.h"

namespace nubrix::pc {

enum class HostCommand : std::uint8_t {
    undo,
    redo,
    save,
    // The tools: what a click or a drag on the canvas does from then on.
    pencil,
    eraser,
    line,
    rectangle,
    filledRectangle,
    ellipse,
    filledEllipse,
    fill,
    text,
    select,
    // At once, on the selection or else on the whole picture.
    selectAll,
    clearSelection,
    copy,
    cut,
    paste,
    pasteOpaque,
    flipHorizontal,
    flipVertical,
    rotate180,
    rotate90,
    invert,
    shiftUp,
    shiftDown,
    shiftLeft,
    shiftRight,
    mirror,
    // An animation's frames (src/animation).
    nextFrame,
    previousFrame,
    newFrame,
    copyFrame,
    deleteFrame,
    frameLeft,
    frameRight,
    // What the host shows of them (src/animation's FrameView).
    onionSkin,
    preview,
    previewFaster,
    previewSlower,
    // What the window shows of the canvas: the zoom steps (layout/window_view.h).
    zoomIn,
    zoomOut,
    zoomReset,
    // The window's keys card.
    keys,
};

// A key at its position on a US keyboard with the modifiers held. One without Ctrl and Alt of a
// key that types a character is matched by the character the user's layout types, so that B is
// the key labelled B wherever it is.
struct Shortcut {
    MakeCode make;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool operator==(const Shortcut&) const = default;
};

struct HostCommandRow {
    HostCommand command;
    std::string_view label;            // its button on the page, and its word in the page's key list
    std::string_view event;            // the page's event for it: its button
    std::span<const Shortcut> window;  // in the Linux window
    std::span<const Shortcut> page;    // on the page (browsers keep some keys for themselves)
    std::string_view help;             // its line in --help, the README and the man page
};

std::span<const HostCommandRow> hostCommandTable();
const HostCommandRow& hostCommandRow(HostCommand command);

// The host key a command gives the program in the edit loop; nothing for one the host carries out
// with PC keys of its own (save: Esc S NAME Enter).
std::optional<HostKey> hostKey(HostCommand command);

enum class CommandHost : std::uint8_t { window, page };
// The command of a key press that is not typing (Ctrl, Alt, or a key with no character), if any.
std::optional<HostCommand> chordCommand(CommandHost host, MakeCode make, HeldModifiers held);
// The command of a typed character (code page 437), if any.
std::optional<HostCommand> typedCommand(CommandHost host, std::uint8_t character);
// The command of a page event ("host:undo"), if any.
std::optional<HostCommand> eventCommand(std::string_view event);

// The program's own keys in the edit loop and the menu, one line each, as the help and the keys
// card list them: the keys, and what they do.
struct ProgramKeysRow {
    std::string_view keys;
    std::string_view does;
};
std::span<const ProgramKeysRow> programKeys();

// How the help writes a host's shortcuts for a command: "Ctrl+Y, Ctrl+Shift+Z".
std::string shortcutText(std::span<const Shortcut> shortcuts);

}  // namespace nubrix::pc
