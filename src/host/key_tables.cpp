/*
 * Translates host input into PC key codes by chaining constant tables: an SDL scancode or an
 * escape sequence first becomes a make code, and the make code with one modifier then selects a
 * character and scan pair. A plain byte first goes backwards, from the character to the key that
 * types it, so that the caller can ask for the same key with another modifier. Apart from keys,
 * the last functions convert characters between code page 437, Unicode and UTF-8. Table lookups
 * scan from the top, so row order decides which of several matches wins. Nothing is remembered
 * between calls, so they may come in any order.
 */
#include "host/key_tables.h"

#include <algorithm>
#include <array>

namespace nubrix::host {
namespace {

// Takes ints so that the rows can mix character literals and numbers; both must fit in 0-255,
// since the casts drop higher bits. The result is an optional so that a cell can hold either
// k(...) or no. k('a', 30) gives character 97 with scan code 30.
constexpr std::optional<BiosKey> k(int character, int scan) {
    return BiosKey{static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scan)};
}
// An empty cell is not the same as k(0, 0). Empty means that no key press comes at all, while k(0,
// 0) is a press whose two codes are zero, as Ctrl gives with Scroll Lock and Pause.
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

// Joined to pcKeys through the make code, so a make code without a row there would give no key.
// Several scancodes may share a make code, but a scancode listed twice would only ever find its
// first row. Shift, Ctrl, Alt and NumLock have no rows: pressed alone they give nothing, and they
// count only through the modifier mask.
constexpr auto sdlKeys = std::to_array<SdlKeyRow>({
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B},  // the same position on ISO keyboards
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_KP_ENTER, 0xE01C},
    {SDL_SCANCODE_KP_DIVIDE, 0xE035},
    {SDL_SCANCODE_PRINTSCREEN, 0xE037},
    {SDL_SCANCODE_HOME, 0xE047},
    {SDL_SCANCODE_UP, 0xE048},
    {SDL_SCANCODE_PAGEUP, 0xE049},
    {SDL_SCANCODE_LEFT, 0xE04B},
    {SDL_SCANCODE_RIGHT, 0xE04D},
    {SDL_SCANCODE_END, 0xE04F},
    {SDL_SCANCODE_DOWN, 0xE050},
    {SDL_SCANCODE_PAGEDOWN, 0xE051},
    {SDL_SCANCODE_INSERT, 0xE052},
    {SDL_SCANCODE_DELETE, 0xE053},
    {SDL_SCANCODE_PAUSE, 0xE11D},
});

// The keys that the terminals' sequences name.
namespace pc {
// These must equal the make codes in pcKeys. F11 and F12 do not follow on from F10 there: 0x44 is
// followed by 0x57 and 0x58.
constexpr MakeCode tab = 0x0F, f1 = 0x3B, f2 = 0x3C, f3 = 0x3D, f4 = 0x3E, f5 = 0x3F, f6 = 0x40,
                   f7 = 0x41, f8 = 0x42, f9 = 0x43, f10 = 0x44, f11 = 0x57, f12 = 0x58;
// The 0xE0 prefix picks the separate cursor keys instead of the keypad keys with the same low
// byte. The difference shows with a modifier: Shift with 0xE047 still gives (0, 71), while Shift
// with 0x47 gives the character 7.
constexpr MakeCode home = 0xE047, up = 0xE048, pageUp = 0xE049, left = 0xE04B, right = 0xE04D,
                   end = 0xE04F, down = 0xE050, pageDown = 0xE051, insert = 0xE052,
                   del = 0xE053;
}  // namespace pc
constexpr Modifier none = Modifier::none;

