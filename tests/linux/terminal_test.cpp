/*
 * Covers the terminal side in both directions, without a real terminal. Bytes typed go through
 * parseTerminalKey, which returns the BIOS key and the number of bytes it used, or nothing while
 * it has to wait for more. Screens go through terminalUpdate, which compares the screen shown with
 * the next one and returns the bytes that turn one into the other. The last test checks which
 * terminal mode is put back at the end.
 */
#include <gtest/gtest.h>
#include <termios.h>

#include <set>
#include <string>
#include <vector>

#include "linux/sdl_keys.h"
#include "pc/code_page_437.h"
#include "pc/keyboard.h"
#include "linux/terminal.h"

namespace nubrix::linux_host {
namespace {

using namespace std::string_view_literals;

// Splits a whole input as if no more bytes could follow. An empty entry in the result is input
// that was used up without giving a key, while an empty return from the parser ends the loop. The
// loop relies on `length` being above zero.
std::vector<std::optional<pc::BiosKey>> parseAll(std::string_view bytes) {
    std::vector<std::optional<pc::BiosKey>> keys;
    while (const auto key = parseTerminalKey(bytes, false)) {
        keys.push_back(key->key);
        bytes.remove_prefix(key->length);
    }
    return keys;
}

// Checks the table against the PC keyboard code. A complete sequence must be taken at once even
// when more input may follow, so no row may be the beginning of another.
TEST(TerminalKeys, EveryEscapeRowIsOneWholeKey) {
    std::set<std::string_view> seen;
    for (const EscapeRow& row : escapeTable()) {
        // Leaves out the Esc byte, which would otherwise act on the terminal that shows the
        // failure.
        SCOPED_TRACE(std::string(row.sequence.substr(1)));
        EXPECT_TRUE(seen.insert(row.sequence).second);
        const auto expected = pc::pcKey(row.make, row.implied);
        ASSERT_TRUE(expected);
        EXPECT_EQ(expected->character, 0);
        // Cut short, the sequence waits for the rest.
        EXPECT_EQ(parseTerminalKey(row.sequence.substr(0, row.sequence.size() - 1), true), std::nullopt);
        const auto key = parseTerminalKey(row.sequence, true);
        ASSERT_TRUE(key);
        EXPECT_EQ(key->length, row.sequence.size());
        EXPECT_EQ(key->key, expected);
    }
}

// In the sequences with a modifier number, 2 is Shift, 3 is Alt, 5 is Ctrl and 6 is Ctrl+Shift.
// The last gives the Ctrl key: ESC [19;6~ is F8, 94 + 7 = 101. Esc before a plain byte means Alt,
// in either case of the letter.
TEST(TerminalKeys, NamedSequencesAndBytes) {
    const struct {
        // Some literals need care. "\x1b" stands apart from "d" and "1" because a hex escape would
        // swallow those digits, and the zero byte needs the sv suffix, as a view of a plain
        // literal would end before it.
        std::string_view bytes;
        // Empty for input that is no key, such as a paste marker or a character code page 437
        // lacks. It still has to be used up whole, or its tail would be read as typing.
        std::optional<pc::BiosKey> key;
    } cases[] = {
        {"\x1b[A", pc::BiosKey{0, 72}},
        {"\x1bOB", pc::BiosKey{0, 80}},
        {"\x1b[D", pc::BiosKey{0, 75}},
        {"\x1b[C", pc::BiosKey{0, 77}},
        {"\x1b[H", pc::BiosKey{0, 71}},
        {"\x1b[4~", pc::BiosKey{0, 79}},
        {"\x1b[2~", pc::BiosKey{0, 82}},
        {"\x1b[3~", pc::BiosKey{0, 83}},
        {"\x1b[5~", pc::BiosKey{0, 73}},
        {"\x1b[6~", pc::BiosKey{0, 81}},
        {"\x1b[1;5D", pc::BiosKey{0, 115}},
        {"\x1b[1;5C", pc::BiosKey{0, 116}},
        {"\x1b[1;5F", pc::BiosKey{0, 117}},
        {"\x1b[6;5~", pc::BiosKey{0, 118}},
        {"\x1b[1;5H", pc::BiosKey{0, 119}},
        {"\x1b[5;5~", pc::BiosKey{0, 132}},
        {"\x1b[1;5A", pc::BiosKey{0, 141}},
        {"\x1b[1;3A", pc::BiosKey{0, 152}},
        {"\x1b[1;2C", pc::BiosKey{0, 77}},
        {"\x1b[Z", pc::BiosKey{0, 15}},
        {"\x1bOP", pc::BiosKey{0, 59}},
        {"\x1b[1;2P", pc::BiosKey{0, 84}},
        {"\x1bO5P", pc::BiosKey{0, 94}},
        {"\x1b[[E", pc::BiosKey{0, 63}},
        {"\x1b[15;5~", pc::BiosKey{0, 98}},
        {"\x1b[21~", pc::BiosKey{0, 68}},
        {"\x1b[23~", pc::BiosKey{0, 133}},
        {"\x1b[24;3~", pc::BiosKey{0, 140}},
        {"\x1b[24;2~", pc::BiosKey{0, 136}},
        {"\x1b[19;6~", pc::BiosKey{0, 101}},
        {"\x1b"
         "d",
         pc::BiosKey{0, 32}},
        {"\x1b"
         "D",
         pc::BiosKey{0, 32}},
        {"\x1b"
         "1",
         pc::BiosKey{0, 120}},
        {"\x1b=", pc::BiosKey{0, 131}},
        {"\x1b]", pc::BiosKey{0, 27}},
        {"\x1b\x7f", pc::BiosKey{0, 14}},
        {"\x1b\r", pc::BiosKey{0, 28}},
        {"\x1b", pc::BiosKey{27, 1}},
        {"a", pc::BiosKey{'a', 30}},
        {"Q", pc::BiosKey{'Q', 16}},
        {"\x03", pc::BiosKey{3, 46}},
        {"\x13", pc::BiosKey{19, 31}},
        {"\r", pc::BiosKey{13, 28}},
        {"\t", pc::BiosKey{9, 15}},
        {"\x7f", pc::BiosKey{8, 14}},
        {"\0"sv, pc::BiosKey{0, 3}},
        {"\x1c", pc::BiosKey{28, 43}},
        {"\x1f", pc::BiosKey{31, 12}},
        {"é", pc::BiosKey{130, 0}},
        {"█", pc::BiosKey{219, 0}},
        {"€", std::nullopt},
        {"\x1b[200~", std::nullopt},
        {"\x1b[I", std::nullopt},
        {"\x1bé", std::nullopt},
        {"\xFF", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto key = parseTerminalKey(c.bytes, false);
        ASSERT_TRUE(key) << "sequence " << c.bytes.substr(1);
        EXPECT_EQ(key->length, c.bytes.size()) << "sequence " << c.bytes.substr(1);
        EXPECT_EQ(key->key, c.key) << "sequence " << c.bytes.substr(1);
    }
}

// The second argument tells the parser whether more bytes may come. With true, each of these
// beginnings must wait; with false, it must be settled as it stands, or the input would be stuck
// on it.
TEST(TerminalKeys, UnfinishedInputWaitsWhileMoreMayFollow) {
    const struct {
        std::string_view bytes;
        std::size_t length;  // once nothing more can come
        std::optional<pc::BiosKey> key;
    } cases[] = {
        {"\x1b", 1, pc::BiosKey{27, 1}},  {"\x1b[", 2, pc::BiosKey{0, 26}},  // Alt+[
        {"\x1bO", 2, pc::BiosKey{0, 24}},                                    // Alt+Shift+O
        {"\x1b[1;5", 5, std::nullopt},    {"\x1b[[", 3, std::nullopt},
        {"\xC3", 1, std::nullopt},        {"\x1b\xE2\x96", 3, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bytes.substr(1)));
        EXPECT_EQ(parseTerminalKey(c.bytes, true), std::nullopt);
        const auto key = parseTerminalKey(c.bytes, false);
        ASSERT_TRUE(key);
        EXPECT_EQ(key->length, c.length);
        EXPECT_EQ(key->key, c.key);
    }
    // No bytes, no key, even at the end of input: this is what stops parseAll.
    EXPECT_EQ(parseTerminalKey("", false), std::nullopt);
}

TEST(TerminalKeys, AStreamSplitsIntoKeys) {
    const std::vector<std::optional<pc::BiosKey>> expected{pc::BiosKey{0, 72}, pc::BiosKey{'x', 45},
                                                           pc::BiosKey{0, 116}};
    // Up, a plain letter and Ctrl+Right, with nothing between them to mark where one ends.
    EXPECT_EQ(parseAll("\x1b[Ax\x1b[1;5C"), expected);
    // Esc pressed twice, then a sequence behind it.
    const std::vector<std::optional<pc::BiosKey>> escapes{pc::BiosKey{27, 1}, pc::BiosKey{27, 1},
                                                          pc::BiosKey{0, 83}};
    // An Esc followed by another Esc is a key by itself, not Alt+Esc, so only the third one begins
    // the sequence for Delete.
    EXPECT_EQ(parseAll("\x1b\x1b\x1b[3~"), escapes);
    const std::vector<std::optional<pc::BiosKey>> text{pc::BiosKey{'h', 35}, pc::BiosKey{132, 0},
                                                       std::nullopt, pc::BiosKey{13, 28}};
    // The euro sign uses its three bytes and leaves an empty entry; the Enter behind it must
    // survive.
    EXPECT_EQ(parseAll("hä€\r"), text);
}

// The row count is the default of TextScreen. The cells have to be sized to match, as setCell
// writes into them without a check.
host::TextScreen blankScreen(int columns) {
    host::TextScreen screen;
    screen.columns = columns;
    screen.cells.assign(static_cast<std::size_t>(columns * screen.rows), host::TextCell{});
    return screen;
}

// Row and column count from 1, as in the terminal's own sequences. On 80 columns, row 25 column 80
// is index 24 * 80 + 79 = 1999, the last cell.
void setCell(host::TextScreen& screen, int row, int column, std::uint8_t c) {
    screen.cells[static_cast<std::size_t>((row - 1) * screen.columns + column - 1)].character = c;
}

// The text of an update with its CSI sequences taken out.
std::string withoutSequences(std::string_view bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\x1b') {
            text += bytes[i];
            continue;
        }
        // Only sequences of the form ESC [ are understood here; another kind fails the test
        // instead of being miscounted.
        EXPECT_EQ(bytes.substr(i + 1, 1), "[");
        // Steps over the bracket too, which lies in the range of final bytes and would end the
        // search at once. In ESC [3;5HAB the search then stops at H, and the loop goes on with A.
        i += 2;
        while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7E)) ++i;
    }
    return text;
}

