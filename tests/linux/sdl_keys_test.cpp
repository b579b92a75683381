/*
 * Checks how an SDL scancode and its modifier mask turn into the key a PC BIOS would deliver, a
 * pair of character and scan code, or into no key. The first tests walk the whole SDL table and
 * compare it with the PC keyboard code, so a new row is covered as soon as it is added. The later
 * ones hold expected numbers written out by hand, which catch a mistake that both tables share.
 * The last asks which modifiers keep a key press from also counting as text.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "linux/sdl_keys.h"
#include "pc/code_page_437.h"
#include "pc/keyboard.h"

namespace nubrix::linux_host {
namespace {

// Typed as the mask is, so that it can stand in the tables below beside the KMOD values without a
// cast.
constexpr std::uint16_t noMods = KMOD_NONE;

// Prints both halves as numbers, since a character such as 27 or 0 would be unreadable in a
// failure message. "nothing" stands for no key at all and differs from {0, 0}, which Ctrl+Pause
// gives.
std::string describe(const std::optional<pc::BiosKey>& key) {
    if (!key) return "nothing";
    return "{" + std::to_string(key->character) + ", " + std::to_string(key->scan) + "}";
}

// Takes lower case a to z only. SDL numbers the letter scancodes in alphabetical order, not by
// position, so 'c' is SDL_SCANCODE_A + 2.
SDL_Scancode letterKey(char letter) { return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (letter - 'a')); }

// A scancode listed twice would make the result depend on which row is found first, so insert must
// succeed for each row. The make code must also exist in the PC table, as the expected keys of the
// next test are looked up by it. Two SDL keys may share one make code; only scancodes have to be
// unique.
TEST(SdlKeys, SdlRowsNameKnownKeysOnce) {
    std::set<SDL_Scancode> seen;
    for (const SdlKeyRow& row : sdlKeyTable()) {
        EXPECT_TRUE(seen.insert(row.scancode).second) << "scancode " << row.scancode;
        bool known = false;
        for (const pc::PcKeyRow& pc : pc::pcKeyTable()) known = known || pc.make == row.make;
        EXPECT_TRUE(known) << "make code " << row.make;
    }
}

// The expected key comes from pc::firmwareKey, so this test proves that the SDL side finds the
// right position and reads the mask rightly, not that the firmware numbers are right. Left and
// right modifiers are mixed on purpose, and AltGr (KMOD_MODE) has to count as Alt.
TEST(SdlKeys, EveryRowGivesTheFirmwareKeyOfItsPosition) {
    const struct {
        std::uint16_t mods;
        pc::HeldModifiers held;
    } modifiers[] = {{noMods, {}},
                     {KMOD_LSHIFT, {.shift = true}},
                     {KMOD_RCTRL, {.ctrl = true}},
                     {KMOD_LALT, {.alt = true}},
                     {KMOD_MODE, {.alt = true}},
                     {KMOD_LCTRL | KMOD_RSHIFT, {.shift = true, .ctrl = true}},
                     {KMOD_NUM, {.numLock = true}},
                     {KMOD_LGUI, {}}};
    for (const SdlKeyRow& row : sdlKeyTable()) {
        for (const auto& m : modifiers) {
            // With the Super key held no row may give a key, whatever the firmware would say, so
            // the empty `held` of that entry is never used.
            const auto expected = m.mods == KMOD_LGUI ? std::nullopt : pc::firmwareKey(row.make, m.held);
            EXPECT_EQ(translateSdlKey(row.scancode, m.mods), expected)
                << "scancode " << row.scancode << " mods " << m.mods << ": "
                << describe(translateSdlKey(row.scancode, m.mods)) << " not " << describe(expected);
        }
    }
}

// Scan codes follow the position on the keyboard and control characters follow the alphabet, so
// the two are worked out apart. For 'e', third in the first row, the scan code is 16 + 2 = 18 and
// the control character is 5.
TEST(SdlKeys, LettersFollowTheUsRows) {
    const struct {
        std::string_view letters;
        // Scan code of the row's first letter; the others count up from it without a gap.
        int firstScan;
    } rows[] = {{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.letters.size(); ++i) {
            const char letter = row.letters[i];
            const auto scan = static_cast<std::uint8_t>(row.firstScan + static_cast<int>(i));
            const auto control = static_cast<std::uint8_t>(letter - 'a' + 1);
            const SDL_Scancode key = letterKey(letter);
            SCOPED_TRACE(std::string(1, letter));
            // A letter alone or with Shift gives no key here, in contrast to the terminal parser,
            // which returns 'a' as a key.
            EXPECT_EQ(translateSdlKey(key, noMods), std::nullopt);
            EXPECT_EQ(translateSdlKey(key, KMOD_RSHIFT), std::nullopt);
            EXPECT_EQ(translateSdlKey(key, KMOD_LCTRL), (pc::BiosKey{control, scan}));
            EXPECT_EQ(translateSdlKey(key, KMOD_LCTRL | KMOD_LSHIFT), (pc::BiosKey{control, scan}));
            EXPECT_EQ(translateSdlKey(key, KMOD_LALT), (pc::BiosKey{0, scan}));
            // Alt wins over Ctrl: the character is 0, not the control character.
            EXPECT_EQ(translateSdlKey(key, KMOD_RALT | KMOD_LCTRL), (pc::BiosKey{0, scan}));
            // The lock keys show in the mask and change nothing.
            EXPECT_EQ(translateSdlKey(key, KMOD_LCTRL | KMOD_NUM | KMOD_CAPS), (pc::BiosKey{control, scan}));
            EXPECT_EQ(translateSdlKey(key, KMOD_LALT | KMOD_NUM | KMOD_CAPS), (pc::BiosKey{0, scan}));
        }
    }
}

// F11 and F12 do not continue the codes of F1 to F10, so each form needs two ranges. Plain F10 is
// 59 + 9 = 68, but F11 is 133; with Alt, F10 is 104 + 9 = 113 and F12 is 139 + 1 = 140.
TEST(SdlKeys, FunctionKeysWithEachModifier) {
    for (int i = 0; i < 12; ++i) {
        const auto key = static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i);
        const int plain = i < 10 ? 59 + i : 133 + (i - 10);
        const int shift = i < 10 ? 84 + i : 135 + (i - 10);
        const int ctrl = i < 10 ? 94 + i : 137 + (i - 10);
        const int alt = i < 10 ? 104 + i : 139 + (i - 10);
        SCOPED_TRACE("F" + std::to_string(i + 1));
        EXPECT_EQ(translateSdlKey(key, noMods), (pc::BiosKey{0, static_cast<std::uint8_t>(plain)}));
        EXPECT_EQ(translateSdlKey(key, KMOD_LSHIFT), (pc::BiosKey{0, static_cast<std::uint8_t>(shift)}));
        EXPECT_EQ(translateSdlKey(key, KMOD_LCTRL), (pc::BiosKey{0, static_cast<std::uint8_t>(ctrl)}));
        EXPECT_EQ(translateSdlKey(key, KMOD_LALT), (pc::BiosKey{0, static_cast<std::uint8_t>(alt)}));
    }
}

// Single presses with their numbers spelled out. The keypad rows show the NumLock rule: keypad 8
// is Up without NumLock, Shift or NumLock alone turns it into a digit and so into no key, and both
// together cancel out to Up again. Ctrl takes the cursor meaning even with NumLock on, so keypad 4
// gives 115 as Ctrl+Left does.
TEST(SdlKeys, NamedKeys) {
    const struct {
        const char* name;
        SDL_Scancode key;
        std::uint16_t mods;
        // Empty when the press must give no key. That is not the same as pc::BiosKey{0, 0}, which
        // is a key that must be delivered.
        std::optional<pc::BiosKey> press;
    } cases[] = {
        {"Up", SDL_SCANCODE_UP, noMods, pc::BiosKey{0, 72}},
        {"Down", SDL_SCANCODE_DOWN, noMods, pc::BiosKey{0, 80}},
        {"Left", SDL_SCANCODE_LEFT, noMods, pc::BiosKey{0, 75}},
        {"Right", SDL_SCANCODE_RIGHT, KMOD_LSHIFT, pc::BiosKey{0, 77}},
        {"Home", SDL_SCANCODE_HOME, noMods, pc::BiosKey{0, 71}},
        {"End", SDL_SCANCODE_END, noMods, pc::BiosKey{0, 79}},
        {"Page Up", SDL_SCANCODE_PAGEUP, noMods, pc::BiosKey{0, 73}},
        {"Page Down", SDL_SCANCODE_PAGEDOWN, noMods, pc::BiosKey{0, 81}},
        {"Insert", SDL_SCANCODE_INSERT, noMods, pc::BiosKey{0, 82}},
        {"Delete", SDL_SCANCODE_DELETE, noMods, pc::BiosKey{0, 83}},
        {"Enter", SDL_SCANCODE_RETURN, noMods, pc::BiosKey{13, 28}},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, noMods, pc::BiosKey{13, 224}},
        {"Esc", SDL_SCANCODE_ESCAPE, noMods, pc::BiosKey{27, 1}},
        {"Backspace", SDL_SCANCODE_BACKSPACE, noMods, pc::BiosKey{8, 14}},
        {"Tab", SDL_SCANCODE_TAB, noMods, pc::BiosKey{9, 15}},
        {"Shift+Tab", SDL_SCANCODE_TAB, KMOD_LSHIFT, pc::BiosKey{0, 15}},
        {"Ctrl+C", SDL_SCANCODE_C, KMOD_LCTRL, pc::BiosKey{3, 46}},
        {"Ctrl+[", SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, pc::BiosKey{27, 26}},
        {"Ctrl+\\", SDL_SCANCODE_BACKSLASH, KMOD_LCTRL, pc::BiosKey{28, 43}},
        {"Ctrl+]", SDL_SCANCODE_RIGHTBRACKET, KMOD_LCTRL, pc::BiosKey{29, 27}},
        {"Ctrl+6", SDL_SCANCODE_6, KMOD_LCTRL, pc::BiosKey{30, 7}},
        {"Ctrl+minus", SDL_SCANCODE_MINUS, KMOD_LCTRL, pc::BiosKey{31, 12}},
        {"Ctrl+2", SDL_SCANCODE_2, KMOD_LCTRL, pc::BiosKey{0, 3}},
        {"Ctrl+1", SDL_SCANCODE_1, KMOD_LCTRL, std::nullopt},
        {"Ctrl+Pause", SDL_SCANCODE_PAUSE, KMOD_LCTRL, pc::BiosKey{0, 0}},
        {"Ctrl+Scroll Lock", SDL_SCANCODE_SCROLLLOCK, KMOD_RCTRL, pc::BiosKey{0, 0}},
        {"Pause", SDL_SCANCODE_PAUSE, noMods, std::nullopt},
        {"Ctrl+Print Screen", SDL_SCANCODE_PRINTSCREEN, KMOD_LCTRL, pc::BiosKey{0, 114}},
        {"Ctrl+Left", SDL_SCANCODE_LEFT, KMOD_LCTRL, pc::BiosKey{0, 115}},
        {"Ctrl+Right", SDL_SCANCODE_RIGHT, KMOD_LCTRL, pc::BiosKey{0, 116}},
        {"Ctrl+End", SDL_SCANCODE_END, KMOD_LCTRL, pc::BiosKey{0, 117}},
        {"Ctrl+Page Down", SDL_SCANCODE_PAGEDOWN, KMOD_LCTRL, pc::BiosKey{0, 118}},
        {"Ctrl+Home", SDL_SCANCODE_HOME, KMOD_LCTRL, pc::BiosKey{0, 119}},
        {"Ctrl+Page Up", SDL_SCANCODE_PAGEUP, KMOD_LCTRL, pc::BiosKey{0, 132}},
        {"Ctrl+Up", SDL_SCANCODE_UP, KMOD_LCTRL, pc::BiosKey{0, 141}},
        {"Alt+Up", SDL_SCANCODE_UP, KMOD_LALT, pc::BiosKey{0, 152}},
        {"Alt+D", SDL_SCANCODE_D, KMOD_LALT, pc::BiosKey{0, 32}},
        {"Alt+1", SDL_SCANCODE_1, KMOD_LALT, pc::BiosKey{0, 120}},
        {"Alt+0", SDL_SCANCODE_0, KMOD_LALT, pc::BiosKey{0, 129}},
        {"Alt+minus", SDL_SCANCODE_MINUS, KMOD_LALT, pc::BiosKey{0, 130}},
        {"Alt+equals", SDL_SCANCODE_EQUALS, KMOD_LALT, pc::BiosKey{0, 131}},
        {"Alt+]", SDL_SCANCODE_RIGHTBRACKET, KMOD_LALT, pc::BiosKey{0, 27}},
        {"Alt+Space", SDL_SCANCODE_SPACE, KMOD_LALT, pc::BiosKey{' ', 57}},
        {"Alt+Backspace", SDL_SCANCODE_BACKSPACE, KMOD_LALT, pc::BiosKey{0, 14}},
        {"AltGr+D", SDL_SCANCODE_D, KMOD_MODE, pc::BiosKey{0, 32}},
        {"F1", SDL_SCANCODE_F1, noMods, pc::BiosKey{0, 59}},
        {"F11", SDL_SCANCODE_F11, noMods, pc::BiosKey{0, 133}},
        {"Alt+F1", SDL_SCANCODE_F1, KMOD_LALT, pc::BiosKey{0, 104}},
        {"Alt+F12", SDL_SCANCODE_F12, KMOD_RALT, pc::BiosKey{0, 140}},
        {"Ctrl+F9", SDL_SCANCODE_F9, KMOD_LCTRL, pc::BiosKey{0, 102}},
        {"keypad 8", SDL_SCANCODE_KP_8, noMods, pc::BiosKey{0, 72}},
        {"keypad 8 with NumLock", SDL_SCANCODE_KP_8, KMOD_NUM, std::nullopt},
        {"Shift+keypad 8 with NumLock", SDL_SCANCODE_KP_8, KMOD_NUM | KMOD_LSHIFT, pc::BiosKey{0, 72}},
        {"Shift+keypad 8", SDL_SCANCODE_KP_8, KMOD_LSHIFT, std::nullopt},
        {"Ctrl+keypad 4 with NumLock", SDL_SCANCODE_KP_4, KMOD_NUM | KMOD_LCTRL, pc::BiosKey{0, 115}},
        {"a", SDL_SCANCODE_A, noMods, std::nullopt},
        {"Shift+1", SDL_SCANCODE_1, KMOD_LSHIFT, std::nullopt},
        {"Space", SDL_SCANCODE_SPACE, noMods, std::nullopt},
        {"Super+A", SDL_SCANCODE_A, KMOD_LGUI, std::nullopt},
        {"Super+Up", SDL_SCANCODE_UP, KMOD_RGUI, std::nullopt},
        {"Shift alone", SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, std::nullopt},
        {"a key the PC lacks", SDL_SCANCODE_APPLICATION, noMods, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(translateSdlKey(c.key, c.mods), c.press)
            << c.name << ": " << describe(translateSdlKey(c.key, c.mods));
    }
}

// Works by striking out: `wanted` starts with the extended scan codes, each press the table can
// make removes its own, and whatever is left has no key to produce it.
TEST(SdlKeys, EveryDeliveredScanCodeHasAKey) {
    // The extended keys the program takes: Ctrl+2, Shift+Tab, the Alt letters, F1-F10, the
    // cursor keys, the modified function keys, Ctrl+PrtSc, the Ctrl cursor keys, Alt with the
    // digit row, Ctrl+Page Up, F11 and F12 in all forms.
    std::set<int> wanted{3, 15, 71, 72, 73, 75, 77, 79, 80, 81, 82, 83};
    // Alt with the letters: 16 to 25 is Q to P, 30 to 38 is A to L and 44 to 50 is Z to M.
    for (int s = 16; s <= 25; ++s) wanted.insert(s);
    for (int s = 30; s <= 38; ++s) wanted.insert(s);
    for (int s = 44; s <= 50; ++s) wanted.insert(s);
    for (int s = 59; s <= 68; ++s) wanted.insert(s);
    // One unbroken run from Shift+F1 at 84 to Alt+F12 at 140, with the Ctrl cursor keys and
    // Alt+digits between them.
    for (int s = 84; s <= 140; ++s) wanted.insert(s);
    // One modifier at a time is enough, as no wanted code needs two.
    const std::uint16_t masks[] = {noMods, KMOD_LSHIFT, KMOD_LCTRL, KMOD_LALT};
    for (const SdlKeyRow& row : sdlKeyTable()) {
        for (const auto mods : masks) {
            const auto key = translateSdlKey(row.scancode, mods);
            // Only a key with character 0 counts as extended. Enter, {13, 28}, must not strike out
            // anything through its scan code. Erasing a code that is not in the set, or no longer
            // in it, does nothing.
            if (key && key->character == 0) wanted.erase(key->scan);
        }
    }
    // The message is built only when the check fails, so begin() is not read from an empty set.
    // The set is sorted, which makes the code shown the lowest one missing.
    EXPECT_TRUE(wanted.empty()) << "first scan code without a key: " << *wanted.begin();
}

// Shift and the lock keys take part in ordinary typing, so they must leave the text alone; Ctrl,
// either kind of Alt and Super must not let it through.
TEST(SdlKeys, TextHidingModifiers) {
    EXPECT_TRUE(sdlKeyHidesText(KMOD_LCTRL));
    EXPECT_TRUE(sdlKeyHidesText(KMOD_RALT));
    EXPECT_TRUE(sdlKeyHidesText(KMOD_MODE));
    EXPECT_TRUE(sdlKeyHidesText(KMOD_LGUI));
    EXPECT_FALSE(sdlKeyHidesText(noMods));
    EXPECT_FALSE(sdlKeyHidesText(KMOD_LSHIFT | KMOD_CAPS | KMOD_NUM));
}

}  // namespace
}  // namespace nubrix::linux_host
