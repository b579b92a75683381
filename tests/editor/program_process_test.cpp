// The built program run as a user's script runs it: key bytes on standard input.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temporary_folder.h"
#include "pc/font.h"
#include "support/png_reader.h"
#include "support/process_runner.h"

namespace nubrix {
namespace {

using testing::readPng;
using testing::RgbImage;
using testing::runNubrix;
using Rgb = std::array<std::uint8_t, 3>;

// Colours of the snapshot: a lit canvas pixel and the frame's outer ring are cyan, the inner ring
// is magenta, and the cursor and the menu text are white.
constexpr Rgb black{0, 0, 0}, cyan{85, 255, 255}, magenta{255, 85, 255}, white{255, 255, 255};

// Each test gets its own fixture object and so its own folder, but the runs inside one test share
// it: a picture saved by one run can be loaded by the next, and the snapshot path stays the same.
class ProgramProcessTest : public ::testing::Test {
protected:
    static testing::RunOptions onTerminal() {
        testing::RunOptions options;
        options.outputOnTerminal = true;
        return options;
    }
    testing::ProcessResult run(const std::string& keys, testing::RunOptions options = {}) {
        // The options come by value, so setting the path here leaves the caller's copy alone; it
        // replaces a snapshot path the caller had set.
        options.environment["NUBRIX_SNAPSHOT"] = (folder / "snapshot.png").string();
        return runNubrix(folder.path, keys, options);
    }
    RgbImage snapshot() const { return readPng((folder / "snapshot.png").string()); }

    // The cell at 1-based row and column of a snapshot holds the glyph of `code` in `ink`.
    static bool cellShows(const RgbImage& image, int row, int column, std::uint8_t code, Rgb ink) {
        const auto glyph = pc::glyphRows(code);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                // Bit 7 is the leftmost dot: x = 0 tests 0x80, x = 7 tests 0x01.
                const bool lit = glyph[y] & (0x80 >> x);
                // Unlit dots must be black, so a stray pixel fails the cell just as a missing one
                // does. Row 7, column 2 starts at pixel (8, 48).
                if (image.at((column - 1) * 8 + x, (row - 1) * 8 + y) != (lit ? ink : black)) return false;
            }
        }
        return true;
    }

    TemporaryFolder folder;
};

TEST_F(ProgramProcessTest, ScriptedKeysLightAPixelAndTheSnapshotShowsIt) {
    // The last M moves the cursor off the pixel just toggled, which it would otherwise cover.
    const auto result = run("MMM M");
    EXPECT_EQ(result.exitCode, 0);
    const RgbImage image = snapshot();
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 200);
    // The canvas covers x 112 to 207 and y 68 to 131; the inner ring lies one pixel outside it and
    // the outer ring two, so opposite corners of each are tested.
    EXPECT_EQ(image.at(110, 66), cyan);
    EXPECT_EQ(image.at(209, 133), cyan);
    EXPECT_EQ(image.at(111, 67), magenta);
    EXPECT_EQ(image.at(208, 132), magenta);
    EXPECT_EQ(image.at(115, 68), cyan);   // canvas (3, 0), lit
    EXPECT_EQ(image.at(116, 68), white);  // canvas (4, 0), the cursor
    int lit = 0;
    for (int y = 68; y <= 131; ++y) {
        for (int x = 112; x <= 207; ++x) lit += image.at(x, y) != black;
    }
    // The lit pixel and the cursor, with nothing else on the canvas.
    EXPECT_EQ(lit, 2);
    // Standard output is not a terminal: the status line went there as bytes.
    EXPECT_NE(result.output.find("( 4/ 0)"), std::string::npos);
}

TEST_F(ProgramProcessTest, EachEndingHasItsExitCode) {
    // In these strings a hex escape takes in every hex digit after it, so a menu letter from A to
    // F straight after \x1B would become part of the escape.
    const struct {
        const char* keys;
        int exitCode;
        const char* output;
    } endings[] = {
        {"", 0, "   ( 0/ 0)"},
        {"\x1BQ", 0, "NUBRIX picture editor\r\n"},
        {"\x1Bq", 0, "NUBRIX picture editor\r\n"},
        {"\x1BSNINELETTR\r", 64, "\r\nBad file name in module NUBRIX   at address 0002:"},
        {"\x1BLNONE\r", 53, "\r\nFile not found in module NUBRIX   at address 0002:"},
        {"\x1BSAB\x03", 130, "*Break*"},
    };
    for (const auto& ending : endings) {
        const auto result = run(ending.keys);
        EXPECT_EQ(result.exitCode, ending.exitCode) << ending.keys;
        EXPECT_NE(result.output.find(ending.output), std::string::npos) << ending.keys;
        EXPECT_EQ(result.output.find("Hit any key"), std::string::npos);  // redirected: no prompt
    }
    // NINELETT is the nine-letter name cut to eight: the refused name must not be saved in
    // shortened form, nor may the failed load or the break at the prompt leave a file.
    EXPECT_FALSE(std::filesystem::exists(folder / "NINELETT.BIN"));
    EXPECT_FALSE(std::filesystem::exists(folder / "NONE.BIN"));
    EXPECT_FALSE(std::filesystem::exists(folder / "AB.BIN"));
}

