// The browser's keys against the Linux window's: for the same strokes on the same keyboards, the
// page's translation must give exactly the key presses that the SDL window gives.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/host_commands.h"
#include "pc/keyboard.h"
#include "linux/linux_streams.h"
#include "linux/linux_display.h"
#include "linux/linux_keyboard.h"
#include "linux/sdl_keys.h"
#include "linux/terminal.h"
#include "web/web_keys.h"

namespace nubrix::web {
namespace {

// One physical key: SDL's name for its position and the browser's.
struct Position {
    // The position, not the character, is the identity of a key here: a French keyboard's A key is
    // still SDL_SCANCODE_Q and "KeyQ", and only the stroke's texts say that it types "a".
    SDL_Scancode scancode;
    const char* code;
};

// The US layout test walks this whole table under its modifier combinations and at() looks codes
// up in it, so a row added here is tested at once and can be named in the layout cases.
constexpr Position positions[] = {
    {SDL_SCANCODE_ESCAPE, "Escape"},
    {SDL_SCANCODE_1, "Digit1"},
    {SDL_SCANCODE_2, "Digit2"},
    {SDL_SCANCODE_3, "Digit3"},
    {SDL_SCANCODE_4, "Digit4"},
    {SDL_SCANCODE_5, "Digit5"},
    {SDL_SCANCODE_6, "Digit6"},
    {SDL_SCANCODE_7, "Digit7"},
    {SDL_SCANCODE_8, "Digit8"},
    {SDL_SCANCODE_9, "Digit9"},
    {SDL_SCANCODE_0, "Digit0"},
    {SDL_SCANCODE_MINUS, "Minus"},
    {SDL_SCANCODE_EQUALS, "Equal"},
    {SDL_SCANCODE_BACKSPACE, "Backspace"},
    {SDL_SCANCODE_TAB, "Tab"},
    {SDL_SCANCODE_Q, "KeyQ"},
    {SDL_SCANCODE_W, "KeyW"},
    {SDL_SCANCODE_E, "KeyE"},
    {SDL_SCANCODE_R, "KeyR"},
    {SDL_SCANCODE_T, "KeyT"},
    {SDL_SCANCODE_Y, "KeyY"},
    {SDL_SCANCODE_U, "KeyU"},
    {SDL_SCANCODE_I, "KeyI"},
    {SDL_SCANCODE_O, "KeyO"},
    {SDL_SCANCODE_P, "KeyP"},
    {SDL_SCANCODE_LEFTBRACKET, "BracketLeft"},
    {SDL_SCANCODE_RIGHTBRACKET, "BracketRight"},
    {SDL_SCANCODE_RETURN, "Enter"},
    {SDL_SCANCODE_A, "KeyA"},
    {SDL_SCANCODE_S, "KeyS"},
    {SDL_SCANCODE_D, "KeyD"},
    {SDL_SCANCODE_F, "KeyF"},
    {SDL_SCANCODE_G, "KeyG"},
    {SDL_SCANCODE_H, "KeyH"},
    {SDL_SCANCODE_J, "KeyJ"},
    {SDL_SCANCODE_K, "KeyK"},
    {SDL_SCANCODE_L, "KeyL"},
    {SDL_SCANCODE_SEMICOLON, "Semicolon"},
    {SDL_SCANCODE_APOSTROPHE, "Quote"},
    {SDL_SCANCODE_GRAVE, "Backquote"},
    {SDL_SCANCODE_BACKSLASH, "Backslash"},
    {SDL_SCANCODE_Z, "KeyZ"},
    {SDL_SCANCODE_X, "KeyX"},
    {SDL_SCANCODE_C, "KeyC"},
    {SDL_SCANCODE_V, "KeyV"},
    {SDL_SCANCODE_B, "KeyB"},
    {SDL_SCANCODE_N, "KeyN"},
    {SDL_SCANCODE_M, "KeyM"},
    {SDL_SCANCODE_COMMA, "Comma"},
    {SDL_SCANCODE_PERIOD, "Period"},
    {SDL_SCANCODE_SLASH, "Slash"},
    {SDL_SCANCODE_KP_MULTIPLY, "NumpadMultiply"},
    {SDL_SCANCODE_SPACE, "Space"},
    {SDL_SCANCODE_F1, "F1"},
    {SDL_SCANCODE_F2, "F2"},
    {SDL_SCANCODE_F3, "F3"},
    {SDL_SCANCODE_F4, "F4"},
    {SDL_SCANCODE_F5, "F5"},
    {SDL_SCANCODE_F6, "F6"},
    {SDL_SCANCODE_F7, "F7"},
    {SDL_SCANCODE_F8, "F8"},
    {SDL_SCANCODE_F9, "F9"},
    {SDL_SCANCODE_F10, "F10"},
    {SDL_SCANCODE_SCROLLLOCK, "ScrollLock"},
    {SDL_SCANCODE_KP_7, "Numpad7"},
    {SDL_SCANCODE_KP_8, "Numpad8"},
    {SDL_SCANCODE_KP_9, "Numpad9"},
    {SDL_SCANCODE_KP_MINUS, "NumpadSubtract"},
    {SDL_SCANCODE_KP_4, "Numpad4"},
    {SDL_SCANCODE_KP_5, "Numpad5"},
    {SDL_SCANCODE_KP_6, "Numpad6"},
    {SDL_SCANCODE_KP_PLUS, "NumpadAdd"},
    {SDL_SCANCODE_KP_1, "Numpad1"},
    {SDL_SCANCODE_KP_2, "Numpad2"},
    {SDL_SCANCODE_KP_3, "Numpad3"},
    {SDL_SCANCODE_KP_0, "Numpad0"},
    {SDL_SCANCODE_KP_PERIOD, "NumpadDecimal"},
    {SDL_SCANCODE_F11, "F11"},
    {SDL_SCANCODE_F12, "F12"},
    {SDL_SCANCODE_KP_ENTER, "NumpadEnter"},
    {SDL_SCANCODE_KP_DIVIDE, "NumpadDivide"},
    {SDL_SCANCODE_PRINTSCREEN, "PrintScreen"},
    {SDL_SCANCODE_HOME, "Home"},
    {SDL_SCANCODE_UP, "ArrowUp"},
    {SDL_SCANCODE_PAGEUP, "PageUp"},
    {SDL_SCANCODE_LEFT, "ArrowLeft"},
    {SDL_SCANCODE_RIGHT, "ArrowRight"},
    {SDL_SCANCODE_END, "End"},
    {SDL_SCANCODE_DOWN, "ArrowDown"},
    {SDL_SCANCODE_PAGEDOWN, "PageDown"},
    {SDL_SCANCODE_INSERT, "Insert"},
    {SDL_SCANCODE_DELETE, "Delete"},
    {SDL_SCANCODE_PAUSE, "Pause"},
    {SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash"},
    {SDL_SCANCODE_LGUI, "MetaLeft"},
};

// The modifiers held: Right Alt is Alt on the US layout and AltGr on the layouts that have one.
enum Held : unsigned {
    // Each modifier has its own bit so that they can be combined: ctrl | leftAlt is 2 + 4 = 6, the
    // number that a failure message of the US layout test then shows.
    none = 0,
    shift = 1,
    ctrl = 2,
    leftAlt = 4,
    rightAlt = 8,
    // Kept apart from rightAlt although it is the same physical key, because the browser event has
    // separate flags for Alt and AltGr.
    altGr = 16,
    meta = 32,
    numLock = 64,
    // Only the SDL side is told of this one as a modifier. The browser event gets no such flag, so
    // there Caps Lock shows only in the text, as "A" for "a".
    capsLock = 128,
};

// One stroke: a key pressed with modifiers held, what the layout types with it (SDL's text input,
// the browser's KeyboardEvent.key; empty: no text) and what the key types alone (SDL's key symbol).
struct Stroke {
    Position position;
    // A sum of Held bits, hence a plain unsigned: combining two enumerators with | gives an
    // integer, which does not convert back to Held by itself.
    unsigned held = none;
    std::string text;
    std::string own;
};

// Turns Held bits into SDL's modifier mask, with the left-hand key standing for Shift, Ctrl and
// the Super key. For example shift | numLock becomes KMOD_LSHIFT | KMOD_NUM.
std::uint16_t sdlModifiers(unsigned held) {
    std::uint16_t mods = KMOD_NONE;
    if (held & shift) mods |= KMOD_LSHIFT;
    if (held & ctrl) mods |= KMOD_LCTRL;
    if (held & leftAlt) mods |= KMOD_LALT;
    if (held & (rightAlt | altGr)) mods |= KMOD_RALT;  // SDL reports both alike
    if (held & meta) mods |= KMOD_LGUI;
    if (held & numLock) mods |= KMOD_NUM;
    if (held & capsLock) mods |= KMOD_CAPS;
    return mods;
}

// Runs the same strokes through both hosts. The Linux side is a real LinuxKeyboard that keeps its
// state between calls within a test, so linuxKeys() has to drain it each time. The web side is one
// function call per stroke. GoogleTest builds a new fixture, and so a new keyboard, for each test.
class WebAndLinuxKeys : public ::testing::Test {
protected:
    ~WebAndLinuxKeys() override { close(nothing_); }

    // Feeds all the strokes as SDL events first and only then takes the keys, so the keyboard has
    // to keep them in order. No key-up events are sent: a repeated key is simply a second
    // key-down.
    std::vector<pc::BiosKey> linuxKeys(const std::vector<Stroke>& strokes) {
        for (const Stroke& stroke : strokes) {
            SDL_Event down{};
            down.type = SDL_KEYDOWN;
            down.key.state = SDL_PRESSED;
            down.key.keysym.scancode = stroke.position.scancode;
            down.key.keysym.mod = sdlModifiers(stroke.held);
            // SDL's symbol for a key that types a character is that character's code, as 113 for
            // "q". Where no character can be decoded the symbol is SDLK_UNKNOWN, and the scancode
            // alone tells which key it is.
            const auto own = pc::decodeUtf8(stroke.own);
            down.key.keysym.sym =
                own && own->character ? static_cast<SDL_Keycode>(*own->character) : SDLK_UNKNOWN;
            // The key-down goes in before its text, the order in which SDL reports a typed key.
            keyboard_.takeWindowEvent(down);
            // A stroke without text, such as a dead key or a cursor key, gets no text event at
            // all, rather than an empty one.
            if (!stroke.text.empty()) {
                SDL_Event text{};
                text.type = SDL_TEXTINPUT;
                // std::string::copy writes no terminating zero. The event was zeroed above and the
                // last byte of the buffer is left out of the copy, so the text stays terminated.
                stroke.text.copy(text.text.text, sizeof text.text.text - 1);
                keyboard_.takeWindowEvent(text);
            }
        }
        // As the program polls: after a poll that finds no key it shows its page and polls again,
        // which a shortcut waits for, to be decided on that page.
        std::vector<pc::BiosKey> keys;
        // Stops after two empty polls in a row. If a key comes only after an empty poll, the count
        // goes 1, back to 0, then 1 and 2, so a delayed key is still collected and so is whatever
        // follows it.
        for (int empty = 0; empty < 2;) {
            if (const auto key = keyboard_.takeBiosKey()) {
                keys.push_back(*key);
                empty = 0;
            } else {
                ++empty;
            }
        }
        return keys;
    }

    // Translates each stroke by itself, with nothing carried over to the next. Only the keys are
    // gathered: the command and the full screen request in WebKeyPress are not compared here, but
    // in the WebKeys tests below.
    static std::vector<pc::BiosKey> webKeys(const std::vector<Stroke>& strokes) {
        std::vector<pc::BiosKey> keys;
        for (const Stroke& stroke : strokes) {
            WebKeyDown event;
            event.code = stroke.position.code;
            // A KeyboardEvent.key is not empty for a key without text, so a name longer than one
            // character stands in. The translation then has to go by the code, the modifiers and
            // the key's own character.
            event.key = stroke.text.empty() ? "Unidentified" : stroke.text;
            event.ownKey = stroke.own;
            event.shift = (stroke.held & shift) != 0;
            event.ctrl = (stroke.held & ctrl) != 0;
            // AltGr is left out on purpose: a stroke with altGr sets altGraph alone, while
            // rightAlt sets alt alone. SDL's mask is the same for both, so the Linux side has to
            // tell them apart by the text.
            event.alt = (stroke.held & (leftAlt | rightAlt)) != 0;
            event.altGraph = (stroke.held & altGr) != 0;
            event.meta = (stroke.held & meta) != 0;
            event.numLock = (stroke.held & numLock) != 0;
            const WebKeyPress press = translateWebKey(event);
            // One press may give no key, one or several, so the whole list is appended and not
            // just a first element.
            keys.insert(keys.end(), press.keys.begin(), press.keys.end());
        }
        return keys;
    }

    // Compares the full lists, so a missing, extra or reordered key fails, and two empty lists
    // agree. EXPECT rather than ASSERT lets the callers' loops go on to the other cases after a
    // mismatch.
    void expectAgreement(const std::vector<Stroke>& strokes, const std::string& name) {
        const auto linux = linuxKeys(strokes);
        const auto web = webKeys(strokes);
        EXPECT_EQ(web, linux) << name;
    }

private:
    // Declared first because members are built in the order of their declaration and the streams
    // and the terminal below take this descriptor. It is opened for both reading and writing since
    // the one descriptor is passed for all the streams.
    int nothing_ = open("/dev/null", O_RDWR);
    linux_host::LinuxStreams console_{nothing_, nothing_, nothing_};
    linux_host::RawTerminal terminal_{nothing_};
    linux_host::LinuxDisplay display_{console_, terminal_};
    // Built last, since it takes the display and the terminal declared above.
    linux_host::LinuxKeyboard keyboard_{display_, terminal_};
};

const Position& at(const char* code) {
    for (const Position& position : positions) {
        // Compares the characters through string_view; == on two const char* would compare
        // addresses.
        if (std::string_view(position.code) == code) return position;
    }
    // A mistyped code in a test case ends that test with an exception instead of quietly testing
    // some other key. The reference returned otherwise points into the static table and stays
    // valid.
    throw std::invalid_argument(code);
}

// What the US layout types at a position with these modifiers, as X gives it to both hosts: the
// firmware's character for typing, the key's own character under Ctrl and Alt.
std::string usText(const Position& position, unsigned held) {
    const auto make = linux_host::pcKeyAt(position.scancode);
    // A position without a PC make code types nothing here, yet its strokes are still sent to both
    // hosts.
    if (!make) return {};
    // Shift and the locks leave a stroke typing; Ctrl, either Alt or the Super key does not.
    const bool typing = (held & (ctrl | leftAlt | rightAlt | meta)) == 0;
    const pc::Modifier modifier = typing && (held & shift) ? pc::Modifier::shift : pc::Modifier::none;
    auto key = pc::pcKey(*make, modifier, (held & numLock) != 0);
    // Replaces the result above by the key's character without Shift or NumLock: Ctrl+Shift+A has
    // the text "a", not "A".
    if (!typing) key = pc::pcKey(*make, pc::Modifier::none);
    // Only 32 to 126 counts as text. Control characters, such as 13 for Enter or 27 for Escape,
    // give an empty string, and so no SDL text event.
    if (!key || key->character < 32 || key->character >= 127) return {};
    std::string text(1, static_cast<char>(key->character));
    // Caps Lock changes letters only: "a" is 97, less 32 is 65, "A", while digits and punctuation
    // stay as they are.
    if ((held & capsLock) && typing && text[0] >= 'a' && text[0] <= 'z') text[0] -= 'a' - 'A';
    return text;
}

TEST_F(WebAndLinuxKeys, EveryKeyWithEveryModifierOnTheUsLayout) {
    // altGr is missing because the US layout has no such key; its right Alt is rightAlt.
    const unsigned combinations[] = {
        none,    shift,           ctrl,           leftAlt,  rightAlt,         ctrl | shift, ctrl | leftAlt,
        numLock, numLock | shift, numLock | ctrl, capsLock, capsLock | shift, meta,         leftAlt | shift};
    for (const Position& position : positions) {
        for (const unsigned held : combinations) {
            // Always taken with nothing held, since it is what the key types alone: Shift+1 has
            // the text "!" and the own character "1".
            std::string own = usText(position, none);
            expectAgreement({{position, held, usText(position, held), own}},
                            std::string(position.code) + " held " + std::to_string(held));
        }
    }
}

TEST_F(WebAndLinuxKeys, LayoutsWithAltGrDeadKeysAndTheKeypad) {
    const struct {
        const char* name;
        // Pressed in this order on the same keyboard, so a case with two strokes also checks what
        // the first leaves behind. A dead key is one with empty text, followed by the stroke that
        // carries the composed character.
        std::vector<Stroke> strokes;
    } cases[] = {
        {"German AltGr+Q types @", {{at("KeyQ"), altGr, "@", "q"}}},
        {"German AltGr+E types the euro, which the PC lacks", {{at("KeyE"), altGr, "€", "e"}}},
        {"German AltGr+8 types [", {{at("Digit8"), altGr, "[", "8"}}},
        {"German AltGr+Shift types a capital", {{at("KeyS"), altGr | shift, "ẞ", "s"}}},
        {"AltGr on a key without a third character is Alt", {{at("KeyD"), altGr, "d", "d"}}},
        {"AltGr with Shift and the key's own letter is Alt", {{at("KeyD"), altGr | shift, "D", "d"}}},
        {"AltGr on a key that types nothing", {{at("F12"), altGr, "", ""}}},
        {"AltGr before a cursor key", {{at("KeyD"), altGr, "", "d"}, {at("ArrowUp"), none, "", ""}}},
        {"French AZERTY: the A key where the US Q is", {{at("KeyQ"), none, "a", "a"}}},
        {"French AZERTY: Alt+A", {{at("KeyQ"), leftAlt, "a", "a"}}},
        {"French AltGr+0 types @", {{at("Digit0"), altGr, "@", "à"}}},
        {"German typed letters", {{at("KeyY"), none, "z", "z"}, {at("Semicolon"), none, "ö", "ö"}}},
        {"German ß and its Shift", {{at("Minus"), none, "ß", "ß"}, {at("Minus"), shift, "?", "ß"}}},
        {"a dead circumflex and e", {{at("Backquote"), none, "", "^"}, {at("KeyE"), none, "ê", "e"}}},
        {"a dead acute and Space", {{at("Equal"), none, "", "´"}, {at("Space"), none, "´", " "}}},
        {"a dead grave and a letter the PC lacks",
         {{at("Equal"), shift, "", "´"}, {at("KeyN"), none, "ǹ", "n"}}},
        {"the ISO key left of Z",
         {{at("IntlBackslash"), none, "<", "<"}, {at("IntlBackslash"), shift, ">", "<"}}},
        {"keypad digits with NumLock",
         {{at("Numpad7"), numLock, "7", "7"}, {at("Numpad0"), numLock, "0", "0"}}},
        {"keypad cursor keys without NumLock",
         {{at("Numpad8"), none, "", ""}, {at("Numpad3"), none, "", ""}}},
        {"keypad with NumLock and Shift", {{at("Numpad4"), numLock | shift, "", ""}}},
        {"keypad operators and Enter",
         {{at("NumpadDivide"), none, "/", "/"},
          {at("NumpadMultiply"), none, "*", "*"},
          {at("NumpadEnter"), none, "", ""},
          {at("NumpadDecimal"), numLock, ",", ","}}},
        {"keypad with Ctrl and Alt", {{at("Numpad5"), ctrl, "", ""}, {at("NumpadAdd"), leftAlt, "+", "+"}}},
        {"Alt+Enter is the host's", {{at("Enter"), leftAlt, "", ""}}},
        {"AltGr+Enter too", {{at("Enter"), altGr, "", ""}}},
        {"Ctrl+Alt+Enter is the PC's", {{at("Enter"), ctrl | leftAlt, "", ""}}},
        {"Ctrl+Pause and Ctrl+Scroll Lock are Break",
         {{at("Pause"), ctrl, "", ""}, {at("ScrollLock"), ctrl, "", ""}}},
        {"the Super key and what it is held with",
         {{at("MetaLeft"), meta, "", ""}, {at("KeyA"), meta, "a", "a"}}},
        {"key repeat", {{at("ArrowDown"), none, "", ""}, {at("ArrowDown"), none, "", ""}}},
    };
    // The name only labels a failure. What is checked is that both hosts give the same keys, not
    // which keys the name speaks of.
    for (const auto& c : cases) expectAgreement(c.strokes, c.name);
}

TEST(WebKeys, AltEnterAsksForFullScreen) {
    WebKeyDown event;
    event.code = "Enter";
    event.key = "Enter";
    event.alt = true;
    EXPECT_TRUE(translateWebKey(event).fullScreen);
    // The same event with nothing but Alt changed, so the request must come from Alt and not from
    // Enter alone.
    event.alt = false;
    EXPECT_FALSE(translateWebKey(event).fullScreen);
}

// Each page shortcut of the host commands' table is its command, with the PC key it is where it is
// none: what the window's key-down gives for the same stroke.
TEST(WebKeys, ShortcutsAreTheTablesCommandsWithTheirPcKeys) {
    // Finds the browser's code for a make code, the reverse of the table's use for a key press. If
    // several rows share a make code, the first one is taken.
    const auto codeOf = [](pc::MakeCode make) {
        for (const WebKeyRow& row : webKeyTable()) {
            if (row.make == make) return std::string(row.code);
        }
        return std::string();
    };
    for (const pc::HostCommandRow& row : pc::hostCommandTable()) {
        for (const pc::Shortcut& shortcut : row.page) {
            WebKeyDown event;
            event.code = codeOf(shortcut.make);
            // Without a code the event would name no key and the checks below would mean nothing,
            // so the test stops and shows the make code that has no row.
            ASSERT_FALSE(event.code.empty()) << shortcut.make;
            event.shift = shortcut.shift;
            event.ctrl = shortcut.ctrl;
            event.alt = shortcut.alt;
            // A key that types is the command of its character.
            const auto typed =
                pc::pcKey(shortcut.make, shortcut.shift ? pc::Modifier::shift : pc::Modifier::none);
            // Printable characters typed without Ctrl or Alt need event.key filled in as a browser
            // would. Shift is allowed, as it only selects another character.
            if (!shortcut.ctrl && !shortcut.alt && typed && typed->character >= 32 &&
                typed->character < 127) {
                event.key = std::string(1, static_cast<char>(typed->character));
                const WebKeyPress press = translateWebKey(event);
                EXPECT_EQ(press.command, row.command) << event.key;
                // A typed shortcut still delivers its character, as exactly one key whose second
                // field is 0.
                EXPECT_EQ(press.keys, std::vector<pc::BiosKey>{(pc::BiosKey{typed->character, 0})});
                // The comparison below uses SDL's key-down alone, without text input, so it does
                // not apply to shortcuts that are typed characters.
                continue;
            }
            const WebKeyPress press = translateWebKey(event);
            EXPECT_EQ(press.command, row.command) << event.code;
            std::uint16_t mods = (shortcut.shift ? KMOD_LSHIFT : 0) | (shortcut.ctrl ? KMOD_LCTRL : 0) |
                                 (shortcut.alt ? KMOD_LALT : 0);
            // Several SDL scancodes may share one make code, and each of them is checked.
            // Shortcuts that the page has but the window's list lacks are passed over, as there is
            // nothing to compare them with.
            for (const linux_host::SdlKeyRow& sdl : linux_host::sdlKeyTable()) {
                if (sdl.make != shortcut.make || std::ranges::find(row.window, shortcut) == row.window.end())
                    continue;
                EXPECT_EQ(linux_host::sdlShortcut(sdl.scancode, mods), row.command) << event.code;
                const auto key = linux_host::translateSdlKey(sdl.scancode, mods);
                // Where SDL's translation gives no key, the page must give an empty list too, so a
                // shortcut that is no PC key sends nothing to the PC.
                EXPECT_EQ(press.keys, key ? std::vector<pc::BiosKey>{*key} : std::vector<pc::BiosKey>{})
                    << event.code;
            }
        }
    }
    // The counterpart to the loop above: an ordinary letter must carry no command, which a
    // translation that reported one for every key would fail.
    WebKeyDown plain;
    plain.code = "KeyZ";
    plain.key = "z";
    EXPECT_EQ(translateWebKey(plain).command, std::nullopt);
}

}  // namespace
}  // namespace nubrix::web
