#include "pc/keyboard.h"

#include <algorithm>
#include <array>

namespace nubrix::pc {
namespace {

constexpr std::optional<BiosKey> k(int character, int scan) {
    return BiosKey{static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scan)};
}
constexpr std::optional<BiosKey> no = std::nullopt;

// The enhanced keyboard's firmware (the services that report separate keys), key by key in make
// code order. The separate cursor keys report the prefix 224 as their character; the program
// treats it like 0, so they are given as 0 here. Ctrl with Pause or Scroll Lock is Break.
constexpr auto pcKeys = std::to_array<PcKeyRow>({
    {0x01, k(27, 1), k(27, 1), k(27, 1), k(0, 1)},             // Esc
    {0x02, k('1', 2), k('!', 2), no, k(0, 120)},               // 1 !
    {0x03, k('2', 3), k('@', 3), k(0, 3), k(0, 121)},          // 2 @
    {0x04, k('3', 4), k('#', 4), no, k(0, 122)},               // 3 #
    {0x05, k('4', 5), k('$', 5), no, k(0, 123)},               // 4 $
    {0x06, k('5', 6), k('%', 6), no, k(0, 124)},               // 5 %
    {0x07, k('6', 7), k('^', 7), k(30, 7), k(0, 125)},         // 6 ^
    {0x08, k('7', 8), k('&', 8), no, k(0, 126)},               // 7 &
    {0x09, k('8', 9), k('*', 9), no, k(0, 127)},               // 8 *
    {0x0A, k('9', 10), k('(', 10), no, k(0, 128)},             // 9 (
    {0x0B, k('0', 11), k(')', 11), no, k(0, 129)},             // 0 )
    {0x0C, k('-', 12), k('_', 12), k(31, 12), k(0, 130)},      // - _
    {0x0D, k('=', 13), k('+', 13), no, k(0, 131)},             // = +
    {0x0E, k(8, 14), k(8, 14), k(127, 14), k(0, 14)},          // Backspace
    {0x0F, k(9, 15), k(0, 15), k(0, 148), k(0, 165)},          // Tab
    {0x10, k('q', 16), k('Q', 16), k(17, 16), k(0, 16)},       // Q
    {0x11, k('w', 17), k('W', 17), k(23, 17), k(0, 17)},       // W
    {0x12, k('e', 18), k('E', 18), k(5, 18), k(0, 18)},        // E
    {0x13, k('r', 19), k('R', 19), k(18, 19), k(0, 19)},       // R
    {0x14, k('t', 20), k('T', 20), k(20, 20), k(0, 20)},       // T
    {0x15, k('y', 21), k('Y', 21), k(25, 21), k(0, 21)},       // Y
    {0x16, k('u', 22), k('U', 22), k(21, 22), k(0, 22)},       // U
    {0x17, k('i', 23), k('I', 23), k(9, 23), k(0, 23)},        // I
    {0x18, k('o', 24), k('O', 24), k(15, 24), k(0, 24)},       // O
    {0x19, k('p', 25), k('P', 25), k(16, 25), k(0, 25)},       // P
    {0x1A, k('[', 26), k('{', 26), k(27, 26), k(0, 26)},       // [ {
    {0x1B, k(']', 27), k('}', 27), k(29, 27), k(0, 27)},       // ] }
    {0x1C, k(13, 28), k(13, 28), k(10, 28), k(0, 28)},         // Enter
    {0x1E, k('a', 30), k('A', 30), k(1, 30), k(0, 30)},        // A
    {0x1F, k('s', 31), k('S', 31), k(19, 31), k(0, 31)},       // S
    {0x20, k('d', 32), k('D', 32), k(4, 32), k(0, 32)},        // D
    {0x21, k('f', 33), k('F', 33), k(6, 33), k(0, 33)},        // F
    {0x22, k('g', 34), k('G', 34), k(7, 34), k(0, 34)},        // G
    {0x23, k('h', 35), k('H', 35), k(8, 35), k(0, 35)},        // H
    {0x24, k('j', 36), k('J', 36), k(10, 36), k(0, 36)},       // J
    {0x25, k('k', 37), k('K', 37), k(11, 37), k(0, 37)},       // K
    {0x26, k('l', 38), k('L', 38), k(12, 38), k(0, 38)},       // L
    {0x27, k(';', 39), k(':', 39), no, k(0, 39)},              // ; :
    {0x28, k('\'', 40), k('"', 40), no, k(0, 40)},             // ' "
    {0x29, k('`', 41), k('~', 41), no, k(0, 41)},              // ` ~
    {0x2B, k('\\', 43), k('|', 43), k(28, 43), k(0, 43)},      // \ |
    {0x2C, k('z', 44), k('Z', 44), k(26, 44), k(0, 44)},       // Z
    {0x2D, k('x', 45), k('X', 45), k(24, 45), k(0, 45)},       // X
    {0x2E, k('c', 46), k('C', 46), k(3, 46), k(0, 46)},        // C
    {0x2F, k('v', 47), k('V', 47), k(22, 47), k(0, 47)},       // V
    {0x30, k('b', 48), k('B', 48), k(2, 48), k(0, 48)},        // B
    {0x31, k('n', 49), k('N', 49), k(14, 49), k(0, 49)},       // N
    {0x32, k('m', 50), k('M', 50), k(13, 50), k(0, 50)},       // M
    {0x33, k(',', 51), k('<', 51), no, k(0, 51)},              // , <
    {0x34, k('.', 52), k('>', 52), no, k(0, 52)},              // . >
    {0x35, k('/', 53), k('?', 53), no, k(0, 53)},              // / ?
    {0x37, k('*', 55), k('*', 55), k(0, 150), k(0, 55)},       // keypad *
    {0x39, k(' ', 57), k(' ', 57), k(' ', 57), k(' ', 57)},    // Space
    {0x3B, k(0, 59), k(0, 84), k(0, 94), k(0, 104)},           // F1
    {0x3C, k(0, 60), k(0, 85), k(0, 95), k(0, 105)},           // F2
    {0x3D, k(0, 61), k(0, 86), k(0, 96), k(0, 106)},           // F3
    {0x3E, k(0, 62), k(0, 87), k(0, 97), k(0, 107)},           // F4
    {0x3F, k(0, 63), k(0, 88), k(0, 98), k(0, 108)},           // F5
    {0x40, k(0, 64), k(0, 89), k(0, 99), k(0, 109)},           // F6
    {0x41, k(0, 65), k(0, 90), k(0, 100), k(0, 110)},          // F7
    {0x42, k(0, 66), k(0, 91), k(0, 101), k(0, 111)},          // F8
    {0x43, k(0, 67), k(0, 92), k(0, 102), k(0, 112)},          // F9
    {0x44, k(0, 68), k(0, 93), k(0, 103), k(0, 113)},          // F10
    {0x46, no, no, k(0, 0), no},                               // Scroll Lock
    {0x47, k(0, 71), k('7', 71), k(0, 119), no, true},         // keypad 7 Home
    {0x48, k(0, 72), k('8', 72), k(0, 141), no, true},         // keypad 8 Up
    {0x49, k(0, 73), k('9', 73), k(0, 132), no, true},         // keypad 9 Page Up
    {0x4A, k('-', 74), k('-', 74), k(0, 142), k(0, 74)},       // keypad -
    {0x4B, k(0, 75), k('4', 75), k(0, 115), no, true},         // keypad 4 Left
    {0x4C, k(0, 76), k('5', 76), k(0, 143), no, true},         // keypad 5
    {0x4D, k(0, 77), k('6', 77), k(0, 116), no, true},         // keypad 6 Right
    {0x4E, k('+', 78), k('+', 78), k(0, 144), k(0, 78)},       // keypad +
    {0x4F, k(0, 79), k('1', 79), k(0, 117), no, true},         // keypad 1 End
    {0x50, k(0, 80), k('2', 80), k(0, 145), no, true},         // keypad 2 Down
    {0x51, k(0, 81), k('3', 81), k(0, 118), no, true},         // keypad 3 Page Down
    {0x52, k(0, 82), k('0', 82), k(0, 146), no, true},         // keypad 0 Insert
    {0x53, k(0, 83), k('.', 83), k(0, 147), no, true},         // keypad . Delete
    {0x57, k(0, 133), k(0, 135), k(0, 137), k(0, 139)},        // F11
    {0x58, k(0, 134), k(0, 136), k(0, 138), k(0, 140)},        // F12
    {0xE01C, k(13, 224), k(13, 224), k(10, 224), k(0, 166)},   // keypad Enter
    {0xE035, k('/', 224), k('/', 224), k(0, 149), k(0, 164)},  // keypad /
    {0xE037, no, no, k(0, 114), no},                           // Print Screen
    {0xE047, k(0, 71), k(0, 71), k(0, 119), k(0, 151)},        // Home
    {0xE048, k(0, 72), k(0, 72), k(0, 141), k(0, 152)},        // Up
    {0xE049, k(0, 73), k(0, 73), k(0, 132), k(0, 153)},        // Page Up
    {0xE04B, k(0, 75), k(0, 75), k(0, 115), k(0, 155)},        // Left
    {0xE04D, k(0, 77), k(0, 77), k(0, 116), k(0, 157)},        // Right
    {0xE04F, k(0, 79), k(0, 79), k(0, 117), k(0, 159)},        // End
    {0xE050, k(0, 80), k(0, 80), k(0, 145), k(0, 160)},        // Down
    {0xE051, k(0, 81), k(0, 81), k(0, 118), k(0, 161)},        // Page Down
    {0xE052, k(0, 82), k(0, 82), k(0, 146), k(0, 162)},        // Insert
    {0xE053, k(0, 83), k(0, 83), k(0, 147), k(0, 163)},        // Delete
    {0xE11D, no, no, k(0, 0), no},                             // Pause
});

struct ScanRange {
    std::uint8_t first;
    std::uint8_t last;
};

// The extended keys that reach the program, one group a row.
constexpr std::array deliveredScanCodes{
    ScanRange{3, 3},      // Ctrl+2
    ScanRange{15, 15},    // Shift+Tab
    ScanRange{16, 25},    // Alt with Q W E R T Y U I O P
    ScanRange{30, 38},    // Alt with A S D F G H J K L
    ScanRange{44, 50},    // Alt with Z X C V B N M
    ScanRange{59, 68},    // F1 to F10
    ScanRange{71, 73},    // Home, Up, Page Up
    ScanRange{75, 75},    // Left
    ScanRange{77, 77},    // Right
    ScanRange{79, 83},    // End, Down, Page Down, Insert, Delete
    ScanRange{84, 93},    // Shift with F1 to F10
    ScanRange{94, 103},   // Ctrl with F1 to F10
    ScanRange{104, 113},  // Alt with F1 to F10
    ScanRange{114, 114},  // Ctrl+PrtSc
    ScanRange{115, 119},  // Ctrl with Left, Right, End, Page Down, Home
    ScanRange{120, 131},  // Alt with 1 to 0, minus and equals
    ScanRange{132, 132},  // Ctrl+Page Up
    ScanRange{133, 140},  // F11, F12, then Shift, Ctrl and Alt with them
};

const PcKeyRow* findPcKey(MakeCode make) {
    const auto row =
        std::find_if(pcKeys.begin(), pcKeys.end(), [&](const PcKeyRow& key) { return key.make == make; });
    return row == pcKeys.end() ? nullptr : &*row;
}

const std::optional<BiosKey>& form(const PcKeyRow& row, Modifier modifier) {
    switch (modifier) {
    case Modifier::shift:
        return row.shift;
    case Modifier::ctrl:
        return row.ctrl;
    case Modifier::alt:
        return row.alt;
    case Modifier::none:
        break;
    }
    return row.plain;
}

}  // namespace

