#include "web/web_keys.h"

#include <algorithm>
#include <array>

namespace nubrix::web {
namespace {

constexpr auto webKeys = std::to_array<WebKeyRow>({
    {"Escape", 0x01},
    {"Digit1", 0x02},
    {"Digit2", 0x03},
    {"Digit3", 0x04},
    {"Digit4", 0x05},
    {"Digit5", 0x06},
    {"Digit6", 0x07},
    {"Digit7", 0x08},
    {"Digit8", 0x09},
    {"Digit9", 0x0A},
    {"Digit0", 0x0B},
    {"Minus", 0x0C},
    {"Equal", 0x0D},
    {"Backspace", 0x0E},
    {"Tab", 0x0F},
    {"KeyQ", 0x10},
    {"KeyW", 0x11},
    {"KeyE", 0x12},
    {"KeyR", 0x13},
    {"KeyT", 0x14},
    {"KeyY", 0x15},
    {"KeyU", 0x16},
    {"KeyI", 0x17},
    {"KeyO", 0x18},
    {"KeyP", 0x19},
    {"BracketLeft", 0x1A},
    {"BracketRight", 0x1B},
    {"Enter", 0x1C},
    {"KeyA", 0x1E},
    {"KeyS", 0x1F},
    {"KeyD", 0x20},
    {"KeyF", 0x21},
    {"KeyG", 0x22},
    {"KeyH", 0x23},
    {"KeyJ", 0x24},
    {"KeyK", 0x25},
    {"KeyL", 0x26},
    {"Semicolon", 0x27},
    {"Quote", 0x28},
    {"Backquote", 0x29},
    {"Backslash", 0x2B},  // also the ISO keyboards' key left of Enter
    {"KeyZ", 0x2C},
    {"KeyX", 0x2D},
    {"KeyC", 0x2E},
    {"KeyV", 0x2F},
    {"KeyB", 0x30},
    {"KeyN", 0x31},
    {"KeyM", 0x32},
    {"Comma", 0x33},
    {"Period", 0x34},
    {"Slash", 0x35},
    {"NumpadMultiply", 0x37},
    {"Space", 0x39},
    {"F1", 0x3B},
    {"F2", 0x3C},
    {"F3", 0x3D},
    {"F4", 0x3E},
    {"F5", 0x3F},
    {"F6", 0x40},
    {"F7", 0x41},
    {"F8", 0x42},
    {"F9", 0x43},
    {"F10", 0x44},
    {"ScrollLock", 0x46},
    {"Numpad7", 0x47},
    {"Numpad8", 0x48},
    {"Numpad9", 0x49},
    {"NumpadSubtract", 0x4A},
    {"Numpad4", 0x4B},
    {"Numpad5", 0x4C},
    {"Numpad6", 0x4D},
    {"NumpadAdd", 0x4E},
    {"Numpad1", 0x4F},
    {"Numpad2", 0x50},
    {"Numpad3", 0x51},
    {"Numpad0", 0x52},
    {"NumpadDecimal", 0x53},
    {"F11", 0x57},
    {"F12", 0x58},
    {"NumpadEnter", 0xE01C},
    {"NumpadDivide", 0xE035},
    {"PrintScreen", 0xE037},
    {"Home", 0xE047},
    {"ArrowUp", 0xE048},
    {"PageUp", 0xE049},
    {"ArrowLeft", 0xE04B},
    {"ArrowRight", 0xE04D},
    {"End", 0xE04F},
    {"ArrowDown", 0xE050},
    {"PageDown", 0xE051},
    {"Insert", 0xE052},
    {"Delete", 0xE053},
    {"Pause", 0xE11D},
});

// KeyboardEvent.key is one character for a key that types, a name ("Enter", "Dead") otherwise.
std::optional<char32_t> typedCharacter(std::string_view key) {
    const auto first = pc::decodeUtf8(key);
    if (!first || !first->character || first->length != key.size()) return std::nullopt;
    return first->character;
}

// What the key types without a modifier: in the user's layout when the page knows it, else on the
// US keyboard.
std::optional<char32_t> ownCharacter(const WebKeyDown& event, std::optional<pc::MakeCode> make) {
    if (const auto own = typedCharacter(event.ownKey)) return own;
    if (!make) return std::nullopt;
    const auto key = pc::pcKey(*make, pc::Modifier::none);
    if (!key || key->character < 32 || key->character >= 127) return std::nullopt;
    return key->character;
}

}  // namespace

std::span<const WebKeyRow> webKeyTable() { return webKeys; }

std::optional<pc::MakeCode> pcKeyAtCode(std::string_view code) {
    const auto row = std::find_if(webKeys.begin(), webKeys.end(),
                                  [code](const WebKeyRow& key) { return key.code == code; });
    if (row == webKeys.end()) return std::nullopt;
    return row->make;
}

WebKeyPress translateWebKey(const WebKeyDown& event) {
    WebKeyPress press;
    // The PC keyboard has no Meta key; whatever it is held with belongs to the desktop.
    if (event.meta) return press;
    const std::optional<char32_t> character = typedCharacter(event.key);
    const auto make = pcKeyAtCode(event.code);
    if (event.altGraph && (!event.ctrl || event.alt) && character) {
        // AltGr types the character of its layout. Where it gives the key's own letter, or
        // nothing, the layout has no AltGr there and the key is Alt's, as Right Alt is on the PC.
        char32_t typed = *character;
        if (typed >= 'A' && typed <= 'Z') typed += 'a' - 'A';
        if (typed != ownCharacter(event, make)) {
            const auto code = pc::unicodeToCp437(*character);
            if (code && *code != 0) press.keys.push_back(pc::BiosKey{*code, 0});
            return press;
        }
    }
    const bool alt = event.alt || event.altGraph;
    if (make == 0x1C && alt && !event.ctrl) {
        press.fullScreen = true;
        return press;
    }
    // The firmware's translation, as the window's: commands and the keys that type no ordinary
    // character. Ctrl and Alt make any key a command: what it would type is no typing.
    const pc::HeldModifiers held{
        .shift = event.shift, .ctrl = event.ctrl, .alt = alt, .numLock = event.numLock};
    if (make) press.command = pc::chordCommand(pc::CommandHost::page, *make, held);
    if (const auto key = make ? pc::firmwareKey(*make, held) : std::nullopt) {
        press.keys.push_back(*key);
        return press;
    }
    if (press.command || alt || event.ctrl) return press;
    // Otherwise the key types its character in the user's layout.
    if (character) {
        // Code 0 would read as Break; no key types it.
        const auto code = pc::unicodeToCp437(*character);
        if (code && *code != 0) {
            press.keys.push_back(pc::BiosKey{*code, 0});
            press.command = pc::typedCommand(pc::CommandHost::page, *code);
        }
    }
    return press;
}

}  // namespace nubrix::web
