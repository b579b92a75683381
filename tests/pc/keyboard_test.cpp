/*
 * Checks the keyboard code against tables of expected results. The key table must be sorted, a
 * make code with held modifiers must give the BIOS key or none, and a byte must give the key press
 * that types it. The last test takes scan codes by themselves and asks whether a program can
 * receive them. The tests share no state, and their loops name the failing row in the message.
 */
#include "pc/keyboard.h"

#include <gtest/gtest.h>

#include <string>

namespace nubrix::pc {
namespace {

TEST(PcKeyboard, PcKeysAreInMakeCodeOrderOnce) {
    const auto table = pcKeyTable();
    // The strict comparison proves the order and the absence of duplicates at once, since two rows
    // with equal make codes fail it too.
    for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].make, table[i].make) << "row " << i;
}

TEST(PcKeyboard, FirmwareKeysLeaveOrdinaryCharactersToTheTextInput) {
    // The extended keys carry 0xE0 in the high byte. It tells keypadEnter, 0xE01C, from enter,
    // 0x1C, and the rows below expect scan codes 224 and 28 for them.
    constexpr MakeCode esc = 0x01, two = 0x03, backspace = 0x0E, tab = 0x0F, a = 0x1E, enter = 0x1C,
                       space = 0x39, f1 = 0x3B, keypad7 = 0x47, up = 0xE048, keypadEnter = 0xE01C;
    const struct {
        const char* name;
        MakeCode make;
        HeldModifiers held;
        // Empty when the firmware gives no key and the character is left to the text input.
        // Shift+a is empty, while Ctrl+a gives character 1 with scan code 30.
        std::optional<BiosKey> key;
    } cases[] = {
        {"a", a, {}, std::nullopt},
        {"Shift+a", a, {.shift = true}, std::nullopt},
        {"Ctrl+a", a, {.ctrl = true}, BiosKey{1, 30}},
        {"Alt+a", a, {.alt = true}, BiosKey{0, 30}},
        {"Ctrl+Alt+a", a, {.ctrl = true, .alt = true}, BiosKey{0, 30}},
        {"Space", space, {}, std::nullopt},
        {"Alt+Space", space, {.alt = true}, BiosKey{' ', 57}},
        {"Ctrl+2", two, {.ctrl = true}, BiosKey{0, 3}},
        {"Esc", esc, {}, BiosKey{27, 1}},
        {"Backspace", backspace, {}, BiosKey{8, 14}},
        {"Ctrl+Backspace", backspace, {.ctrl = true}, BiosKey{127, 14}},
        {"Tab", tab, {}, BiosKey{9, 15}},
        {"Shift+Tab", tab, {.shift = true}, BiosKey{0, 15}},
        {"Enter", enter, {}, BiosKey{13, 28}},
        {"F1", f1, {}, BiosKey{0, 59}},
        {"Shift+F1", f1, {.shift = true}, BiosKey{0, 84}},
        {"Up", up, {}, BiosKey{0, 72}},
        {"keypad 7", keypad7, {}, BiosKey{0, 71}},
        {"keypad 7 with NumLock", keypad7, {.numLock = true}, std::nullopt},
        {"Shift+keypad 7 with NumLock", keypad7, {.shift = true, .numLock = true}, BiosKey{0, 71}},
        {"keypad Enter", keypadEnter, {}, BiosKey{13, 224}},
        {"a key not on the keyboard", 0x7F, {}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(firmwareKey(c.make, c.held), c.key) << c.name;
}

TEST(PcKeyboard, BytesAsTheUsKeyboardTypesThem) {
    const struct {
        std::uint8_t byte;
        MakeCode make;
        Modifier modifier;
    } cases[] = {
        {'a', 0x1E, Modifier::none}, {'A', 0x1E, Modifier::shift}, {'*', 0x09, Modifier::shift},
        {'7', 0x08, Modifier::none}, {'/', 0x35, Modifier::none},  {' ', 0x39, Modifier::none},
        {3, 0x2E, Modifier::ctrl},   {8, 0x0E, Modifier::none},    {9, 0x0F, Modifier::none},
        {13, 0x1C, Modifier::none},  {27, 0x01, Modifier::none},   {28, 0x2B, Modifier::ctrl},
        {31, 0x0C, Modifier::ctrl},  {127, 0x0E, Modifier::none},  {0, 0x03, Modifier::ctrl},
    };
    for (const auto& c : cases) {
        const auto typed = keyTypingByte(c.byte);
        // An empty result ends the test here, because the next two checks dereference it.
        ASSERT_TRUE(typed) << int{c.byte};
        EXPECT_EQ(typed->make, c.make) << int{c.byte};
        EXPECT_EQ(typed->modifier, c.modifier) << int{c.byte};
    }
    // 32 to 126 are the printable ASCII characters; 127 has its own row above, as Ctrl+Backspace.
    for (int byte = 32; byte < 127; ++byte)
        EXPECT_TRUE(keyTypingByte(static_cast<std::uint8_t>(byte))) << byte;
    EXPECT_FALSE(keyTypingByte(200));
}

TEST(PcKeyboard, DeliveredScanCodes) {
    // The samples sit on both sides of the edges: 38 passes and 39 does not, 140 passes and 141
    // does not. Codes 1 and 14 are refused although Esc and Backspace carry them above together
    // with a character.
    for (const int scan : {3,  15, 16, 25, 30, 38,  44,  50,  59,  68,  71,  72,  73,
                           75, 77, 79, 83, 84, 113, 114, 119, 120, 131, 132, 133, 140})
        EXPECT_TRUE(isDeliveredScanCode(static_cast<std::uint8_t>(scan))) << scan;
    for (const int scan : {0, 1, 2, 14, 26, 27, 39, 43, 51, 69, 70, 74, 76, 78, 141, 150, 166, 255})
        EXPECT_FALSE(isDeliveredScanCode(static_cast<std::uint8_t>(scan))) << scan;
}

}  // namespace
}  // namespace nubrix::pc
