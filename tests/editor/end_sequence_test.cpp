/*
 * Apart from one check of the message table, plays scripted keys through an in-memory host to pin
 * down how the program ends: exit code, report on the picture, wait for a key, files left behind.
 * A test sets up the keyboard, display, console or files first and then calls run(), which copies
 * the screen into the fixture, so the row and cell checks mean something only after it returns. A
 * bad name exits with its message number, 64, and a break with 130.
 */
#include <gtest/gtest.h>

#include <regex>

#include "editor/system_fixture.h"
#include "core/run_time_error.h"

namespace nubrix {
namespace {

constexpr std::string_view prompt = "Hit any key to return to system";

TEST(MessageTable, NumbersWithoutATextAreUnprintable) {
    EXPECT_EQ(messageText(64), "Bad file name");
    EXPECT_EQ(messageText(61), "Disk full");
    EXPECT_EQ(messageText(255), "Unprintable error");
    EXPECT_EQ(messageText(1), "Unprintable error");
    EXPECT_EQ(messageText(200), "Unprintable error");
}

using EndingTest = SystemFixture;

TEST_F(EndingTest, ABadNameIsReportedOverThePictureThenThePromptWaits) {
    keyboard.keysAfterPause = {{'x', 45}};
    EXPECT_EQ(run("\x1BSNINELETTR\r"), 64);
    // The name's line end left the cursor on row 13; the report begins with a line break.
    const std::string report = row(14) + row(15, 1, 13);
    // The message takes 13 characters, " in module " 11, the padded module name 9, "at address "
    // 11 and the address 9, 53 in all: 40 fill row 14 and 13 run on into row 15.
    EXPECT_EQ(report.size(), 53u);
    EXPECT_TRUE(std::regex_match(report, std::regex("Bad file name in module NUBRIX   at address "
                                                    "0002:[0-9A-F]{4}")))
        << report;
    EXPECT_EQ(row(16, 1, 13), std::string(13, ' '));  // the empty line, left of the frame
    EXPECT_EQ(row(17, 1, 31), prompt);
    EXPECT_EQ(keyboard.pauses, 1);
    EXPECT_TRUE(keyboard.keysAfterPause.empty());  // the key after the pause ended the wait
    // The typed name has nine letters; looking for its first eight shows that it was refused, not
    // cut to fit.
    EXPECT_EQ(file("C:\\NINELETT.BIN"), "<missing>");
    EXPECT_EQ(display.restores, 1);
}

TEST_F(EndingTest, KeysTypedBeforeThePauseDoNotEndTheWait) {
    keyboard.keysAfterPause = {{'y', 21}};
    // "abc" is still queued when the name fails. The pause has to drop it, so that 'y', which
    // arrives later, is what ends the wait.
    keyboard.type("\x1BSNINELETTR\rabc");
    EXPECT_EQ(run(), 64);
    EXPECT_TRUE(keyboard.keys.empty());
    EXPECT_TRUE(keyboard.keysAfterPause.empty());
}

TEST_F(EndingTest, WithoutADisplayTheFirstSwitchFailsOnTheTerminal) {
    display.windowAvailable = false;
    EXPECT_EQ(run(), 5);
    // regex_match has to cover the whole output, so any extra byte before, between or after the
    // two messages fails the test.
    EXPECT_TRUE(std::regex_match(
        console.output,
        std::regex("\r\nIllegal function call in module NUBRIX   at address 0001:[0-9A-F]{4}\r\n"
                   "\r\nHit any key to return to system\r\n")))
        << console.output;
    EXPECT_EQ(display.restores, 0);  // the screen was never taken
}

TEST_F(EndingTest, RedirectedOutputGetsTheReportAndNoPrompt) {
    console.outputTerminal = false;
    EXPECT_EQ(run("\x1BS.\r"), 64);
    EXPECT_NE(console.output.find("\r\nBad file name in module NUBRIX   at address 0002:"),
              std::string::npos);
    EXPECT_EQ(console.output.find(prompt), std::string::npos);
    EXPECT_EQ(keyboard.pauses, 0);
}

TEST_F(EndingTest, BreakAtTheNamePromptEndsWith130) {
    EXPECT_EQ(run("\x1BSAB\x03"), 130);
    EXPECT_EQ(row(12, 1, 10), "AB*Break* ");
    EXPECT_EQ(row(13, 1, 31), prompt);
    EXPECT_EQ(file("C:\\AB.BIN"), "<missing>");
}

TEST_F(EndingTest, CtrlBreakAtTheNamePromptEndsTheSameWay) {
    keyboard.type("\x1BSAB");
    keyboard.keys.push_back({0, 0});
    EXPECT_EQ(run(), 130);
    EXPECT_EQ(row(12, 1, 9), "AB*Break*");
}

TEST_F(EndingTest, BreakInTheEditLoopAndAtTheMenuDoesNothing) {
    keyboard.keys.push_back({0, 0});
    keyboard.type("\x03M\x1B\x03");
    keyboard.keys.push_back({0, 0});
    keyboard.type("R");
    EXPECT_EQ(run(), 0);
    // Colour 3 at column 1 is the cursor: the M after the first two breaks still moved it, and R
    // still closed the menu after the last two.
    EXPECT_EQ(canvas(1, 0), 3);
}

TEST_F(EndingTest, EachFailedClosingIsReportedAndThePromptComesOnce) {
    files.refusedCloses = 2;  // the save's own closing, then the end's closing of the listing
    EXPECT_EQ(run("\x1BSTWICE\r"), 75);
    int reports = 0;
    for (int r = 1; r <= 25; ++r) reports += row(r, 1, 22) == "Path/File access error";
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(keyboard.pauses, 1);
}

TEST_F(EndingTest, QuitShowsTheBannerOnTheTextScreen) {
    EXPECT_EQ(run("\x1Bq"), 0);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(text.columns, 80);
    // The banner has 21 characters; the 22nd must be blank.
    EXPECT_EQ(textRow(1).substr(0, 22), "NUBRIX picture editor ");
    EXPECT_EQ(textRow(2), std::string(80, ' '));
    EXPECT_EQ(keyboard.pauses, 0);
}

}  // namespace
}  // namespace nubrix
