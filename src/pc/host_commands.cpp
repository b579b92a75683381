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

// One row a command.
constexpr auto commands = std::to_array<HostCommandRow>({
    {HostCommand::undo, "Undo", "host:undo", undoKeys, undoKeys,
     "undo the last change (a Space, a fill, a load, N, a pen stroke, a drag)"},
    {HostCommand::redo, "Redo", "host:redo", redoKeys, redoKeys, "redo"},
    {HostCommand::save, "Save", "host:save", saveKeys, saveKeys,
     "save under the name of the last save or load (else the S prompt)"},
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
        {0x39, "Space"},   {0xE048, "Up"},     {0xE050, "Down"},   {0xE04B, "Left"},
        {0xE04D, "Right"}, {0xE053, "Delete"}, {0xE052, "Insert"}, {0x1C, "Enter"},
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
