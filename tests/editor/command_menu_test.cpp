#include <gtest/gtest.h>

#include "system_fixture.h"

namespace nubrix {
namespace {

using CommandMenuTest = SystemFixture;

TEST_F(CommandMenuTest, TheMenuLinesAndTheInputMarker) {
    EXPECT_EQ(run("\x1B"), 0);
    const char* lines[] = {"[Q]uit", "[S]ave", "[L]oad", "[N]ew", "[R]eturn"};
    for (int r = 0; r < 5; ++r) {
        const std::string line = lines[r];
        EXPECT_EQ(row(r + 1, 1, 9), line + std::string(9 - line.size(), ' '));
    }
    EXPECT_EQ(row(6, 1, 13), std::string(13, ' '));
    EXPECT_EQ(cell(7, 1), '\x1A');
    EXPECT_EQ(count(3, 8, 48, 15, 55), 64);  // column 2 of row 7: a solid colour-3 cell
}

TEST_F(CommandMenuTest, OtherKeysShowTheMenuAgainAndChangeNothing) {
    run("\x1B");
    const host::PagePixels menu = page;
    keyboard.type("\x1B");
    keyboard.type("xZ\x1B\x03");
    keyboard.press(81);  // Page Down reaches the menu as the character 0
    keyboard.type("9");
    run();
    EXPECT_EQ(page, menu);
}

TEST_F(CommandMenuTest, ReturnKeepsThePictureAndNewClearsItButKeepsThePen) {
    run("\r M\x1Br");  // pen on, toggle, move, menu, return
    EXPECT_EQ(canvas(0, 0), 1);
    EXPECT_EQ(canvas(1, 0), 3);
    EXPECT_EQ(row(1, 1, 13), std::string(13, ' '));  // the side panel is cleared
    run("\rMM\x1BnM");
    EXPECT_EQ(canvas(0, 0), 1);  // drawn after the new picture: the pen is still on
    EXPECT_EQ(canvas(1, 0), 3);
    EXPECT_EQ(count(1, 112, 68, 207, 131), 1);
    EXPECT_EQ(row(18, 15, 17), "PEN");
}

TEST_F(CommandMenuTest, AnEmptyNameReturnsWithNothingWritten) {
    EXPECT_EQ(run(" \x1BS\rM"), 0);
    EXPECT_EQ(canvas(0, 0), 1);
    EXPECT_EQ(canvas(1, 0), 3);
    EXPECT_EQ(files.openHandles(), 0u);
    EXPECT_EQ(file("C:\\.BIN"), "<missing>");
}

TEST_F(CommandMenuTest, ThePromptLinesAndEscErasingTheName) {
    run("\x1BSAB\x1B");  // the keys run out while the prompt waits
    EXPECT_EQ(row(12, 1, 13), std::string(13, ' '));
    EXPECT_EQ(row(9, 1, 13), "File (first  ");
    EXPECT_EQ(row(10, 1, 13), "8 letters, no");
    EXPECT_EQ(row(11, 1, 13), "extension):  ");
    EXPECT_EQ(files.openHandles(), 0u);
}

TEST_F(CommandMenuTest, ALongNameWithFoldersLeavesTheFrameAndTheCanvasAlone) {
    files.addDirectory("C:\\GFX");
    files.addDirectory("C:\\GFX\\SPRITES");
    // A picture with pixels under the cells that the long name's echo covers.
    std::string keys;
    for (int i = 0; i < 20; ++i) keys += "P";
    keys += "\r" + std::string(95, 'M') + "\r";
    keys += "\x1BSGFX\\SPRITES\\HERO1\r";
    run(keys);
    EXPECT_EQ(count(2), 2 * 98 + 2 * 64);
    EXPECT_EQ(count(1, 112, 68, 207, 131), 95);
    EXPECT_EQ(canvas(95, 20), 3);  // the cursor, over the row's last lit pixel
    std::string expected(768, '\0');
    for (int k = 0; k < 12; ++k) expected[20 * 12 + k] = '\xFF';
    EXPECT_EQ(file("C:\\GFX\\SPRITES\\HERO1.BIN"), expected);
}

}  // namespace
}  // namespace nubrix
