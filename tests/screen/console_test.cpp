/*
 * These tests drive a Screen over in-memory display, keyboard and stream objects and compare
 * cursor, pixels, formatted numbers and polled keys with literal expectations. Tests on
 * ConsoleTest share the fixture's screen and read printed text back from the page with rowText,
 * cellCode and countColour. The tests that need other host settings build their own objects and
 * set the flags before the Screen is constructed. Cursor positions count from 1, and column 41 of
 * a 40-column row means that the row is full and the wrap is still pending.
 */
#include <gtest/gtest.h>

#include "screen_fixture.h"

namespace nubrix {
namespace {

using ConsoleTest = ScreenFixture;

TEST_F(ConsoleTest, AFullRowLeavesTheWrapPendingUntilTheNextCharacter) {
    const std::string forty(40, 'X');
    screen.printText(forty);
    // Forty characters from column 1 fill the row, yet the cursor stays on row 1 in column 41.
    // Only the following text goes to row 2, where three letters leave the cursor in column 4.
    EXPECT_EQ(screen.console().textRow, 1);
    EXPECT_EQ(screen.console().textColumn, 41);
    screen.printText("PEN");
    EXPECT_EQ(rowText(2, 1, 4), "PEN ");
    EXPECT_EQ(screen.console().textColumn, 4);

    screen.locate(5, 1);
    // The row is full at column 41 when the line end arrives. If the pending wrap and the line end
    // both took effect, the cursor would reach row 7 instead of 6.
    screen.printLine(forty);  // the line end after a full row moves down one row only
    EXPECT_EQ(screen.console().textRow, 6);
    EXPECT_EQ(screen.console().textColumn, 1);
}

TEST_F(ConsoleTest, TheFitTestMovesATextThatDoesNotFit) {
    // From column 39 only two cells are left, so the three letters move to row 4 as a whole and
    // are not split. From column 38 they fit exactly in 38 to 40, which leaves the wrap pending.
    screen.locate(3, 39);
    screen.printText("PEN");
    EXPECT_EQ(screen.console().textRow, 4);
    EXPECT_EQ(rowText(4, 1, 3), "PEN");
    EXPECT_EQ(rowText(3, 39, 40), "  ");

    screen.locate(6, 38);
    screen.printText("PEN");
    EXPECT_EQ(rowText(6, 38, 40), "PEN");
    EXPECT_EQ(screen.console().textColumn, 41);

    // An empty text must leave the cursor alone. The 50 letters do not fit from column 20, so they
    // start on row 9 and leave 10 on row 10; the blank in column 11 proves where they end.
    screen.locate(8, 20);
    screen.printText("");
    EXPECT_EQ(screen.console().textColumn, 20);
    const std::string long_(50, 'L');  // longer than a row: moved to column 1, then wrapped
    screen.printText(long_);
    EXPECT_EQ(rowText(9), std::string(40, 'L'));
    EXPECT_EQ(rowText(10, 1, 11), std::string(10, 'L') + " ");
}

TEST_F(ConsoleTest, OutputControlCodes) {
    struct Case {
        const char* name;
        int row, column;  // where the code is printed
        std::uint8_t code;
        int rowAfter, columnAfter;
    };
    // Tab stops lie eight columns apart: 1 goes to 9 and 9 to 17, while from 38 the next stop is
    // 41, the pending-wrap position. Moving right or left crosses row ends, except where it would
    // leave the grid at the top, pass row 24 or leave row 25.
    const Case cases[] = {
        {"bell", 5, 5, 7, 5, 5},
        {"tab", 5, 1, 9, 5, 9},
        {"tab at a stop", 5, 9, 9, 5, 17},
        {"tab near the end", 5, 38, 9, 5, 41},
        {"line feed", 5, 7, 10, 6, 1},
        {"home", 5, 7, 11, 1, 1},
        {"carriage return", 5, 7, 13, 6, 1},
        {"right", 5, 7, 28, 5, 8},
        {"right from the last column", 5, 40, 28, 6, 1},
        {"right on the bottom row", 24, 40, 28, 24, 40},
        {"left", 5, 7, 29, 5, 6},
        {"left from column 1", 5, 1, 29, 4, 40},
        {"left on the top row", 1, 1, 29, 1, 1},
        {"up", 5, 7, 30, 4, 7},
        {"up on the top row", 1, 7, 30, 1, 7},
        {"down", 5, 7, 31, 6, 7},
        {"down on the bottom row", 24, 7, 31, 24, 7},
        {"down on row 25", 25, 7, 31, 25, 7},
        {"right on row 25", 25, 40, 28, 25, 40},
    };
    for (const Case& c : cases) {
        screen.locate(c.row, c.column);
        // The bell counter runs on through the whole table, so each case compares the difference
        // and not the total.
        const int bellsBefore = console.bells;
        screen.printChar(c.code);
        EXPECT_EQ(screen.console().textRow, c.rowAfter) << c.name;
        EXPECT_EQ(screen.console().textColumn, c.columnAfter) << c.name;
        EXPECT_EQ(console.bells - bellsBefore, c.code == 7 ? 1 : 0) << c.name;
    }
    // Glyphs are drawn in colour 3, so a count of zero means that no code left a visible mark.
    EXPECT_EQ(countColour(3), 0);  // none of them drew anything

    screen.locate(2, 1);
    screen.printText(std::string("\x08\x1A\x1B", 3));  // these draw their glyphs
    EXPECT_EQ(cellCode(2, 1), 8);
    EXPECT_EQ(cellCode(2, 2), 26);
    EXPECT_EQ(screen.console().textColumn, 4);

    screen.printChar(12);  // form feed: the view is cleared, the cursor goes home
    EXPECT_EQ(countColour(3), 0);
    EXPECT_EQ(screen.console().textRow, 1);
}

TEST_F(ConsoleTest, ALineEndOnRow24ScrollsThePixelsOfTheView) {
    // A grid row is eight pixels high. The scroll moves y 8 to y 0 and drops y 3, while y 195
    // belongs to row 25 (192 to 199) and stays. Of the two pixels in colour 1 only that last one
    // survives, hence the count of 1.
    screen.setPixel(5, 8, 2);    // row 2 of the grid
    screen.setPixel(5, 3, 1);    // row 1: scrolled away
    screen.setPixel(5, 195, 1);  // row 25 never moves
    screen.locate(24, 1);
    screen.printLine("Z");
    EXPECT_EQ(screen.getPixel(5, 0), 2);
    EXPECT_EQ(screen.getPixel(5, 195), 1);
    EXPECT_EQ(countColour(1), 1);
    // The letter was printed on row 24 and has moved up with the scroll, while the cursor stays on
    // row 24, now blank.
    EXPECT_EQ(rowText(23, 1, 1), "Z");
    EXPECT_EQ(rowText(24, 1, 1), " ");
    EXPECT_EQ(screen.console().textRow, 24);
}

TEST_F(ConsoleTest, LocateRefusesPositionsOutsideTheGrid) {
    screen.locate(10, 10);
    // The first element names std::pair so that the list's type can be deduced; the bare braces
    // after it then convert to that type.
    for (auto [row, column] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 41}, {-1, 1}, {300, 1}}) {
        // Copies: clang before 16 does not let a lambda capture a structured binding.
        expectError(5, [&, row = row, column = column] { screen.locate(row, column); });
        // A refused position must leave the cursor where the last accepted locate put it.
        EXPECT_EQ(screen.console().textRow, 10);
    }
    // Row 25 is a valid position only while the key labels are off; once they are switched on, the
    // same call raises error 5.
    screen.locate(25, 1);
    screen.switchKeyRow();
    expectError(5, [&] { screen.locate(25, 1); });
}

