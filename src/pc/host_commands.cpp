/*
 * Turns key presses, typed characters and page events into the host's commands, and writes their
 * shortcuts as text. Everything rests on one constant table, whose rows hold spans onto the
 * shortcut arrays above it, so the lookups keep no state and may be called in any order. A key
 * press is looked up in one of two ways that never share a shortcut: typedBy decides whether a
 * shortcut types a character, chordCommand skips those that do, and typedCommand matches only
 * those. Both read the window's or the page's shortcuts of a row, as the host argument says. Each
 * lookup returns the first row that fits, so two rows must not claim the same key on one host.
 */
#include "pc/host_commands.h"

#include <algorithm>
#include <array>

namespace nubrix::pc {
namespace {

// Codes from 0xE000 up are the separate keys with the 0xE0 prefix. The keypad's own keys have
// other codes, so Delete here is 0xE053 and not the keypad's 0x53. A code used in a shortcut needs
// a row in the pcKeys table of keyboard.cpp, since typedBy and shortcutText look its character up
// there.
constexpr MakeCode keyA = 0x1E, keyB = 0x30, keyC = 0x2E, keyE = 0x12, keyG = 0x22, keyI = 0x17, keyL = 0x26,
                   keyO = 0x18, keyR = 0x13, keyS = 0x1F, keyT = 0x14, keyV = 0x2F, keyW = 0x11, keyX = 0x2D,
                   keyY = 0x15, keyZ = 0x2C, keyDelete = 0xE053, keyUp = 0xE048, keyDown = 0xE050,
                   keyLeft = 0xE04B, keyRight = 0xE04D, keyF1 = 0x3B;

// A modifier left false must be up for a chord to match; it does not mean "either way". A command
// that should work with and without Shift needs two entries, as zoom in has for the = key. The
// three helpers set one modifier at most, so combinations are written out in full.
constexpr Shortcut plain(MakeCode make) { return {.make = make}; }
constexpr Shortcut shifted(MakeCode make) { return {.make = make, .shift = true}; }
constexpr Shortcut ctrl(MakeCode make) { return {.make = make, .ctrl = true}; }

// The arrays must stay at namespace scope: the rows keep spans onto them and not copies. A span
// also hides the length, which lets lists of one, two or three shortcuts stand in the same column.
constexpr std::array undoKeys{ctrl(keyZ)};
// Ctrl+Shift+Z does not clash with undo's Ctrl+Z, because chordCommand compares Shift exactly. The
// order here is the order shortcutText prints.
constexpr std::array redoKeys{ctrl(keyY), Shortcut{.make = keyZ, .shift = true, .ctrl = true}};
constexpr std::array saveKeys{ctrl(keyS)};
constexpr std::array keysKeys{plain(keyF1)};
constexpr std::array pencilKeys{plain(keyB)};
constexpr std::array eraserKeys{plain(keyE)};
constexpr std::array lineKeys{plain(keyL)};
constexpr std::array rectangleKeys{plain(keyR)};
// This types R where the plain key types r, so it is found by its character. Because it exists, a
// capital R no longer falls back to the rectangle tool; the same goes for C and O below.
constexpr std::array filledRectangleKeys{shifted(keyR)};
constexpr std::array ellipseKeys{plain(keyC)};
constexpr std::array filledEllipseKeys{shifted(keyC)};
constexpr std::array fillKeys{plain(keyG)};
constexpr std::array textKeys{plain(keyT)};
constexpr std::array selectKeys{plain(keyS)};
constexpr std::array selectAllKeys{ctrl(keyA)};
// Delete types no character, so even without a modifier it is matched as a chord. Ctrl+Delete is a
// different chord and deletes a frame.
constexpr std::array clearKeys{plain(keyDelete)};
constexpr std::array copyKeys{ctrl(keyC)};
constexpr std::array cutKeys{ctrl(keyX)};
constexpr std::array pasteKeys{ctrl(keyV)};
constexpr std::array pasteOpaqueKeys{Shortcut{.make = keyV, .shift = true, .ctrl = true}};
constexpr std::array flipHorizontalKeys{plain(keyX)};
constexpr std::array flipVerticalKeys{plain(keyY)};
constexpr std::array rotate180Keys{plain(keyO)};
constexpr std::array rotate90Keys{shifted(keyO)};
constexpr std::array invertKeys{plain(keyI)};
constexpr std::array shiftUpKeys{ctrl(keyUp)};
constexpr std::array shiftDownKeys{ctrl(keyDown)};
constexpr std::array shiftLeftKeys{ctrl(keyLeft)};
constexpr std::array shiftRightKeys{ctrl(keyRight)};
constexpr std::array mirrorKeys{plain(keyW)};
constexpr MakeCode pageUp = 0xE049, pageDown = 0xE051, insert = 0xE052, deleteKey = 0xE053;
constexpr std::array nextFrameKeys{Shortcut{.make = pageDown}};
constexpr std::array previousFrameKeys{Shortcut{.make = pageUp}};
constexpr std::array newFrameKeys{Shortcut{.make = insert}};
constexpr std::array copyFrameKeys{Shortcut{.make = insert, .ctrl = true}};
constexpr std::array deleteFrameKeys{Shortcut{.make = deleteKey, .ctrl = true}};
constexpr std::array frameLeftKeys{Shortcut{.make = pageUp, .ctrl = true}};
constexpr std::array frameRightKeys{Shortcut{.make = pageDown, .ctrl = true}};
// Browsers keep Ctrl+Page Up and Ctrl+Page Down for their tabs.
constexpr std::array frameLeftPageKeys{Shortcut{.make = pageUp, .alt = true}};
// Only the two commands that move a frame have separate lists for the page. All other rows give
// the same array to both hosts, so a change to such an array changes the window and the page
// together.
constexpr std::array frameRightPageKeys{Shortcut{.make = pageDown, .alt = true}};
constexpr MakeCode f7 = 0x41, f8 = 0x42;
constexpr std::array onionKeys{Shortcut{.make = f7}};
// F8 carries three commands, told apart only by the modifiers: alone, with Ctrl and with Shift.
// Shift+F8 still counts as a chord, since its character is 0.
constexpr std::array previewKeys{Shortcut{.make = f8}};
constexpr std::array fasterKeys{Shortcut{.make = f8, .ctrl = true}};
constexpr std::array slowerKeys{Shortcut{.make = f8, .shift = true}};
// Ctrl+plus is Ctrl with = (Shift or not) or with the keypad's +.
constexpr MakeCode equalsKey = 0x0D, minusKey = 0x0C, zeroKey = 0x0B, keypadPlus = 0x4E, keypadMinus = 0x4A;
constexpr std::array zoomInKeys{ctrl(equalsKey), Shortcut{.make = equalsKey, .shift = true, .ctrl = true},
                                ctrl(keypadPlus)};
// Ctrl+Shift with the minus key is not listed, so it does not zoom out.
constexpr std::array zoomOutKeys{ctrl(minusKey), ctrl(keypadMinus)};
constexpr std::array zoomResetKeys{ctrl(zeroKey)};

// One row a command.
constexpr auto commands = std::to_array<HostCommandRow>({
    {HostCommand::undo, "Undo", "host:undo", undoKeys, undoKeys,
     "undo the last change (a Space, a fill, a load, N, a pen stroke, a drag)"},
    {HostCommand::redo, "Redo", "host:redo", redoKeys, redoKeys, "redo"},
    {HostCommand::save, "Save", "host:save", saveKeys, saveKeys,
     "save under the name of the last save or load (else the S prompt)"},
    {HostCommand::pencil, "Pencil", "tool:pencil", pencilKeys, pencilKeys,
     "pencil: a click toggles a pixel, a drag draws"},
    {HostCommand::eraser, "Eraser", "tool:eraser", eraserKeys, eraserKeys,
     "eraser: a click or a drag turns pixels off (so does the right button)"},
    {HostCommand::line, "Line", "tool:line", lineKeys, lineKeys, "line: a drag from end to end"},
    {HostCommand::rectangle, "Box", "tool:rectangle", rectangleKeys, rectangleKeys,
     "rectangle: a drag from corner to corner (Shift: a square)"},
    {HostCommand::filledRectangle, "Filled box", "tool:filled-rectangle", filledRectangleKeys,
     filledRectangleKeys, "filled rectangle"},
    {HostCommand::ellipse, "Oval", "tool:ellipse", ellipseKeys, ellipseKeys,
     "ellipse in the box of a drag (Shift: a circle)"},
    {HostCommand::filledEllipse, "Filled oval", "tool:filled-ellipse", filledEllipseKeys, filledEllipseKeys,
     "filled ellipse"},
    {HostCommand::fill, "Fill", "tool:fill", fillKeys, fillKeys, "fill: a click fills there, as F does"},
    {HostCommand::text, "Text", "tool:text", textKeys, textKeys,
     "text at the cursor or a click: type it, Enter places it, Esc drops it"},
    {HostCommand::select, "Select", "tool:select", selectKeys, selectKeys,
     "select: a drag selects a box, a drag inside it moves it"},
    {HostCommand::selectAll, "All", "edit:select-all", selectAllKeys, selectAllKeys,
     "select the whole picture"},
    {HostCommand::clearSelection, "Clear", "edit:clear", clearKeys, clearKeys,
     "clear the selection (else the picture)"},
    {HostCommand::copy, "Copy", "edit:copy", copyKeys, copyKeys, "copy the selection (else the picture)"},
    {HostCommand::cut, "Cut", "edit:cut", cutKeys, cutKeys, "cut the selection (else the picture)"},
    {HostCommand::paste, "Paste", "edit:paste", pasteKeys, pasteKeys,
     "paste, its lit pixels only: shown at the pointer until a click places it"},
    {HostCommand::pasteOpaque, "Paste opaque", "edit:paste-opaque", pasteOpaqueKeys, pasteOpaqueKeys,
     "paste with its dark pixels too"},
    {HostCommand::flipHorizontal, "Flip H", "edit:flip-horizontal", flipHorizontalKeys, flipHorizontalKeys,
     "flip the selection (else the picture) left to right"},
    {HostCommand::flipVertical, "Flip V", "edit:flip-vertical", flipVerticalKeys, flipVerticalKeys,
     "flip the selection (else the picture) upside down"},
    {HostCommand::rotate180, "Turn 180", "edit:rotate-180", rotate180Keys, rotate180Keys,
     "rotate the selection (else the picture) by 180 degrees"},
    {HostCommand::rotate90, "Turn 90", "edit:rotate-90", rotate90Keys, rotate90Keys,
     "rotate a square selection by 90 degrees clockwise"},
    {HostCommand::invert, "Invert", "edit:invert", invertKeys, invertKeys,
     "invert the selection (else the picture)"},
    {HostCommand::shiftUp, "Up", "edit:shift-up", shiftUpKeys, shiftUpKeys,
     "shift the selection (else the picture) one pixel up, round"},
    {HostCommand::shiftDown, "Down", "edit:shift-down", shiftDownKeys, shiftDownKeys,
     "shift it one pixel down, round"},
    {HostCommand::shiftLeft, "Left", "edit:shift-left", shiftLeftKeys, shiftLeftKeys,
     "shift it one pixel left, round"},
    {HostCommand::shiftRight, "Right", "edit:shift-right", shiftRightKeys, shiftRightKeys,
     "shift it one pixel right, round"},
    {HostCommand::mirror, "Mirror", "tool:mirror", mirrorKeys, mirrorKeys,
     "mirror mode of the pen and the shapes: off, left-right, top-bottom, both"},
    {HostCommand::nextFrame, "Next", "host:next-frame", nextFrameKeys, nextFrameKeys,
     "the animation's next frame (a changed frame is saved first)"},
    {HostCommand::previousFrame, "Previous", "host:previous-frame", previousFrameKeys, previousFrameKeys,
     "the animation's previous frame"},
    {HostCommand::newFrame, "New frame", "host:new-frame", newFrameKeys, newFrameKeys,
     "a blank frame after this one"},
    {HostCommand::copyFrame, "Copy frame", "host:copy-frame", copyFrameKeys, copyFrameKeys,
     "a copy of this frame after it"},
    {HostCommand::deleteFrame, "Delete frame", "host:delete-frame", deleteFrameKeys, deleteFrameKeys,
     "delete this frame (it goes to the history)"},
    {HostCommand::frameLeft, "Move left", "host:frame-left", frameLeftKeys, frameLeftPageKeys,
     "move this frame one place left"},
    {HostCommand::frameRight, "Move right", "host:frame-right", frameRightKeys, frameRightPageKeys,
     "move this frame one place right"},
    {HostCommand::onionSkin, "Onion skin", "host:onion-skin", onionKeys, onionKeys,
     "onion skin: the frame before drawn faintly, then both around this one, then none"},
    {HostCommand::preview, "Preview", "host:preview", previewKeys, previewKeys,
     "play the frames in a loop beside the canvas, or stop"},
    {HostCommand::previewFaster, "Faster", "host:preview-faster", fasterKeys, fasterKeys,
     "the preview faster (up to 30 frames a second)"},
    {HostCommand::previewSlower, "Slower", "host:preview-slower", slowerKeys, slowerKeys,
     "the preview slower (down to 1 frame a second)"},
    {HostCommand::zoomIn, "Zoom in", "zoom:in", zoomInKeys, zoomInKeys,
     "zoom in on the canvas, centred on the cursor: 2x, 3x, 4x, 6x, 8x, 12x, 16x (also the wheel)"},
    {HostCommand::zoomOut, "Zoom out", "zoom:out", zoomOutKeys, zoomOutKeys,
     "zoom out, down to the whole page"},
    {HostCommand::zoomReset, "Whole page", "zoom:reset", zoomResetKeys, zoomResetKeys,
     "the whole page again (1x)"},
    // The window draws its card of the keys; the page opens its help.
    {HostCommand::keys, "Keys", "host:keys", keysKeys, keysKeys,
     "show the keys over the picture until the next key"},
});

// Text for display only: no lookup here reads these rows, so changing one does not change what a
// key does. The letters H, P, K, M and F are the program's own in the edit loop, and a host
// command typed with one of them would compete with it.
constexpr auto editorKeys = std::to_array<ProgramKeysRow>({
    {"arrows, H P K M", "move the cursor up, down, left, right"},
    {"Space", "toggle the pixel under the cursor"},
    {"Enter", "pen on / off; with the pen on, every move draws"},
    {"F", "flood-fill the area under the cursor"},
    {"Esc", "the menu: Q quit, S save, L load, N new picture, R return"},
});

// The result refers to the constant arrays, so it stays valid after the call.
std::span<const Shortcut> shortcutsOf(const HostCommandRow& row, CommandHost host) {
    return host == CommandHost::window ? row.window : row.page;
}

// The character a shortcut types, when it has neither Ctrl nor Alt and its key types one.
std::optional<std::uint8_t> typedBy(const Shortcut& shortcut) {
    // Ctrl or Alt makes any key a chord, even one such as Ctrl+Z whose key types a letter by
    // itself.
    if (shortcut.ctrl || shortcut.alt) return std::nullopt;
    const auto key = pcKey(shortcut.make, shortcut.shift ? Modifier::shift : Modifier::none);
    // Printable characters are 32 to 126, the same range firmwareKey treats as typed. Function and
    // cursor keys have character 0 and Enter has 13, so they fall outside it and are left to
    // chordCommand.
    if (!key || key->character < 32 || key->character >= 127) return std::nullopt;
    return key->character;
}

// Names the keys whose character would be missing, invisible or ambiguous in the help: F1 has
// character 0, Space would show as a blank, and the keypad's + would look like the main one. An
// empty result tells shortcutText to use the key's character instead. The names are string
// literals, so the returned view does not dangle.
std::string_view keyName(MakeCode make) {
    constexpr struct {
        MakeCode make;
        std::string_view name;
    } names[] = {
        {0x39, "Space"},    {0xE048, "Up"},     {0xE050, "Down"}, {0xE04B, "Left"},    {0xE04D, "Right"},
        {0xE053, "Delete"}, {0xE052, "Insert"}, {0x1C, "Enter"},  {0xE049, "Page Up"}, {0xE051, "Page Down"},
        {0x41, "F7"},       {0x42, "F8"},       {0x3B, "F1"},     {0x4E, "Keypad +"},  {0x4A, "Keypad -"},
    };
    for (const auto& entry : names) {
        if (entry.make == make) return entry.name;
    }
    return {};
}

}  // namespace

std::span<const HostCommandRow> hostCommandTable() { return commands; }

std::span<const ProgramKeysRow> programKeys() { return editorKeys; }

// Requires a row for the command: the search result is dereferenced without comparing it with the
// end, so a HostCommand value must never be without its row. The search goes by value, so the rows
// need not follow the order of the enumeration.
const HostCommandRow& hostCommandRow(HostCommand command) {
    return *std::find_if(commands.begin(), commands.end(),
                         [command](const HostCommandRow& row) { return row.command == command; });
}

std::optional<HostKey> hostKey(HostCommand command) {
    // There is no default case, so a compiler that warns about unhandled enumerators can point at
    // a new command missing here.
    switch (command) {
    case HostCommand::undo:
        return HostKey::undo;
    case HostCommand::redo:
        return HostKey::redo;
    case HostCommand::save:
    case HostCommand::keys:
    case HostCommand::pencil:
    case HostCommand::eraser:
    case HostCommand::line:
    case HostCommand::rectangle:
    case HostCommand::filledRectangle:
    case HostCommand::ellipse:
    case HostCommand::filledEllipse:
    case HostCommand::fill:
    case HostCommand::text:
    case HostCommand::select:
    case HostCommand::selectAll:
    case HostCommand::clearSelection:
    case HostCommand::copy:
    case HostCommand::cut:
    case HostCommand::paste:
    case HostCommand::pasteOpaque:
    case HostCommand::flipHorizontal:
    case HostCommand::flipVertical:
    case HostCommand::rotate180:
    case HostCommand::rotate90:
    case HostCommand::invert:
    case HostCommand::shiftUp:
    case HostCommand::shiftDown:
    case HostCommand::shiftLeft:
    case HostCommand::shiftRight:
    case HostCommand::mirror:
    case HostCommand::nextFrame:
    case HostCommand::previousFrame:
    case HostCommand::newFrame:
    case HostCommand::copyFrame:
    case HostCommand::deleteFrame:
    case HostCommand::frameLeft:
    case HostCommand::frameRight:
    case HostCommand::onionSkin:
    case HostCommand::preview:
    case HostCommand::previewFaster:
    case HostCommand::previewSlower:
    case HostCommand::zoomIn:
    case HostCommand::zoomOut:
    case HostCommand::zoomReset:
        return std::nullopt;  // the host's own, in PC keys or on its view
    }
    // Reached only by a value that is none of the enumerators, such as one made by a cast.
    return std::nullopt;
}

// Finds the row whose make code and all three modifiers agree exactly. With Ctrl, Shift and V, the
// paste row fails on Shift and the opaque paste row matches. Num Lock in the held modifiers is not
// compared, so it has no effect.
std::optional<HostCommand> chordCommand(CommandHost host, MakeCode make, HeldModifiers held) {
    for (const HostCommandRow& row : commands) {
        for (const Shortcut& shortcut : shortcutsOf(row, host)) {
            // The typedBy test keeps typing out of this path. B pressed alone equals the pencil's
            // shortcut, but that shortcut types b, so nothing is returned and the command is left
            // to typedCommand, which gets the character itself.
            if (shortcut.make == make && shortcut.shift == held.shift && shortcut.ctrl == held.ctrl &&
                shortcut.alt == held.alt && !typedBy(shortcut))
                return row.command;
        }
    }
    return std::nullopt;
}

std::optional<HostCommand> typedCommand(CommandHost host, std::uint8_t character) {
    // A capital letter is its small one's command too, unless Shift with it is a command of its own.
    const bool capital = character >= 'A' && character <= 'Z';
    // The exact character is tried against the whole table before its small letter. For R, 82
    // finds the filled rectangle; with the rows as the outer loop, the earlier rectangle row would
    // win through r, 114. B, 66, matches nothing and then finds the pencil as b, 98. Only capitals
    // get a second try: 32 added to the digit 2, 50, would give 82, an R.
    for (const std::uint8_t typed : {character, static_cast<std::uint8_t>(capital ? character + 32 : 0)}) {
        for (const HostCommandRow& row : commands) {
            for (const Shortcut& shortcut : shortcutsOf(row, host)) {
                // 0 marks the absent second try, so a character of 0 finds no command. A chord's
                // typedBy is empty and equals no character.
                if (typed != 0 && typedBy(shortcut) == typed) return row.command;
            }
        }
    }
    return std::nullopt;
}

std::optional<HostCommand> eventCommand(std::string_view event) {
    for (const HostCommandRow& row : commands) {
        // The whole name must match, prefix and case included, so event names have to be unique in
        // the table. An unknown name gives nothing.
        if (row.event == event) return row.command;
    }
    return std::nullopt;
}

// An empty list gives an empty string. Zoom in becomes "Ctrl+=, Ctrl+Shift+=, Ctrl+Keypad +".
std::string shortcutText(std::span<const Shortcut> shortcuts) {
    std::string text;
    for (const Shortcut& shortcut : shortcuts) {
        if (!text.empty()) text += ", ";
        if (shortcut.ctrl) text += "Ctrl+";
        if (shortcut.alt) text += "Alt+";
        if (shortcut.shift) text += "Shift+";
        const std::string_view name = keyName(shortcut.make);
        if (!name.empty()) {
            text += name;
            continue;
        }
        // The character is taken without modifiers because Shift is already written out: the
        // filled rectangle's key gives r, shown as "Shift+R", the way the key is labelled. A key
        // that is not in the PC key table shows as a question mark. A key in that table without a
        // printable character needs an entry in keyName, or its control code would end up in the
        // text.
        const auto key = pcKey(shortcut.make, Modifier::none);
        char c = key ? static_cast<char>(key->character) : '?';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        text += c;
    }
    return text;
}

}  // namespace nubrix::pc
