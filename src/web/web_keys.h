#pragma once
// The browser's key events as PC key presses, as the Linux window gives them for the same keys:
// positions from KeyboardEvent.code (named after the US layout), typed characters from
// KeyboardEvent.key in the user's layout.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/code_page_437.h"
#include "pc/host_commands.h"
#include "pc/keyboard.h"

namespace nubrix::web {

struct WebKeyRow {
    std::string_view code;
    pc::MakeCode make;
};

std::span<const WebKeyRow> webKeyTable();
std::optional<pc::MakeCode> pcKeyAtCode(std::string_view code);

// A keydown event as the page queues it.
struct WebKeyDown {
    std::string code;
    std::string key;  // UTF-8
    // What the key types without a modifier in the user's layout, when the page knows it.
    std::string ownKey;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
    bool altGraph = false;  // getModifierState("AltGraph"): the key types its third character
    bool numLock = false;
};

struct WebKeyPress {
    std::vector<pc::BiosKey> keys;
    bool fullScreen = false;  // Alt+Enter: the host's own key
    // A shortcut of the page: the command while the edit loop waits, else the keys.
    std::optional<pc::HostCommand> command;
};

WebKeyPress translateWebKey(const WebKeyDown& event);

}  // namespace nubrix::web