TEST_F(ConsoleTest, TheKeyLabelRowShowsAndClears) {
    screen.switchKeyRow();
    // Five labels of eight cells each fill the 40 columns. The second switch must blank the row
    // and not just stop updating it.
    EXPECT_EQ(rowText(25), "1       2       3       4       5       ");
    screen.switchKeyRow();
    EXPECT_EQ(rowText(25), std::string(40, ' '));
    EXPECT_EQ(countColour(3), 0);
}

TEST_F(ConsoleTest, StatusLineCellsAtTheEditorsPositions) {
    screen.locate(18, 20);
    screen.printUsing("(##/##)", {95, 63});
    EXPECT_EQ(rowText(18, 20, 26), "(95/63)");
    screen.locate(18, 20);
    screen.printUsing("(##/##)", {0, 0});
    // The zeros are padded to two positions, so their blanks overwrite the 9 and the 6 of the
    // earlier print. Columns 19 and 27 are read too, to show that nothing spills out of the seven
    // cells.
    EXPECT_EQ(rowText(18, 19, 27), " ( 0/ 0) ");
    // The cells are pixels x 152-207 and y 136-143.
    EXPECT_EQ(cellCode(18, 20), '(');
}

TEST(PrintUsingField, FormatsValuesAsTheStatusLineShowsThem) {
    // A value too wide for its two positions is printed whole after a percent sign. The minus
    // counts as a position: -5 fits, -12 needs three. 7.5 rounds up to 8, and -0.4 rounds to zero
    // but keeps its sign.
    const struct {
        double first, second;
        const char* printed;
    } examples[] = {
        {0, 0, "( 0/ 0)"},     {5, 12, "( 5/12)"},     {95, 63, "(95/63)"},
        {7.5, 0.4, "( 8/ 0)"}, {-5, 100, "(-5/%100)"}, {-12, -0.4, "(%-12/-0)"},
    };
    for (const auto& e : examples) {
        const std::string text =
            "(" + formatUsingField(e.first, 2) + "/" + formatUsingField(e.second, 2) + ")";
        EXPECT_EQ(text, e.printed);
    }
}

