#pragma once
// SDL's key positions (named after the US layout) and the PC keys at those positions.
#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <optional>
#include <span>

#include "pc/host_commands.h"
#include "pc/keyboard.h"

namespace nubrix::linux_host {

struct SdlKeyRow {
    SDL_Scancode scancode;
    pc::MakeCode make;
};

std::span<const SdlKeyRow> sdlKeyTable();
std::optional<pc::MakeCode> pcKeyAt(SDL_Scancode scancode);

// The key press of an SDL key-down event with the modifier mask it carried. Presses that type an
// ordinary character give nothing here: those come from SDL's text input, in the user's layout.
std::optional<pc::BiosKey> translateSdlKey(SDL_Scancode scancode, std::uint16_t sdlModifiers);
// The host command of a key-down that types no character (Ctrl+Z, Ctrl+S, ...), if it is one.
std::optional<pc::HostCommand> sdlShortcut(SDL_Scancode scancode, std::uint16_t sdlModifiers);
// True when a key-down with these modifiers also brings a text input event that is not typing.
bool sdlKeyHidesText(std::uint16_t sdlModifiers);

}  // namespace nubrix::linux_host
