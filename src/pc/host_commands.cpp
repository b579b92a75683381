#include "pc/host_commands.h"

#include <algorithm>
#include <array>

namespace nubrix::pc {
namespace {

constexpr MakeCode keyS = 0x1F, keyY = 0x15, keyZ = 0x2C;

constexpr std::array undoKeys{Shortcut{.make = keyZ, .ctrl = true}};
constexpr std::array redoKeys{Shortcut{.make = keyY, .ctrl = true},
                              Shortcut{.make = keyZ, .shift = true, .ctrl = true}};
constexpr std::array saveKeys{Shortcut{.make = keyS, .ctrl = true}};
constexpr MakeCode pageUp = 0xE049, pageDown = 0xE051, insert = 0xE052, deleteKey = 0xE053;
constexpr std::array nextFrameKeys{Shortcut{.make = pageDown}};
constexpr std::array previousFrameKeys{Shortcut{.make = pageUp}};
constexpr std::array newFrameKeys{Shortcut{.make = insert}};
constexpr std::array copyFrameKeys{Shortcut{.make = insert, .ctrl = true}};
constexpr std::array deleteFrameKeys{Shortcut{.make = deleteKey, .ctrl = true}};
constexpr std::array frameLeftKeys{Shortcut{.make = pageUp, .ctrl = true}};
constexpr std::array frameRightKeys{Shortcut{.make = pageDown, .ctrl = true}};
// Browsers keep Ctrl+Page Up and Ctrl+Page Down for their tabs.
constexpr std::array frameLeftPageKeys{Shortcut{.make = pageUp, .alt = true}};
constexpr std::array frameRightPageKeys{Shortcut{.make = pageDown, .alt = true}};
constexpr MakeCode f7 = 0x41, f8 = 0x42;
constexpr std::array onionKeys{Shortcut{.make = f7}};
constexpr std::array previewKeys{Shortcut{.make = f8}};
constexpr std::array fasterKeys{Shortcut{.make = f8, .ctrl = true}};
constexpr std::array slowerKeys{Shortcut{.make = f8, .shift = true}};

// One row a command.
constexpr auto commands = std::to_array<HostCommandRow>({
    {HostCommand::undo, "Undo", "host:undo", undoKeys, undoKeys,
     "undo the last change (a Space, a fill, a load, N, a pen stroke, a drag)"},
    {HostCommand::redo, "Redo", "host:redo", redoKeys, redoKeys, "redo"},
    {HostCommand::save, "Save", "host:save", saveKeys, saveKeys,
     "save under the name of the last save or load (else the S prompt)"},
    {HostCommand::nextFrame, "Next", "host:next-frame", nextFrameKeys, nextFrameKeys,
     "the animation's next frame (a changed frame is saved first)"},
    {HostCommand::previousFrame, "Previous", "host:previous-frame", previousFrameKeys, previousFrameKeys,
     "the animation's previous frame"},
    {HostCommand::newFrame, "New frame", "host:new-frame", newFrameKeys, newFrameKeys,
     "a blank frame after this one"},
    {HostCommand::copyFrame, "Copy frame", "host:copy-frame", copyFrameKeys, copyFrameKeys,
     "a copy of this frame after it"},
    {HostCommand::deleteFrame, "Delete frame", "host:delete-frame", deleteFrameKeys, deleteFrameKeys,
     "delete this frame (it goes to the history)"},
    {HostCommand::frameLeft, "Move left", "host:frame-left", frameLeftKeys, frameLeftPageKeys,
     "move this frame one place left"},
    {HostCommand::frameRight, "Move right", "host:frame-right", frameRightKeys, frameRightPageKeys,
     "move this frame one place right"},
    {HostCommand::onionSkin, "Onion skin", "host:onion-skin", onionKeys, onionKeys,
     "onion skin: the frame before drawn faintly, then both around this one, then none"},
    {HostCommand::preview, "Preview", "host:preview", previewKeys, previewKeys,
     "play the frames in a loop beside the canvas, or stop"},
    {HostCommand::previewFaster, "Faster", "host:preview-faster", fasterKeys, fasterKeys,
     "the preview faster (up to 30 frames a second)"},
    {HostCommand::previewSlower, "Slower", "host:preview-slower", slowerKeys, slowerKeys,
     "the preview slower (down to 1 frame a second)"},
});

std::span<const Shortcut> shortcutsOf(const HostCommandRow& row, CommandHost host) {
    return host == CommandHost::window ? row.window : row.page;
}

// The character a shortcut types, when it has neither Ctrl nor Alt and its key types one.
std::optional<std::uint8_t> typedBy(const Shortcut& shortcut) {
    if (shortcut.ctrl || shortcut.alt) return std::nullopt;
    const auto key = pcKey(shortcut.make, shortcut.shift ? Modifier::shift : Modifier::none);
    if (!key || key->character < 32 || key->character >= 127) return std::nullopt;
    return key->character;
}

std::string_view keyName(MakeCode make) {
    constexpr struct {
        MakeCode make;
        std::string_view name;
    } names[] = {
        {0x39, "Space"},     {0xE048, "Up"},        {0xE050, "Down"},   {0xE04B, "Left"},
        {0xE04D, "Right"},   {0xE053, "Delete"},    {0xE052, "Insert"}, {0x1C, "Enter"},
        {0xE049, "Page Up"}, {0xE051, "Page Down"}, {0x41, "F7"},       {0x42, "F8"},
    };
    for (const auto& entry : names) {
        if (entry.make == make) return entry.name;
    }
    return {};
}

}  // namespace

std::span<const HostCommandRow> hostCommandTable() { return commands; }

const HostCommandRow& hostCommandRow(HostCommand command) {
    return *std::find_if(commands.begin(), commands.end(),
                         [command](const HostCommandRow& row) { return row.command == command; });
}

std::optional<HostKey> hostKey(HostCommand command) {
    switch (command) {
    case HostCommand::undo:
        return HostKey::undo;
    case HostCommand::redo:
        return HostKey::redo;
    case HostCommand::save:
    case HostCommand::nextFrame:
    case HostCommand::previousFrame:
    case HostCommand::newFrame:
    case HostCommand::copyFrame:
    case HostCommand::deleteFrame:
    case HostCommand::frameLeft:
    case HostCommand::frameRight:
    case HostCommand::onionSkin:
    case HostCommand::preview:
    case HostCommand::previewFaster:
    case HostCommand::previewSlower:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<HostCommand> chordCommand(CommandHost host, MakeCode make, HeldModifiers held) {
    for (const HostCommandRow& row : commands) {
        for (const Shortcut& shortcut : shortcutsOf(row, host)) {
            if (shortcut.make == make && shortcut.shift == held.shift && shortcut.ctrl == held.ctrl &&
                shortcut.alt == held.alt && !typedBy(shortcut))
                return row.command;
        }
    }
    return std::nullopt;
}

std::optional<HostCommand> typedCommand(CommandHost host, std::uint8_t character) {
    for (const HostCommandRow& row : commands) {
        for (const Shortcut& shortcut : shortcutsOf(row, host)) {
            if (typedBy(shortcut) == character) return row.command;
        }
    }
    return std::nullopt;
}

std::optional<HostCommand> eventCommand(std::string_view event) {
    for (const HostCommandRow& row : commands) {
        if (row.event == event) return row.command;
    }
    return std::nullopt;
}

std::string shortcutText(std::span<const Shortcut> shortcuts) {
    std::string text;
    for (const Shortcut& shortcut : shortcuts) {
        if (!text.empty()) text += ", ";
        if (shortcut.ctrl) text += "Ctrl+";
        if (shortcut.alt) text += "Alt+";
        if (shortcut.shift) text += "Shift+";
        const std::string_view name = keyName(shortcut.make);
        if (!name.empty()) {
            text += name;
            continue;
        }
        const auto key = pcKey(shortcut.make, Modifier::none);
        char c = key ? static_cast<char>(key->character) : '?';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        text += c;
    }
    return text;
}

}  // namespace nubrix::pc