// An empty screen as the one shown stands for a terminal whose contents are unknown, so blanks
// must be drawn as well.
TEST(TerminalScreen, FirstUpdateDrawsEveryCellAsUnicode) {
    host::TextScreen next = blankScreen(40);
    for (int c = 0; c < 32; ++c) setCell(next, 1, c + 1, static_cast<std::uint8_t>(c));
    setCell(next, 2, 1, 127);
    setCell(next, 25, 40, 219);
    next.cursorRow = 2;
    next.cursorColumn = 3;
    const std::string update = terminalUpdate(host::TextScreen{}, next);
    EXPECT_EQ(update.substr(0, 6), "\x1b[?25l");
    EXPECT_NE(update.find("\x1b[1;1H"), std::string::npos);
    EXPECT_EQ(update.substr(update.size() - 6), "\x1b[2;3H");

    std::string cells;
    for (const host::TextCell& cell : next.cells) pc::appendUtf8(cells, pc::cp437ToUnicode(cell.character));
    const std::string text = withoutSequences(update);
    EXPECT_EQ(text, cells);
    // A raw control byte would move the cursor or ring the bell instead of drawing a symbol. The
    // test for >= 0 leaves out UTF-8 bytes, which are negative where char is signed.
    for (const char byte : text) EXPECT_FALSE(byte >= 0 && byte < 0x20) << int{byte};
    EXPECT_NE(text.find("☺☻♥"), std::string::npos);
    EXPECT_NE(text.find("⌂"), std::string::npos);
}

