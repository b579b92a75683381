/*
 * Drives LineInput with scripted keys on an in-memory screen and checks the edited text, the
 * cursor, the drawn cells, the bell count and the way a read ends. A script is a list of Steps
 * that is flattened into the keyboard's queue; when the queue runs dry the read ends by an
 * exception, and the editor's state is then inspected through lineEditor(). The redirected
 * fixtures feed bytes through console.input instead, whose end gives error 62 in readLine but a
 * normal program end in readKeys. Expected positions count from 0, while screen rows and columns
 * count from 1.
 */
#include "screen/line_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "screen_fixture.h"

namespace nubrix {
namespace {

using namespace std::string_literals;

// Scan codes of the extended keys the scripts press.
enum Scan : std::uint8_t {
    CtrlTwo = 3,
    ShiftTab = 15,
    AltA = 30,
    F1 = 59,
    F10 = 68,
    Home = 71,
    Up = 72,
    PageUp = 73,
    Left = 75,
    Right = 77,
    End = 79,
    Down = 80,
    PageDown = 81,
    Insert = 82,
    Delete = 83,
    ShiftF1 = 84,
    CtrlF1 = 94,
    AltF1 = 104,
    CtrlPrtSc = 114,
    CtrlLeft = 115,
    CtrlRight = 116,
    CtrlEnd = 117,
    CtrlPageDown = 118,
    CtrlHome = 119,
    AltOne = 120,
    CtrlPageUp = 132,
    F11 = 133,
    F12 = 134,
    ShiftF11 = 135,
};

// One step of a key script: a text typed one press per character, an extended key, or Break.
struct Step {
    // Lets a bare literal stand in a Script: going through std::string would take two user-defined
    // conversions, which C++ does not chain implicitly. The text ends at its first NUL, so a zero
    // character cannot be scripted this way.
    Step(const char* text) : Step(std::string(text)) {}
    Step(const std::string& text) {
        // The cast keeps codes from 0x80 up positive where char is signed: "\xff" becomes 255 with
        // scan code 0.
        for (const char c : text) keys.push_back({static_cast<std::uint8_t>(c), 0});
    }
    // An extended key has character 0 and is told apart by its scan code alone.
    Step(Scan scan) : keys{{0, scan}} {}
    // Break is the pair with both character and scan code 0, which neither a text nor a Scan value
    // in this enum produces.
    static Step breakKey() { return Step(std::vector<pc::BiosKey>{{0, 0}}); }

    std::vector<pc::BiosKey> keys;

private:
    explicit Step(std::vector<pc::BiosKey> k) : keys(std::move(k)) {}
};
using Script = std::vector<Step>;

const std::string digits40 = "0123456789012345678901234567890123456789";

// Passes only when the operation throws a ProgramEnd of the given kind. An exception of another
// type is not caught here and fails the test by itself.
void expectEnd(ProgramEnd::Kind kind, const std::function<void()>& operation) {
    try {
        operation();
        ADD_FAILURE() << "the program did not end";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.kind, kind);
    }
}

class LineInputTest : public ScreenFixture {
protected:
    explicit LineInputTest(bool inputRedirected = false) : ScreenFixture(inputRedirected) {}
    // Appends to the queue without clearing it, so keys left over from an earlier read would come
    // first.
    void script(const Script& steps) {
        for (const Step& step : steps)
            keyboard.keys.insert(keyboard.keys.end(), step.keys.begin(), step.keys.end());
    }
    // Reads a line at row 5, column 1 from the script, followed by F1 so that characters typed
    // last are entered; the keys then run out, which ends the program normally.
    void readScript(const Script& steps) {
        // The position is set anew on each call, so a test may run several scripts in a loop and
        // find each echo on row 5.
        screen.locate(5, 1);
        script(steps);
        script({F1});
        expectEnd(ProgramEnd::Kind::normal, [&] { input.readLine(""); });
    }
    // The bytes of the redirected input; only for a test of RedirectedLineInputTest.
    void redirectInput(const std::string& bytes) {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(screen.console().inputRedirected);
        console.input = bytes;
        // The console lives for the whole test, so without this a second round would go on reading
        // where the first one stopped.
        console.inputPosition = 0;
    }
    // The colours of one cell, row by row.
    std::vector<int> cellPixels(const host::PagePixels& page, int row, int column) const {
        // Row and column count from 1, a cell is 8 by 8 pixels and a page row is 320 pixels long.
        // For row 12, column 1 the first index is 88 * 320 = 28160. The result has 64 values, the
        // first 32 of them being the upper half of the cell.
        std::vector<int> pixels;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x)
                pixels.push_back(page[((row - 1) * 8 + y) * 320 + (column - 1) * 8 + x]);
        }
        return pixels;
    }
    // Paints a cell with every colour in a diagonal pattern.
    void paintCell(int row, int column) {
        for (int y = 0; y < 8; ++y) {
            // Each pixel row holds every colour twice, so a cell that was blanked, inverted or
            // drawn over cannot be mistaken for the untouched pattern.
            for (int x = 0; x < 8; ++x) screen.setPixel((column - 1) * 8 + x, (row - 1) * 8 + y, (x + y) % 4);
        }
    }

    // Built after the base class has made the screen and set its mode. The same object serves all
    // the reads of one test, so state that wrongly survived a read would show up in the next.
    LineInput input{screen};
};