TEST(PrintUsingField, RoundingPercentAndExponentialForms) {
    // Halves round away from zero, and 99.5 becomes 100, which no longer fits two positions. A
    // negative value that rounds to zero gives up its digit when only one position is there, while
    // -0.0 itself prints without a sign. With two positions 999999 is still written in full and
    // 1e6 turns exponential; with three, 1234567 is still full. 1499999.5 must round straight to
    // one digit: going through 1500000 first would give 2E+06.
    const struct {
        double value;
        int positions;
        const char* text;
    } cases[] = {
        {2.5, 2, " 3"},
        {0.5, 1, "1"},
        {-0.4, 1, "-"},
        {-0.4, 3, " -0"},
        {99.5, 2, "%100"},
        {999999, 2, "%999999"},
        {1e6, 2, "% 1E+06"},
        {-1e6, 2, "%-1E+06"},
        {9.6e6, 2, "% 1E+07"},
        {1234567, 3, "%1234567"},
        {12345678, 3, "% 12E+06"},
        {1e9, 3, "% 10E+08"},
        {12345, 5, "12345"},
        {1499999.5, 2, "% 1E+06"},
        {1500000, 2, "% 2E+06"},  // rounded once
        // Whole numbers, the status line's: each padded to its field, or past it.
        {0, 1, "0"},
        {-0.0, 1, "0"},
        {42, 5, "   42"},
        {-7, 2, "-7"},
        {-7, 1, "%-7"},
        {16777215, 8, "16777215"},
        {16777216, 8, "16777216"},
        {123456789, 9, "123456792"},  // the single-precision value
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatUsingField(c.value, c.positions), c.text) << c.value << " in " << c.positions;
}