TEST(TerminalScreen, LaterUpdatesDrawOnlyTheChangedCells) {
    host::TextScreen shown = blankScreen(80);
    host::TextScreen next = shown;
    EXPECT_EQ(terminalUpdate(shown, next), "");

    setCell(next, 3, 5, 'A');
    setCell(next, 3, 6, 'B');
    setCell(next, 25, 80, 26);
    // A and B stand side by side and share one cursor move. Drawing moves the terminal's cursor,
    // so the update ends by putting it back at row 1, column 1.
    EXPECT_EQ(terminalUpdate(shown, next), "\x1b[3;5HAB\x1b[25;80H→\x1b[1;1H");

    shown = next;
    next.cursorRow = 4;
    next.cursorColumn = 7;
    EXPECT_EQ(terminalUpdate(shown, next), "\x1b[4;7H");
}

// Both screens are blank, yet all 2000 cells must come: after a change of width the old cells no
// longer match by position.
TEST(TerminalScreen, ANewGridSizeRedrawsEveryCell) {
    const host::TextScreen shown = blankScreen(40);
    const host::TextScreen next = blankScreen(80);
    EXPECT_EQ(withoutSequences(terminalUpdate(shown, next)), std::string(80 * 25, ' '));
}

// A blank screen has its cursor hidden. Terminals have no half-height shape, so lowerHalf becomes
// the blinking block, 1 q, and underline the blinking underline, 3 q.
TEST(TerminalScreen, CursorShapes) {
    host::TextScreen hidden = blankScreen(80);
    host::TextScreen underline = hidden;
    underline.cursor = host::CursorShape::underline;
    host::TextScreen half = hidden;
    half.cursor = host::CursorShape::lowerHalf;
    EXPECT_EQ(terminalUpdate(hidden, underline), "\x1b[3 q\x1b[?25h");
    EXPECT_EQ(terminalUpdate(underline, half), "\x1b[1 q\x1b[?25h");
    EXPECT_EQ(terminalUpdate(half, hidden), "\x1b[?25l");
    EXPECT_EQ(terminalUpdate(underline, underline), "");
    // Resets colours and shape and shows the cursor, whatever state the screen was in.
    EXPECT_EQ(terminalCursorRestore(), "\x1b[0m\x1b[0 q\x1b[?25h");
}