std::span<const PcKeyRow> pcKeyTable() { return pcKeys; }

std::optional<BiosKey> pcKey(MakeCode make, Modifier modifier, bool numLock) {
    const PcKeyRow* row = findPcKey(make);
    if (row == nullptr) return std::nullopt;
    if (numLock && row->numLockSwaps) {
        if (modifier == Modifier::none)
            modifier = Modifier::shift;
        else if (modifier == Modifier::shift)
            modifier = Modifier::none;
    }
    return form(*row, modifier);
}

std::optional<TypedKey> keyTypingByte(std::uint8_t byte) {
    // Terminals send DEL for Backspace and NUL for Ctrl+2 (and Ctrl+Space).
    if (byte == 127) return TypedKey{0x0E, Modifier::none};
    if (byte == 0) return TypedKey{0x03, Modifier::ctrl};
    // Otherwise the first key in make code order that types the byte, so that the main keys win
    // over the keypad and Backspace, Tab and Enter over Ctrl with H, I and M.
    for (const PcKeyRow& row : pcKeys) {
        for (const Modifier modifier : {Modifier::none, Modifier::shift, Modifier::ctrl}) {
            const auto& key = form(row, modifier);
            if (key && key->character == byte) return TypedKey{row.make, modifier};
        }
    }
    return std::nullopt;
}