TEST_F(ConsoleTest, PrintUsingRepeatsThePictureAndRefusesOneWithoutAField) {
    screen.locate(1, 1);
    // One field and two values make the picture run twice, once for each value.
    screen.printUsing("<#>", {1, 2});
    EXPECT_EQ(rowText(1, 1, 7), "<1><2> ");
    screen.locate(2, 1);
    // The literal text is already on the screen when the lack of a field is found, so "ab" stays
    // there despite the error. An empty picture and a field of 25 positions are refused with the
    // same error.
    expectError(5, [&] { screen.printUsing("ab", {1}); });
    EXPECT_EQ(rowText(2, 1, 3), "ab ");
    expectError(5, [&] { screen.printUsing("", {1}); });
    expectError(5, [&] { screen.printUsing(std::string(25, '#'), {1}); });
}

TEST(ConsoleRedirected, PrintingWritesBytesAndCountsColumnsForTheFitTest) {
    host::MemoryDisplay display;
    host::MemoryKeyboard keyboard;
    host::MemoryStreams console;
    // Output now goes to the stream as bytes, and the page stays blank although mode 1 is on.
    console.outputTerminal = false;
    Screen screen(display, keyboard, console);
    screen.setScreenMode(1);
    screen.printLine("[Q]uit");
    screen.printText(std::string(38, 'a'));
    // The line end after "[Q]uit" restarts the column count, so 38 letters leave two columns and a
    // line end is written before the three-letter text. The seven characters of the formatted
    // print then fit on that new line.
    screen.printText("PEN");  // only two columns left since the last line end
    screen.printUsing("(##/##)", {5, 12});
    EXPECT_EQ(console.output, "[Q]uit\r\n" + std::string(38, 'a') + "\r\nPEN( 5/12)");
    for (auto pixel : screen.page()) ASSERT_EQ(pixel, 0);
}

TEST(TextScreen, WidthChangeClearingAndTheBanner) {
    host::MemoryDisplay display;
    host::MemoryKeyboard keyboard;
    host::MemoryStreams console;
    Screen screen(display, keyboard, console);
    screen.setScreenMode(1);
    // Going from graphics mode back to text keeps a width of 40, so the test has to ask for 80
    // before it prints the banner.
    screen.setScreenMode(0);
    EXPECT_EQ(screen.textScreen().columns, 40);
    try {
        screen.setTextWidth(60);
        // This records the failure without leaving the test, so the checks below still run.
        ADD_FAILURE() << "no error";
    } catch (const RunTimeError& error) {
        EXPECT_EQ(error.number(), 5);
    }
    screen.setTextWidth(80);
    screen.clearScreen();
    screen.printLine("NUBRIX picture editor");
    screen.present();
    const auto& text = display.shownText;
    ASSERT_EQ(text.columns, 80);
    std::string first;
    for (int c = 0; c < 21; ++c) first += static_cast<char>(text.cells[c].character);
    EXPECT_EQ(first, "NUBRIX picture editor");
    // The cells form one flat array, row after row, so at 80 columns index 80 is the first cell of
    // row 2.
    EXPECT_EQ(text.cells[80].character, ' ');
    EXPECT_EQ(text.cursorRow, 2);
    EXPECT_EQ(text.cursorColumn, 1);
}

// The keyboard.

