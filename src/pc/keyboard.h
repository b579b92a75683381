#pragma once
// The keys of the PC's US keyboard as its firmware reports them: one character code and one scan
// code a press, the table of what each key gives with each modifier, and which extended keys
// reach a program at all.
#include <cstdint>
#include <optional>
#include <span>

namespace nubrix::pc {

// Character 0 (or the enhanced prefixes 224 and 240) marks an extended key; {0, 0} is Break.
struct BiosKey {
    std::uint8_t character = 0;
    std::uint8_t scan = 0;
    bool operator==(const BiosKey&) const = default;
};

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

// The modifiers a host reports with a key press.
struct HeldModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool numLock = false;
};

// What a host key at a PC key's position gives, as the firmware translates a US keyboard. Presses
// that type an ordinary character (plain or with Shift) give nothing: a host takes those from its
// text input, in the user's layout.
std::optional<BiosKey> firmwareKey(MakeCode make, HeldModifiers held);

// The key and modifier with which one byte is typed on the US keyboard, as a terminal sends it:
// printable ASCII, the control codes of Ctrl, and DEL for Backspace.
struct TypedKey {
    MakeCode make;
    Modifier modifier;
};
std::optional<TypedKey> keyTypingByte(std::uint8_t byte);

// True for the scan codes of the extended keys that the keyboard delivers; the rest are dropped.
bool isDeliveredScanCode(std::uint8_t scan);

// The host's own keys for the edit loop: scan codes that no PC keyboard gives, so that no key
// press and no byte of a key script can be one. Everywhere else they are dropped. Undo and Redo;
// and two that bracket the keys a gesture or a tool types, which the edit loop's history takes as
// one change however many keys it takes.
enum class HostKey : std::uint8_t { undo, redo, changeStart, changeEnd, newHistory };
inline constexpr BiosKey undoKey{0, 0xF0};
inline constexpr BiosKey redoKey{0, 0xF1};
inline constexpr BiosKey changeStartKey{0, 0xF2};
inline constexpr BiosKey changeEndKey{0, 0xF3};
// Undo's history starts afresh from the canvas as it stands: a host that shows another picture
// in the canvas's place (an animation's next frame) types it, so that Undo never brings the
// picture before into this one.
inline constexpr BiosKey newHistoryKey{0, 0xF4};
BiosKey biosKey(HostKey key);
std::optional<HostKey> hostKeyOf(BiosKey key);
bool isHostKey(BiosKey key);

}  // namespace nubrix::pc