struct EditCase {
    const char* name;
    Script keys;
    std::string lineText;
    // Counted from 0; the cursor is expected in column editPos + 1, which holds only while the
    // line fits on row 5.
    int editPos;
    bool insertMode;
    // Includes the blank after the text and the blanks where removed characters stood: "abcd"
    // after a Backspace in the middle must read "acd  ", with two.
    std::string echo;  // row 5 from column 1
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class RedirectedLineInputTest : public LineInputTest {
protected:
    // GoogleTest needs a default constructor, so the choice of a redirected input is fixed here,
    // before the screen is built.
    RedirectedLineInputTest() : LineInputTest(true) {}
};

class LineInputEditing : public LineInputTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(LineInputEditing, KeysChangeTheLineAndItsEcho) {
    const EditCase& c = GetParam();
    readScript(c.keys);
    const LineEditor& line = input.lineEditor();
    EXPECT_EQ(line.lineText, c.lineText);
    EXPECT_EQ(line.editPos, c.editPos);
    EXPECT_EQ(line.insertMode, c.insertMode);
    EXPECT_EQ(rowText(5, 1, static_cast<int>(c.echo.size())), c.echo);
    EXPECT_EQ(screen.console().textRow, 5);
    EXPECT_EQ(screen.console().textColumn, c.editPos + 1);
    EXPECT_EQ(console.bells, 0);
}

// Eleven codes that have no editing function and enter the line as characters. Codes with a
// binding, such as \x02, and those that only beep, such as \x07, belong to other cases.
const std::string controls = "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a";

// Many cases press Insert first to show which keys end insert mode: Left, Right, Home, End and Esc
// do, while Backspace, Tab and F10 to F12 leave it on. Tab fills with blanks up to the next
// multiple of 8, so "ab" grows from 2 to 8 and a line of 8 to 16. In "one two  three" the words
// start at 0, 4 and 9, so CtrlLeft from the end at 14 stops at 9 and then at 4. Case names become
// test names, so they must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    LineInput, LineInputEditing,
    ::testing::Values(
        EditCase{"Typing", {"abc"}, "abc", 3, false, "abc "},
        EditCase{"OverwriteInTheMiddle", {"abcd", Home, Right, "XY"}, "aXYd", 3, false, "aXYd "},
        EditCase{"OverwritePastTheEnd", {"abc", Left, "XYZ"}, "abXYZ", 5, false, "abXYZ "},
        EditCase{"InsertKey", {"abcd", Home, Right, Insert, "XY"}, "aXYbcd", 3, true, "aXYbcd "},
        EditCase{"CtrlR", {"abcd", Home, Right, "\x12XY"}, "aXYbcd", 3, true, "aXYbcd "},
        EditCase{"InsertTwice", {"abcd", Home, Insert, Insert, "X"}, "Xbcd", 1, false, "Xbcd "},
        EditCase{"Backspace", {"abcd", Left, Left, "\b"}, "acd", 1, false, "acd  "},
        EditCase{"BackspaceAtTheStart", {"abc", Home, "\b"}, "bc", 0, false, "bc   "},
        EditCase{"BackspaceOnAnEmptyLine", {"\b"}, "", 0, false, " "},
        EditCase{"BackspaceKeepsInsertMode", {"abc", Insert, "\b"}, "ab", 2, true, "ab  "},
        EditCase{"Delete", {"abc", Home, Delete}, "bc", 0, false, "bc   "},
        EditCase{"DeleteAtTheEnd", {"abc", Delete}, "abc", 3, false, "abc "},
        EditCase{"Esc", {"abc", Insert, "\x1b"}, "", 0, false, "    "},
        EditCase{"CtrlU", {"abc", Insert, "\x15"}, "", 0, false, "    "},
        EditCase{"EscThenTyping", {"abc\x1bxy"}, "xy", 2, false, "xy  "},
        EditCase{"Tab", {"ab\t"}, "ab      ", 8, false, "ab       "},
        EditCase{"TabAtAStop", {"abcdefgh\t"}, "abcdefgh        ", 16, false, "abcdefgh         "},
        EditCase{"TabInInsertMode", {"abc", Home, Insert, "\t"}, "        abc", 8, true, "        abc "},
        EditCase{"Left", {"abc", Left}, "abc", 2, false, "abc "},
        EditCase{"LeftAtTheStart", {"a", Home, Left}, "a", 0, false, "a "},
        EditCase{"LeftAfterInsert", {"abc", Insert, Left}, "abc", 2, false, "abc "},
        EditCase{"CtrlRightBracket", {"abc", Insert, "\x1d"}, "abc", 2, false, "abc "},
        EditCase{"RightInTheMiddle", {"abc", Home, Insert, Right}, "abc", 1, false, "abc "},
        EditCase{"RightAtTheEnd", {"ab", Insert, Right}, "ab ", 3, false, "ab  "},
        EditCase{"CtrlBackslash", {"ab", Home, "\x1c"}, "ab", 1, false, "ab "},
        EditCase{"CtrlBackslashAtTheEnd", {"ab\x1c"}, "ab ", 3, false, "ab  "},
        EditCase{"Home", {"abc", Insert, Home}, "abc", 0, false, "abc "},
        EditCase{"CtrlK", {"abc\x0b"}, "abc", 0, false, "abc "},
        EditCase{"End", {"abc", Home, Insert, End}, "abc", 3, false, "abc "},
        EditCase{"CtrlN", {"abc", Home, "\x0e"}, "abc", 3, false, "abc "},
        EditCase{"CtrlEnd", {"abcdef", Home, Right, Right, CtrlEnd}, "ab", 2, false, "ab     "},
        EditCase{"CtrlE", {"abcdef", Left, Left, Insert, "\x05"}, "abcd", 4, false, "abcd   "},
        EditCase{"CtrlEndAtTheEnd", {"ab", Insert, CtrlEnd}, "ab", 2, false, "ab "},
        EditCase{"WordLeft", {"one two  three", CtrlLeft}, "one two  three", 9, false, "one two  three "},
        EditCase{"WordLeftTwice",
                 {"one two  three", CtrlLeft, CtrlLeft},
                 "one two  three",
                 4,
                 false,
                 "one two  three "},
        EditCase{
            "WordLeftToTheStart", {"one two", CtrlLeft, CtrlLeft, CtrlLeft}, "one two", 0, false, "one two "},
        EditCase{"WordLeftFromInsideAWord", {"one two", Left, "\x02"}, "one two", 4, false, "one two "},
        EditCase{
            "WordRight", {"one two  three", Home, CtrlRight}, "one two  three", 4, false, "one two  three "},
        EditCase{"WordRightTwice",
                 {"one two  three", Home, CtrlRight, CtrlRight},
                 "one two  three",
                 9,
                 false,
                 "one two  three "},
        EditCase{"WordRightToTheEnd", {"one two", Home, CtrlRight, "\x06"}, "one two", 7, false, "one two "},
        EditCase{"WordsAreLettersAndDigits", {"a.b-9", Home, "\x06\x06"}, "a.b-9", 4, false, "a.b-9 "},
        EditCase{"CtrlJ", {"ab", Insert, "\n"}, "ab", 2, false, "ab "},
        EditCase{"FunctionKeysDoNothing", {"ab", Insert, F10, F11, F12}, "ab", 2, true, "ab "},
        EditCase{"ControlCharactersAreTyped", {controls}, controls, 11, false, controls + " "},
        EditCase{"HighCharacters", {"\x80\xdb\xfe"}, "\x80\xdb\xfe", 3, false, "\x80\xdb\xfe "}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST_F(LineInputTest, KeysWithoutABindingOnlyBeep) {
    // \xff is refused here because the fixture is in the graphics mode; a test further down shows
    // that a text mode accepts it.
    const std::vector<Step> refused = {
        Up,         Down,     PageUp, PageDown, CtrlHome, CtrlPageDown, ShiftTab,
        AltA,       ShiftF1,  CtrlF1, AltF1,    CtrlTwo,  CtrlPrtSc,    AltOne,
        CtrlPageUp, ShiftF11, "\x07", "\x0c",   "\x1e",   "\x1f",       "\xff",
    };
    for (const Step& key : refused) {
        // The bell count runs on through the loop, so only the difference belongs to this key.
        const int bellsBefore = console.bells;
        readScript({"ab", Insert, key});
        const LineEditor& line = input.lineEditor();
        // The fields are bytes and would print as characters without the conversion to int.
        EXPECT_EQ(console.bells - bellsBefore, 1)
            << int(key.keys[0].character) << "/" << int(key.keys[0].scan);
        EXPECT_EQ(line.lineText, "ab");
        EXPECT_EQ(line.editPos, 2);
        // Also shows that each read starts with insert mode off: if it carried over from the round
        // before, the script's Insert would switch it off.
        EXPECT_TRUE(line.insertMode);
        EXPECT_EQ(rowText(5, 1, 3), "ab ");
    }
}

TEST_F(LineInputTest, TheLineHoldsAtMost255Characters) {
    const std::string full(255, 'a');
    // The F1 after the full line matters. 255 characters are 15 groups of 16 and a rest of 15, and
    // without the F1 the "b" would join that rest and have all 16 refused together. The second
    // Insert switches back to overwriting, so "d" replaces the first character and the length
    // stays 255.
    readScript({full, F1, "b", Right, "\t", Home, Insert, "c", Insert, "d"});
    // The 256th character, Right at the end, a Tab and an insertion are refused; overwriting is
    // not.
    EXPECT_EQ(console.bells, 4);
    EXPECT_EQ(input.lineEditor().lineText, "d" + std::string(254, 'a'));
    EXPECT_EQ(input.lineEditor().editPos, 1);
}

TEST_F(LineInputTest, CharactersTypedAheadAreEnteredSixteenAtATime) {
    keyboard.type("abcdefghijklmnop\r");
    EXPECT_EQ(input.readLine(""), "abcdefghijklmnop");
    // The count starts again with each read: 16 characters make one redraw and 17 make two, where
    // a running total would be 3 after the second read.
    EXPECT_EQ(input.lineEditor().redraws, 1);

    keyboard.type("abcdefghijklmnopq\r");
    EXPECT_EQ(input.readLine(""), "abcdefghijklmnopq");
    EXPECT_EQ(input.lineEditor().redraws, 2);
}

TEST_F(LineInputTest, CharactersTypedAheadAreRefusedTogether) {
    // 240 characters, then 17 typed ahead: the first 16 would pass the limit and are all
    // refused, the 17th is entered on its own.
    readScript({std::string(240, 'a'), End, std::string(16, 'b') + "c"});
    EXPECT_EQ(console.bells, 1);
    EXPECT_EQ(input.lineEditor().lineText, std::string(240, 'a') + "c");
}

TEST_F(LineInputTest, EnterGivesTheLineAndEndsItWithALineEnd) {
    // A full row moves the cursor on to row 6 before Enter is pressed, so its line end leads to
    // row 7 although no text stands on row 6.
    const struct {
        const char* name;
        Script keys;
        std::string result;
        int rowAfter;
    } cases[] = {
        {"typed", {"abc\r"}, "abc", 6},
        {"Esc then Enter", {"abc\x1b\r"}, "", 6},
        {"Right at the end", {"ab", Right, "\r"}, "ab ", 6},
        {"blanks are kept", {"  a  \r"}, "  a  ", 6},
        {"from the start of the line", {"abc", Home, "\r"}, "abc", 6},
        {"a full row", {digits40 + "\r"}, digits40, 7},
        // The line end is made from the cell where the cursor stood.
        {"two rows, from the start", {digits40 + "abcde", Home, "\r"}, digits40 + "abcde", 6},
        {"two rows, from the end", {digits40 + "abcde\r"}, digits40 + "abcde", 7},
    };
    for (const auto& c : cases) {
        // The case before ended on row 6 or 7, so the start is set again for rowAfter to hold.
        screen.locate(5, 1);
        script(c.keys);
        EXPECT_EQ(input.readLine(""), c.result) << c.name;
        EXPECT_EQ(screen.console().textRow, c.rowAfter) << c.name;
        EXPECT_EQ(screen.console().textColumn, 1) << c.name;
        EXPECT_FALSE(input.lineEditor().insertMode) << c.name;
    }
}

TEST_F(LineInputTest, ThePromptIsPrintedAndTheLineFollowsIt) {
    screen.locate(3, 1);
    keyboard.type("ab\r");
    // The prompt fills columns 1 to 6 and is no part of the result; the line takes columns 7 and
    // 8, and column 9 is the blank after it.
    EXPECT_EQ(input.readLine("Name? "), "ab");
    EXPECT_EQ(rowText(3, 1, 9), "Name? ab ");
}

TEST_F(LineInputTest, APendingWrapStartsTheLineOnTheNextRow) {
    screen.locate(3, 1);
    screen.printText(std::string(40, '-'));
    // The pattern makes the check meaningful: were the cell not drawn, it would not read back as a
    // blank.
    paintCell(4, 1);
    keyboard.type("\r");
    EXPECT_EQ(input.readLine(""), "");
    EXPECT_EQ(rowText(3), std::string(40, '-'));
    EXPECT_EQ(rowText(4, 1, 1), " ");  // drawn as the line's first cell
    EXPECT_EQ(screen.console().textRow, 5);

    // The same start with typed text: 40 characters fill row 7, so the line belongs on row 8.
    screen.locate(7, 1);
    screen.printText(std::string(40, '-'));
    keyboard.type("ab\r");
    EXPECT_EQ(input.readLine(""), "ab");
    EXPECT_EQ(rowText(8, 1, 3), "ab ");
}

TEST_F(LineInputTest, TheFortyFirstCharacterGoesOnAtColumn1OfTheNextRow) {
    screen.fillBox(0, 32, 319, 47, 2);  // rows 5 and 6: whatever they held is replaced
    readScript({digits40 + "X"});
    EXPECT_EQ(rowText(5), digits40);
    EXPECT_EQ(rowText(6, 1, 1), "X");
    EXPECT_EQ(screen.console().textRow, 6);
    EXPECT_EQ(screen.console().textColumn, 2);
    // Pixel (8, 40) is the top left corner of row 6, column 2, where the cursor stands after the
    // "X". Colour 2 there and in all 64 pixels of column 3 shows that drawing stopped with the
    // last character.
    EXPECT_EQ(screen.getPixel(8, 40), 2);  // the cell under the cursor was never drawn
    EXPECT_EQ(cellPixels(screen.page(), 6, 3), std::vector<int>(64, 2));
}

TEST_F(LineInputTest, AFullRowPutsTheCursorOnABlankAtColumn1OfTheNextRow) {
    paintCell(6, 1);
    // Left goes from position 40 to 39, back on row 5, and Right returns to 40. As Right starts on
    // a character, it moves without adding a blank.
    readScript({digits40, Left, Right});
    EXPECT_EQ(rowText(6, 1, 1), " ");
    EXPECT_EQ(screen.console().textRow, 6);
    EXPECT_EQ(screen.console().textColumn, 1);
}

TEST_F(LineInputTest, ALineThatPassesRow24ScrollsThePage) {
    screen.locate(23, 1);
    screen.printText("MARK");
    screen.locate(24, 1);
    // 45 characters from row 24 need a second row, so the page moves up by one: MARK goes from row
    // 23 to 22 and the line's start from 24 to 23. Home must follow that move, or "Z" would land
    // on the wrong row. The closing F1 has the "Z" entered; readScript does not fit because it
    // starts on row 5.
    script({digits40 + "abcde", Home, "Z", F1});
    expectEnd(ProgramEnd::Kind::normal, [&] { input.readLine(""); });
    EXPECT_EQ(rowText(22, 1, 4), "MARK");
    EXPECT_EQ(rowText(23), "Z" + digits40.substr(1));
    EXPECT_EQ(rowText(24, 1, 6), "abcde ");
    EXPECT_EQ(screen.console().textRow, 23);
    EXPECT_EQ(screen.console().textColumn, 2);
}

TEST_F(LineInputTest, TheRedrawCoversOnlyTheLinesOwnCells) {
    // Columns 4 and 5 lie on either side of the line's greatest extent: "Xabc" reaches column 4
    // and no further.
    paintCell(5, 4);
    paintCell(5, 5);
    const auto painted = cellPixels(screen.page(), 5, 5);
    readScript({"abc", Home, Insert, "X", Delete, "\b"});  // "Xabc", "Xbc", "bc"
    EXPECT_EQ(input.lineEditor().lineText, "bc");
    EXPECT_EQ(rowText(5, 1, 4), "bc  ");                  // column 4 blanked when the line shrank
    EXPECT_EQ(cellPixels(screen.page(), 5, 5), painted);  // never covered by the line
}

TEST_F(LineInputTest, CtrlTSwitchesTheKeyLabelRow) {
    readScript({"ab\x14"});
    EXPECT_EQ(rowText(25), "1       2       3       4       5       ");
    EXPECT_TRUE(screen.console().keyRowOn);
    EXPECT_EQ(input.lineEditor().lineText, "ab");
    // The label row stays on between the reads, so this second Ctrl+T switches it off.
    readScript({"\x14"});
    EXPECT_EQ(rowText(25), std::string(40, ' '));
}

TEST_F(RedirectedLineInputTest, TheCursorInvertsTheCellWhileAKeyIsAwaited) {
    // The redirected input's end lets the test see the page as it was shown during the wait.
    paintCell(12, 1);
    const auto painted = cellPixels(screen.page(), 12, 1);
    std::vector<int> inverted;
    // XOR with 3 swaps colours 0 and 3, and 1 and 2.
    for (const int pixel : painted) inverted.push_back(pixel ^ 3);
    // The first 32 values are the cell's upper four pixel rows, left as painted; only the lower
    // four are inverted.
    std::vector<int> lowerHalf(painted.begin(), painted.begin() + 32);
    lowerHalf.insert(lowerHalf.end(), inverted.begin() + 32, inverted.end());

    // \x12 switches insert mode on, for which the cursor covers only the lower half of the cell.
    // The second round relies on the first having restored the pattern.
    for (const auto& [bytes, shown] : {std::pair{""s, inverted}, std::pair{"\x12"s, lowerHalf}}) {
        redirectInput(bytes);
        screen.locate(12, 1);
        expectError(62, [&] { input.readLine(""); });
        EXPECT_EQ(cellPixels(display.shownPage, 12, 1), shown);
        EXPECT_EQ(cellPixels(screen.page(), 12, 1), painted);  // no trace left
    }
}

TEST_F(LineInputTest, TheCursorLeavesNoTraceWhenTheKeysEndTheProgram) {
    paintCell(5, 3);
    const auto painted = cellPixels(screen.page(), 5, 3);
    // "ab" brings the cursor to column 3, onto the painted cell, and the keys run out while it
    // stands there.
    readScript({"ab", Insert});
    EXPECT_EQ(cellPixels(screen.page(), 5, 3), painted);
}

TEST_F(RedirectedLineInputTest, InATextModeTheTerminalCursorShowsTheMode) {
    screen.setScreenMode(0);
    for (const auto& [bytes, shape] : {std::pair{"ab"s, host::CursorShape::underline},
                                       std::pair{"ab\x12"s, host::CursorShape::lowerHalf}}) {
        redirectInput(bytes);
        screen.locate(2, 1);
        expectError(62, [&] { input.readLine(""); });
        // shownText keeps what was on display during the wait, while textScreen() is the state
        // after the read, in which the cursor is hidden again.
        EXPECT_EQ(display.shownText.cursor, shape);
        EXPECT_EQ(display.shownText.cursorRow, 2);
        EXPECT_EQ(display.shownText.cursorColumn, 3);
        EXPECT_EQ(screen.textScreen().cursor, host::CursorShape::hidden);
        // Row 2, column 1 in a text mode of 40 columns has the index (2 - 1) * 40 + 0 = 40.
        EXPECT_EQ(screen.textScreen().cells[40].character, 'a');
        EXPECT_EQ(screen.textScreen().cells[41].character, 'b');
    }
}

TEST_F(LineInputTest, TheCharacter255IsTypedInATextMode) {
    screen.setScreenMode(0);
    keyboard.type("\xff\r");
    // The same key only beeps in the graphics mode.
    EXPECT_EQ(input.readLine(""), "\xff");
    EXPECT_EQ(console.bells, 0);
}

TEST_F(LineInputTest, BreakMovesToTheEndOfTheLineAndEndsTheProgram) {
    const struct {
        const char* name;
        Script keys;
    } cases[] = {
        {"Ctrl+C", {"AB\x03"}},
        {"Ctrl+C from the start", {"AB", Home, "\x03"}},
        {"Break", {"AB", Left, Step::breakKey()}},
    };
    for (const auto& c : cases) {
        screen.locate(5, 1);
        script(c.keys);
        keyboard.type("z");  // still waiting: left for the end sequence to discard
        expectEnd(ProgramEnd::Kind::breakKey, [&] { input.readLine(""); });
        EXPECT_EQ(rowText(5, 1, 3), "AB ") << c.name;
        EXPECT_EQ(screen.console().textRow, 5) << c.name;
        // Column 3 follows "AB" even when Home or Left had moved the cursor back before the break.
        EXPECT_EQ(screen.console().textColumn, 3) << c.name;
        // Nothing a case leaves waiting may run ahead of the next case's script.
        keyboard.keys.clear();
    }
}

TEST_F(RedirectedLineInputTest, ARedirectedInputGivesTypedCharacters) {
    // The bytes act as editing keys: \b removes the "b", \x1b empties the line, \n changes
    // nothing, and \x0b goes to the start so that "X" overwrites the "a".
    const struct {
        std::string bytes;
        std::string result;
    } cases[] = {
        {"ab\bc\r", "ac"}, {"abc\x1bxy\r", "xy"}, {"a\nb\r", "ab"}, {"abc\x0bX\r", "Xbc"}, {"ab\rcd", "ab"},
    };
    keyboard.type("k");  // the keyboard is not read
    for (const auto& c : cases) {
        redirectInput(c.bytes);
        screen.locate(5, 1);
        EXPECT_EQ(input.readLine(""), c.result) << c.bytes;
    }
    EXPECT_EQ(console.inputPosition, 3u);  // "cd" is left for the next read
    EXPECT_EQ(keyboard.keys.size(), 1u);
}

TEST_F(RedirectedLineInputTest, AnExhaustedRedirectedInputMovesToTheEndAndFails) {
    // The second input leaves the cursor at the start of the line, yet it must end in column 4 as
    // in the first.
    for (const std::string bytes : {"abc", "abc\x0b"}) {
        redirectInput(bytes);
        screen.locate(5, 1);
        expectError(62, [&] { input.readLine(""); });
        EXPECT_EQ(rowText(5, 1, 4), "abc ");
        EXPECT_EQ(screen.console().textColumn, 4) << bytes;
    }
    // A \x03 among the bytes ends the program as a break before the end of the input can raise
    // error 62.
    redirectInput("AB\x03");
    screen.locate(5, 1);
    expectEnd(ProgramEnd::Kind::breakKey, [&] { input.readLine(""); });
}

using ReadKeysTest = ScreenFixture;

// Redirected from construction on, like RedirectedLineInputTest, but without a ready LineInput.
class RedirectedReadKeysTest : public ScreenFixture {
protected:
    RedirectedReadKeysTest() : ScreenFixture(true) {}
};

TEST_F(ReadKeysTest, AnExtendedKeyGivesTheCode0Alone) {
    LineInput input(screen);
    keyboard.press(PageDown);
    keyboard.type("x");
    // The s suffix keeps the NUL; as a plain literal the expected text would be empty. The next
    // read gives "x", so the scan code is not passed on as a second character.
    EXPECT_EQ(input.readKeys(1), "\0"s);
    EXPECT_EQ(input.readKeys(1), "x");
}

TEST_F(ReadKeysTest, KeysAndTheCharactersTheyGive) {
    LineInput input(screen);
    // Unlike readLine, readKeys hands Ctrl+Break and Ctrl+C over as characters and the program
    // goes on. A key with character 224 and a scan code counts as extended, just like one with
    // character 0.
    const struct {
        const char* name;
        pc::BiosKey key;
        std::string result;
    } cases[] = {
        {"Ctrl+Break", {0, 0}, "\0"s},     {"Ctrl+C", {3, 0}, "\x03"}, {"Esc", {27, 0}, "\x1b"},
        {"enhanced Up", {224, Up}, "\0"s}, {"F1", {0, F1}, "\0"s},
    };
    for (const auto& c : cases) {
        // Replaces the whole queue, so each case starts with its own key alone.
        keyboard.keys = {c.key};
        EXPECT_EQ(input.readKeys(1), c.result) << c.name;
    }
}

TEST_F(ReadKeysTest, CollectsTheCountWithoutShowingAnything) {
    LineInput input(screen);
    keyboard.keys = {{0, 1}, {253, 0}, {'a', 0}, {0, Down}, {'b', 0}, {'c', 0}};  // two are dropped
    // The first two keys give nothing and do not count towards the three; Down gives the NUL in
    // the middle.
    EXPECT_EQ(input.readKeys(3), "a\0b"s);
    EXPECT_EQ(input.readKeys(0), "");
    // Only "c" remains: the read of 0 keys took none.
    EXPECT_EQ(keyboard.keys.size(), 1u);
    // Every pixel of the page still has colour 0, so nothing was echoed.
    EXPECT_EQ(countColour(0), 320 * 200);
    EXPECT_EQ(console.bells, 0);
    EXPECT_EQ(screen.console().textColumn, 1);
    expectError(5, [&] { input.readKeys(-1); });
}

TEST_F(RedirectedReadKeysTest, ARedirectedInputGivesItsBytesAndEndsTheProgramAtItsEnd) {
    LineInput input(screen);
    console.input = "x\0"s;
    keyboard.type("k");
    EXPECT_EQ(input.readKeys(2), "x\0"s);
    // Here the end of the input ends the program normally, where readLine raises error 62.
    expectEnd(ProgramEnd::Kind::normal, [&] { input.readKeys(1); });
    EXPECT_EQ(keyboard.keys.size(), 1u);
}

}  // namespace
}  // namespace nubrix