TEST_F(ConsoleTest, KeysAreDeliveredOrDroppedAsTheKeyboardDoes) {
    struct Case {
        pc::BiosKey pressed;
        std::string polled;
    };
    // A key with a character code arrives as that one byte. With character 0, or 224 and a scan
    // code, it arrives as a zero byte followed by the scan code. The lengths are passed explicitly
    // because the leading zero byte would otherwise end the string.
    const Case cases[] = {
        {{'h', 35}, "h"},
        {{0, 72}, std::string("\0H", 2)},      // Up
        {{224, 72}, std::string("\0H", 2)},    // the separate Up of an enhanced keyboard
        {{0, 32}, std::string("\0 ", 2)},      // Alt+D
        {{0, 104}, std::string("\0h", 2)},     // Alt+F1
        {{0, 140}, std::string("\0\x8C", 2)},  // Alt+F12
        {{0, 3}, std::string("\0\x03", 2)},    // Ctrl+2
        {{3, 46}, "\x03"},                     // Ctrl+C
        {{0, 27}, ""},                         // Alt+]: dropped
        {{0, 1}, ""},                          // Alt+Esc: dropped
        {{0, 141}, ""},                        // Ctrl+Up: dropped
        {{253, 0}, ""},                        // code 253 is never delivered
        {{224, 0}, "\xE0"},                    // the character 224 typed as such
    };
    for (const Case& c : cases) {
        keyboard.keys = {c.pressed};
        // With this flag off, a poll that finds no deliverable key returns an empty string, which
        // the dropped keys rely on.
        keyboard.stopWhenEmpty = false;
        EXPECT_EQ(screen.pollKey(), c.polled) << int(c.pressed.character) << "," << int(c.pressed.scan);
        // A dropped key must also be removed from the queue, or the next poll would meet it again.
        EXPECT_TRUE(keyboard.keys.empty());
    }
}

TEST_F(ConsoleTest, BreakIsDroppedAndTheNextKeyIsTaken) {
    keyboard.stopWhenEmpty = false;
    // The pair of zeros stands for Break. pollKey skips it and returns the key behind it in the
    // same call, while takeKey reports it as a kind of its own.
    keyboard.keys = {{0, 0}, {'x', 45}};
    EXPECT_EQ(screen.pollKey(), "x");
    keyboard.keys = {{0, 0}};
    EXPECT_EQ(screen.pollKey(), "");
    // The poll before has used up the Break, so nothing is left to take.
    EXPECT_EQ(screen.takeKey(), std::nullopt);
    keyboard.keys = {{0, 0}};
    EXPECT_EQ(screen.takeKey(), (KeyPress{KeyPress::Kind::breakKey, 0}));
}

TEST_F(ConsoleTest, EmptyPollsShowThePageOnceThenLetTheHostWait) {
    keyboard.stopWhenEmpty = false;
    screen.setPixel(1, 1, 1);
    EXPECT_EQ(screen.pollKey(), "");
    EXPECT_EQ(display.pagesShown, 1);
    // Index 321 is the pixel (1, 1): one row of 320 plus 1.
    EXPECT_EQ(display.shownPage[321], 1);
    EXPECT_EQ(keyboard.waits, 0);
    EXPECT_EQ(screen.pollKey(), "");
    // The first empty poll showed the changed page and did not wait. These two find nothing new to
    // show, so each one waits instead, which gives two waits.
    EXPECT_EQ(screen.pollKey(), "");
    EXPECT_EQ(display.pagesShown, 1);  // nothing changed since
    EXPECT_EQ(keyboard.waits, 2);
}

TEST_F(ConsoleTest, AClosedWindowEndsTheProgramNormally) {
    keyboard.stopRequested = true;
    try {
        (void)screen.pollKey();
        // Reaching this line means that no ProgramEnd was thrown.
        FAIL() << "the poll returned";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.kind, ProgramEnd::Kind::normal);
    }
}

TEST(ConsoleRedirectedInput, BytesAreKeysAndTheEndOfInputEndsTheProgram) {
    host::MemoryDisplay display;
    host::MemoryKeyboard keyboard;
    host::MemoryStreams console;
    console.inputTerminal = false;
    // The length is given because the input holds a zero byte. From redirected input that byte is
    // a complete key, not the first half of a two-byte one.
    console.input = std::string("a\0\x1B", 3);
    Screen screen(display, keyboard, console);
    EXPECT_EQ(screen.pollKey(), "a");
    EXPECT_EQ(screen.pollKey(), std::string(1, '\0'));
    EXPECT_EQ(screen.pollKey(), "\x1B");
    // All three bytes are used up, so the fourth poll throws instead of returning an empty string.
    EXPECT_THROW((void)screen.pollKey(), ProgramEnd);
}

}  // namespace
}  // namespace nubrix