TEST_F(ProgramProcessTest, DrawSaveLoadAndMergeWithFilesOnDisk) {
    // Twelve bytes hold a row, leftmost pixel in the top bit, so column 8 is the top bit of byte
    // 1.
    EXPECT_EQ(run(" MMMMMMMM \x1Bspic\r").exitCode, 0);  // canvas (0, 0) and (8, 0)
    std::string expected(768, '\0');
    expected[0] = '\x80';
    expected[1] = '\x80';
    EXPECT_EQ(folder.read("PIC.BIN"), expected);
    const std::string firstLine = ".DB $80,$80,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00\r\n";
    EXPECT_EQ(folder.read("PIC.INC")->substr(0, firstLine.size()), firstLine);
    // A line is 4 characters of ".DB ", 12 values of 3, 11 commas and the line end of 2: 53 bytes
    // for each of the 64 rows.
    EXPECT_EQ(folder.read("PIC.INC")->size(), 64u * 53u);

    // A load onto a picture merges the two; save, new, load gives it back.
    EXPECT_EQ(run("PM \x1BLpic\r\x1BSboth\r\x1BN\x1BLboth\r\x1BSagain\r").exitCode, 0);
    // Row 1 starts at byte 12, and column 1 is the second bit from the top, 0x40.
    expected[12] = '\x40';  // canvas (1, 1)
    EXPECT_EQ(folder.read("BOTH.BIN"), expected);
    EXPECT_EQ(folder.read("AGAIN.BIN"), expected);
}

TEST_F(ProgramProcessTest, ALongNameIntoFoldersLeavesTheFrameAndTheCanvasIntact) {
    std::filesystem::create_directories(folder / "GFX" / "SPRITES");
    // Light canvas row 20, which lies under the echo of the name's last characters.
    std::string keys = std::string(20, 'P') + "\r" + std::string(95, 'M') + "\r";
    keys += "\x1BSGFX\\SPRITES\\HERO1\r";
    EXPECT_EQ(run(keys, onTerminal()).exitCode, 0);
    std::string expected(768, '\0');
    for (int k = 0; k < 12; ++k) expected[20 * 12 + k] = '\xFF';
    EXPECT_EQ(folder.read("GFX/SPRITES/HERO1.BIN"), expected);
    EXPECT_EQ(folder.read("GFX/SPRITES/HERO1.INC")->size(), 64u * 53u);
    const RgbImage image = snapshot();
    ASSERT_EQ(image.width, 320);
    // These are the pixel rows of cell row 12. The 17-character name is longer than the 13 columns
    // left of the frame, whose rings are the last two pixels of column 14. Canvas row 20 is y = 68
    // + 20 = 88, hence cyan there and black below.
    for (int y = 88; y <= 95; ++y) {
        EXPECT_EQ(image.at(110, y), cyan) << y;
        EXPECT_EQ(image.at(111, y), magenta) << y;
        EXPECT_EQ(image.at(112, y), y == 88 ? cyan : black) << y;
    }
}

TEST_F(ProgramProcessTest, OnATerminalTheMenuIsDrawnOnThePage) {
    EXPECT_EQ(run("\x1B", onTerminal()).exitCode, 0);
    const RgbImage image = snapshot();
    ASSERT_EQ(image.width, 320);
    const char* lines[] = {"[Q]uit", "[S]ave", "[L]oad", "[N]ew", "[R]eturn"};
    for (int row = 1; row <= 5; ++row) {
        const std::string line = lines[row - 1];
        for (int column = 1; column <= static_cast<int>(line.size()); ++column)
            EXPECT_TRUE(cellShows(image, row, column, static_cast<std::uint8_t>(line[column - 1]), white))
                << row << "," << column;
    }
    EXPECT_TRUE(cellShows(image, 7, 1, 26, white));
    // Code 219 is the solid block, so all 64 dots of the cell must be white.
    EXPECT_TRUE(cellShows(image, 7, 2, 219, white));
}

TEST_F(ProgramProcessTest, AfterQuitTheTextScreenHoldsTheBanner) {
    const auto result = run("\x1BQ", onTerminal());
    EXPECT_EQ(result.exitCode, 0);
    const RgbImage image = snapshot();
    // The width tells the two screens apart: 80 text columns of 8 pixels here, against 320 for the
    // drawing page. Cells are 8 by 8 on both, so cellShows serves either.
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 200);
    const std::string banner = "NUBRIX picture editor";
    const Rgb grey{170, 170, 170};
    for (int column = 1; column <= static_cast<int>(banner.size()); ++column)
        EXPECT_TRUE(cellShows(image, 1, column, static_cast<std::uint8_t>(banner[column - 1]), grey));
    EXPECT_TRUE(cellShows(image, 2, 1, ' ', grey));
    // One word is enough: the check does not depend on what the terminal output puts between the
    // words.
    EXPECT_NE(result.output.find("editor"), std::string::npos);  // drawn on the terminal
}

}  // namespace
}  // namespace nubrix