// Each sequence must be spelled as the terminal parser rebuilds it before the lookup: no modifier
// parameter, and no lone 1 before a final letter. A row for ESC [ 1 A would therefore never be
// found, while ESC [ 1 ~ is, because its final is a tilde. In the literals the hex escape ends at
// the [ or O, as neither is a hex digit; a letter from A to F straight after \x1b would be taken
// into the number.
constexpr auto escapes = std::to_array<EscapeRow>({
    {"\x1b[A", pc::up, none},
    {"\x1b[B", pc::down, none},
    {"\x1b[C", pc::right, none},
    {"\x1b[D", pc::left, none},
    {"\x1bOA", pc::up, none},  // the cursor keys in application mode
    {"\x1bOB", pc::down, none},
    {"\x1bOC", pc::right, none},
    {"\x1bOD", pc::left, none},
    {"\x1b[H", pc::home, none},
    {"\x1b[F", pc::end, none},
    {"\x1bOH", pc::home, none},
    {"\x1bOF", pc::end, none},
    {"\x1b[1~", pc::home, none},  // VT220, the Linux console, screen and tmux
    {"\x1b[4~", pc::end, none},
    {"\x1b[7~", pc::home, none},  // rxvt
    {"\x1b[8~", pc::end, none},
    {"\x1b[2~", pc::insert, none},
    {"\x1b[3~", pc::del, none},
    {"\x1b[5~", pc::pageUp, none},
    {"\x1b[6~", pc::pageDown, none},
    {"\x1b[Z", pc::tab, Modifier::shift},  // back-tab
    {"\x1bOP", pc::f1, none},
    {"\x1bOQ", pc::f2, none},
    {"\x1bOR", pc::f3, none},
    {"\x1bOS", pc::f4, none},
    {"\x1b[P", pc::f1, none},  // F1-F4 with a modifier: ESC [ 1 ; m P
    {"\x1b[Q", pc::f2, none},
    {"\x1b[R", pc::f3, none},
    {"\x1b[S", pc::f4, none},
    {"\x1b[11~", pc::f1, none},  // rxvt and older xterms
    {"\x1b[12~", pc::f2, none},
    {"\x1b[13~", pc::f3, none},
    {"\x1b[14~", pc::f4, none},
    {"\x1b[[A", pc::f1, none},  // the Linux console
    {"\x1b[[B", pc::f2, none},
    {"\x1b[[C", pc::f3, none},
    {"\x1b[[D", pc::f4, none},
    {"\x1b[[E", pc::f5, none},
    {"\x1b[15~", pc::f5, none},
    {"\x1b[17~", pc::f6, none},
    {"\x1b[18~", pc::f7, none},
    {"\x1b[19~", pc::f8, none},
    {"\x1b[20~", pc::f9, none},
    {"\x1b[21~", pc::f10, none},
    {"\x1b[23~", pc::f11, none},
    {"\x1b[24~", pc::f12, none},
});

