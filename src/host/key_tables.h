#pragma once
// The keys of the PC's US keyboard as its firmware reports them, and the ways a Linux host's keys
// (SDL key events, terminal escape sequences) and characters (Unicode) map onto them.
#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/keyboard.h"

namespace nubrix::host {

// The modifier that decides what a key gives. The firmware looks at Alt first, then Ctrl, then
// Shift.
enum class Modifier : std::uint8_t { none, shift, ctrl, alt };

// Make codes of the enhanced keyboard's separate keys carry the firmware's prefix 0xE0 (0xE1 for
// Pause) in their high byte.
using MakeCode = std::uint16_t;

// One key and what the firmware gives for it with each modifier; nothing where it gives nothing.
struct PcKeyRow {
    MakeCode make;
    std::optional<BiosKey> plain;
    std::optional<BiosKey> shift;
    std::optional<BiosKey> ctrl;
    std::optional<BiosKey> alt;
    bool numLockSwaps = false;  // a keypad digit key: NumLock exchanges its plain and Shift forms
};

std::span<const PcKeyRow> pcKeyTable();
// What a key gives with a modifier; nothing for a combination the firmware ignores or a key that
// is not on the keyboard.
std::optional<BiosKey> pcKey(MakeCode make, Modifier modifier, bool numLock = false);

// The key and modifier with which one byte is typed on the US keyboard, as a terminal sends it:
// printable ASCII, the control codes of Ctrl, and DEL for Backspace.
struct TypedKey {
    MakeCode make;
    Modifier modifier;
};
std::optional<TypedKey> keyTypingByte(std::uint8_t byte);

// SDL's key positions (named after the US layout) and the PC keys at those positions.
struct SdlKeyRow {
    SDL_Scancode scancode;
    MakeCode make;
};

std::span<const SdlKeyRow> sdlKeyTable();
std::optional<MakeCode> pcKeyAt(SDL_Scancode scancode);

// The key press of an SDL key-down event with the modifier mask it carried. Presses that type an
// ordinary character give nothing here: those come from SDL's text input, in the user's layout.
std::optional<BiosKey> translateSdlKey(SDL_Scancode scancode, std::uint16_t sdlModifiers);
// True when a key-down with these modifiers also brings a text input event that is not typing.
bool sdlKeyHidesText(std::uint16_t sdlModifiers);

// The escape sequences of xterm-like terminals, in their unmodified spelling. A modified key
// (ESC [ 1 ; 5 C) is looked up without its modifier parameter (ESC [ C).
struct EscapeRow {
    std::string_view sequence;
    MakeCode make;
    Modifier implied;  // the modifier the sequence itself stands for, as Shift in back-tab
};

std::span<const EscapeRow> escapeTable();
std::optional<EscapeRow> findEscape(std::string_view sequence);

// Code page 437 and Unicode. Codes 0-31 and 127 are the PC's pictures; 0 is a blank.
char32_t cp437ToUnicode(std::uint8_t code);
std::optional<std::uint8_t> unicodeToCp437(char32_t character);

// The first character of UTF-8 text: its length in bytes, and the character unless the bytes are
// malformed. Nothing while the text ends inside a character.
struct Utf8Character {
    std::size_t length;
    std::optional<char32_t> character;
};
std::optional<Utf8Character> decodeUtf8(std::string_view bytes);
void appendUtf8(std::string& out, char32_t character);

}  // namespace nubrix::host