std::optional<BiosKey> firmwareKey(MakeCode make, HeldModifiers held) {
    Modifier modifier = Modifier::none;
    if (held.alt)
        modifier = Modifier::alt;
    else if (held.ctrl)
        modifier = Modifier::ctrl;
    else if (held.shift)
        modifier = Modifier::shift;
    const auto key = pcKey(make, modifier, held.numLock);
    const bool typed = modifier == Modifier::none || modifier == Modifier::shift;
    if (key && typed && key->character >= 32 && key->character < 127) return std::nullopt;
    return key;
}

bool isDeliveredScanCode(std::uint8_t scan) {
    for (const ScanRange& range : deliveredScanCodes) {
        if (scan >= range.first && scan <= range.last) return true;
    }
    return false;
}

BiosKey biosKey(HostKey key) {
    switch (key) {
    case HostKey::undo:
        return undoKey;
    case HostKey::redo:
        return redoKey;
    case HostKey::changeStart:
        return changeStartKey;
    case HostKey::changeEnd:
        return changeEndKey;
    case HostKey::newHistory:
        return newHistoryKey;
    }
    return undoKey;
}

std::optional<HostKey> hostKeyOf(BiosKey key) {
    for (const HostKey host :
         {HostKey::undo, HostKey::redo, HostKey::changeStart, HostKey::changeEnd, HostKey::newHistory}) {
        if (biosKey(host) == key) return host;
    }
    return std::nullopt;
}

bool isHostKey(BiosKey key) { return hostKeyOf(key).has_value(); }

}  // namespace nubrix::pc