TEST(TerminalScreen, TheFirstDrawingAndEveryClearClearTheWholeWindow) {
    const std::string clear = "\x1b[H\x1b[2J";
    host::TextScreen shown = blankScreen(80);
    EXPECT_NE(terminalUpdate(host::TextScreen{}, shown).find(clear), std::string::npos);
    host::TextScreen next = shown;
    setCell(next, 1, 1, 'A');
    EXPECT_EQ(terminalUpdate(shown, next).find(clear), std::string::npos);
    // `clears` is a count, so a clear is noticed by its change even when the cells look the same.
    next.clears = shown.clears + 1;
    const std::string update = terminalUpdate(shown, next);
    EXPECT_EQ(update.find(clear), 0u);
    // Every cell here is plain ASCII, one byte each, so the length is the number of cells.
    EXPECT_EQ(withoutSequences(update).size(), 80u * 25u);  // every cell drawn again
}

TEST(TerminalScreen, AtTheEndTheCursorStandsUnderTheLastText) {
    host::TextScreen screen = blankScreen(80);
    EXPECT_EQ(terminalEndPosition(screen), "\x1b[1;1H");
    setCell(screen, 1, 3, 'N');
    setCell(screen, 4, 80, 'x');
    EXPECT_EQ(terminalEndPosition(screen), "\x1b[5;1H");
    // The function-key labels on the last row are no text: the screen does not scroll for them.
    host::TextScreen labelled = screen;
    setCell(labelled, 25, 1, '1');
    labelled.keyRowShown = true;
    EXPECT_EQ(terminalEndPosition(labelled), "\x1b[5;1H");
    setCell(screen, 25, 1, 'z');
    // There is no row 26 to move to, so only a line feed, which scrolls the screen, makes room.
    EXPECT_EQ(terminalEndPosition(screen), "\x1b[25;1H\r\n");  // the last row: a new line below it
}

// restorableMode picks the mode to put back at exit. One that is fully raw was probably left
// behind by a program that died, and keeping it would leave the shell without echo.
TEST(RawTerminalMode, ARawModeOfStartIsPutBackAsASaneCookedOne) {
    termios cooked{};
    cooked.c_iflag = ICRNL | IXON;
    cooked.c_oflag = OPOST | ONLCR;
    cooked.c_lflag = ICANON | ECHO | ISIG;
    cooked.c_cc[VMIN] = 1;
    const termios kept = restorableMode(cooked);
    EXPECT_EQ(kept.c_lflag, cooked.c_lflag);  // cooked enough: kept as it was
    EXPECT_EQ(kept.c_iflag, cooked.c_iflag);

    termios raw = cooked;
    cfmakeraw(&raw);
    const termios sane = restorableMode(raw);
    // IEXTEN here and BRKINT below were not in `cooked`, so the sane mode has to bring flags of
    // its own.
    for (const tcflag_t flag : {ICANON, ECHO, ISIG, IEXTEN}) EXPECT_NE(sane.c_lflag & flag, 0u) << flag;
    for (const tcflag_t flag : {ICRNL, IXON, BRKINT}) EXPECT_NE(sane.c_iflag & flag, 0u) << flag;
    EXPECT_NE(sane.c_oflag & OPOST, 0u);
    EXPECT_NE(sane.c_oflag & ONLCR, 0u);
    EXPECT_EQ(sane.c_cflag, raw.c_cflag);  // the line's speed and size stay

    termios echoOnly = raw;  // a program's own half-raw mode is no sign of a crash
    echoOnly.c_lflag |= ECHO;
    // ECHO alone, with ICANON and ISIG off, is enough for the mode to be kept unchanged.
    EXPECT_EQ(restorableMode(echoOnly).c_lflag, echoOnly.c_lflag);
}

}  // namespace
}  // namespace nubrix::linux_host