// Code page 437, one line for each row of sixteen codes. Code 0 shows as a blank on the PC; the
// figure space keeps it apart from code 32.
constexpr std::array<std::array<char32_t, 16>, 16> cp437{{
    {U'\u2007', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼'},
    {U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼'},
    {U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/'},
    {U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?'},
    {U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O'},
    {U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_'},
    {U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o'},
    {U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂'},
    {U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å'},
    {U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ'},
    {U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»'},
    {U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐'},
    {U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧'},
    {U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀'},
    {U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩'},
    {U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0'},
}};

// The pointer leads into the constant table and so stays valid for the whole run. The full 16 bits
// are compared, which keeps 0x47 and 0xE047 apart; a code without a row, such as 0x1D, gives null.
const PcKeyRow* findPcKey(MakeCode make) {
    const auto row = std::ranges::find(pcKeys, make, &PcKeyRow::make);
    // The end iterator must not be dereferenced, so the test comes before an iterator is turned
    // into a pointer.
    return row == pcKeys.end() ? nullptr : &*row;
}

// Returns a reference into the row, so the row must outlive its use; the callers here pass rows of
// pcKeys. The optional it refers to may be empty.
const std::optional<BiosKey>& form(const PcKeyRow& row, Modifier modifier) {
    // There is no default label, so that a compiler can warn when a new modifier is added without
    // a case.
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
    // Reached for Modifier::none.
    return row.plain;
}

}  // namespace

// A view of the constant table, not a copy, in the order that keyTypingByte() searches.
std::span<const PcKeyRow> pcKeyTable() { return pcKeys; }

// Finds the key's row, applies NumLock and then picks one of the four forms. For keypad 7 (0x47)
// with NumLock on, none becomes shift and the result is the character 7 with scan 71; with Shift
// held as well it turns back to plain and gives (0, 71).
std::optional<BiosKey> pcKey(MakeCode make, Modifier modifier, bool numLock) {
    const PcKeyRow* row = findPcKey(make);
    if (row == nullptr) return std::nullopt;
    // Ctrl and Alt pass through unchanged, since NumLock exchanges only the plain and Shift forms,
    // and only on rows that ask for it. The separate cursor keys leave numLockSwaps false and so
    // move the cursor whatever NumLock says.
    if (numLock && row->numLockSwaps) {
        // The second test has to be an else: as a separate if it would turn the new shift straight
        // back into none.
        if (modifier == Modifier::none)
            modifier = Modifier::shift;
        else if (modifier == Modifier::shift)
            modifier = Modifier::none;
    }
    return form(*row, modifier);
}

// Searches pcKeys backwards, from character to key. Byte 42 finds Shift with the 8 key (0x09)
// before keypad * (0x37), and byte 3 finds Ctrl with C (0x2E). No cell holds a character above
// 127, so such bytes give nothing.
std::optional<TypedKey> keyTypingByte(std::uint8_t byte) {
    // Terminals send DEL for Backspace and NUL for Ctrl+2 (and Ctrl+Space).
    if (byte == 127) return TypedKey{0x0E, Modifier::none};
    // Character 0 stands in many cells for keys without a character, so the byte alone cannot tell
    // which key was meant; the choice is fixed here. For 127 the loop would find only the Ctrl
    // form of Backspace, which is why that byte is also settled before it.
    if (byte == 0) return TypedKey{0x03, Modifier::ctrl};
    // Otherwise the first key in make code order that types the byte, so that the main keys win
    // over the keypad and Backspace, Tab and Enter over Ctrl with H, I and M.
    for (const PcKeyRow& row : pcKeys) {
        // Plain comes first, so the space bar, whose forms all carry 32, is reported without a
        // modifier. Alt is left out because, apart from Space, its forms have no character of
        // their own.
        for (const Modifier modifier : {Modifier::none, Modifier::shift, Modifier::ctrl}) {
            const auto& key = form(row, modifier);
            // The test for an empty cell must come first, because reading the value of an empty
            // optional is undefined.
            if (key && key->character == byte) return TypedKey{row.make, modifier};
        }
    }
    return std::nullopt;
}

std::span<const SdlKeyRow> sdlKeyTable() { return sdlKeys; }

// Gives only the position; modifiers and NumLock are applied later by pcKey().
std::optional<MakeCode> pcKeyAt(SDL_Scancode scancode) {
    const auto row = std::ranges::find(sdlKeys, scancode, &SdlKeyRow::scancode);
    // Keys that the PC keyboard lacks end here, and so do the modifier keys themselves.
    if (row == sdlKeys.end()) return std::nullopt;
    return row->make;
}

// Maps the scancode to a make code, reduces the mask to one modifier and asks pcKey(). F1 returns
// (0, 59) and Ctrl with A returns (1, 30), but plain A returns nothing because its letter arrives
// as text.
std::optional<BiosKey> translateSdlKey(SDL_Scancode scancode, std::uint16_t sdlModifiers) {
    // The PC keyboard has no Super key; whatever it is held with belongs to the desktop.
    if (sdlModifiers & KMOD_GUI) return std::nullopt;
    const auto make = pcKeyAt(scancode);
    if (!make) return std::nullopt;
    Modifier modifier = Modifier::none;
    // The order of the tests sets the priority when several modifiers are held: Ctrl and Shift
    // with F1 give the Ctrl form (0, 94), and adding Alt gives (0, 104). KMOD_MODE, the AltGr key,
    // counts as Alt.
    if (sdlModifiers & (KMOD_ALT | KMOD_MODE))
        modifier = Modifier::alt;
    else if (sdlModifiers & KMOD_CTRL)
        modifier = Modifier::ctrl;
    else if (sdlModifiers & KMOD_SHIFT)
        modifier = Modifier::shift;
    // NumLock has to be applied before the text test below. With it on, keypad 7 becomes the
    // character 7 and is left to the text input; with it off, the key gives (0, 71) and is
    // returned from here.
    const auto key = pcKey(*make, modifier, (sdlModifiers & KMOD_NUM) != 0);
    // Ctrl and Alt with Space also carry character 32. Without this condition they would be
    // dropped as text, although they are not ordinary typing.
    const bool typed = modifier == Modifier::none || modifier == Modifier::shift;
    // Only 32 to 126 is left to the text input. Backspace (8), Tab (9), Enter (13) and Esc (27)
    // lie below that range, so they are returned here, as are the keys with character 0.
    if (key && typed && key->character >= 32 && key->character < 127) return std::nullopt;
    return key;
}

// Shift is not in the mask because shifted characters are ordinary typing. Each KMOD name used
// here except KMOD_MODE covers a left and a right key, so any common bit is enough.
bool sdlKeyHidesText(std::uint16_t sdlModifiers) {
    return (sdlModifiers & (KMOD_CTRL | KMOD_ALT | KMOD_MODE | KMOD_GUI)) != 0;
}

std::span<const EscapeRow> escapeTable() { return escapes; }

// Matches the whole sequence, not a prefix. The argument may be a temporary string: the returned
// row's view points at the table's own literal.
std::optional<EscapeRow> findEscape(std::string_view sequence) {
    const auto row = std::ranges::find(escapes, sequence, &EscapeRow::sequence);
    if (row == escapes.end()) return std::nullopt;
    return *row;
}

// The high four bits choose the row and the low four the column: 130 is row 8, column 2, which is
// é. Both indices stay within 0-15 for any byte, so at() cannot throw.
char32_t cp437ToUnicode(std::uint8_t code) { return cp437.at(code / 16).at(code % 16); }

// The reverse search of the same table. U+00E9 gives 130, but a control character such as U+0009
// gives nothing, since the low codes hold pictures. The figure space gives 0, which a caller must
// tell apart from no result.
std::optional<std::uint8_t> unicodeToCp437(char32_t character) {
    // These codes are the same in both sets, so the common case needs no search.
    if (character >= 32 && character < 127) return static_cast<std::uint8_t>(character);
    // The counter is an int because a byte would wrap from 255 to 0 and the loop would never end.
    for (int code = 0; code < 256; ++code) {
        if (cp437ToUnicode(static_cast<std::uint8_t>(code)) == character)
            return static_cast<std::uint8_t>(code);
    }
    return std::nullopt;
}

// Has three outcomes: nothing means that more bytes are needed, a length without a character means
// bytes to skip, and both together mean a decoded character. For C3 A9 the lead gives 3 and the
// next byte 0x29, so the result is 3 * 64 + 41 = 233 (é) with length 2.
std::optional<Utf8Character> decodeUtf8(std::string_view bytes) {
    if (bytes.empty()) return std::nullopt;
    // Where char is signed, a byte from 0x80 up would be negative and pass the ASCII test below.
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return Utf8Character{1, lead};
    std::size_t length = 0;
    char32_t character = 0;
    char32_t smallest = 0;  // below it the encoding is overlong
    // C0 and C1 are left out because they could only spell values below 0x80, which take one byte.
    // Leads above F4 would start values beyond 0x10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        character = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        character = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        character = lead & 0x07;
        smallest = 0x10000;
    } else {
        // A stray continuation byte or an impossible lead. The length of 1 lets the caller step
        // past it.
        return Utf8Character{1, std::nullopt};
    }
    for (std::size_t i = 1; i < length; ++i) {
        // Tested byte by byte, so a malformed start is reported at once: E2 41 is already wrong,
        // while E2 82 still waits for its third byte.
        if (i >= bytes.size()) return std::nullopt;
        const auto next = static_cast<unsigned char>(bytes[i]);
        // The length stops before the offending byte, which is then read as the start of the next
        // character. In C3 41 only the C3 is skipped and the A survives.
        if ((next & 0xC0) != 0x80) return Utf8Character{i, std::nullopt};
        // Each continuation byte adds six bits. For E2 82 AC the value goes from 2 to 130 and then
        // to 8364 (U+20AC).
        character = (character << 6) | (next & 0x3F);
    }
    const bool surrogate = character >= 0xD800 && character <= 0xDFFF;
    // These are complete in form but not valid: E0 80 80 is an overlong 0, ED A0 80 a surrogate,
    // and F4 90 80 80 is 0x110000. All their bytes are skipped together.
    if (character < smallest || character > 0x10FFFF || surrogate)
        return Utf8Character{length, std::nullopt};
    return Utf8Character{length, character};
}

// Does not check the value, so the caller must pass a real character, up to 0x10FFFF and not a
// surrogate. The characters of the cp437 table meet this.
void appendUtf8(std::string& out, char32_t character) {
    const auto byte = [&](char32_t value) { out.push_back(static_cast<char>(value)); };
    if (character < 0x80) {
        byte(character);
    } else if (character < 0x800) {
        byte(0xC0 | (character >> 6));
        byte(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        // The top four bits go into the lead and six into each byte after it: U+2588 becomes E2 96
        // 88.
        byte(0xE0 | (character >> 12));
        byte(0x80 | ((character >> 6) & 0x3F));
        byte(0x80 | (character & 0x3F));
    } else {
        byte(0xF0 | (character >> 18));
        byte(0x80 | ((character >> 12) & 0x3F));
        byte(0x80 | ((character >> 6) & 0x3F));
        byte(0x80 | (character & 0x3F));
    }
}

}  // namespace nubrix::host
