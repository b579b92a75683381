/*
 * Writes screens to PNG files and reads them back, comparing single pixels with the colours
 * expected. A graphics page goes in as one value from 0 to 3 per pixel, a text screen as character
 * cells drawn with the 8 by 8 font. Reading the file back checks the stored format and size along
 * with the picture.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "linux/png_snapshot.h"
#include "pc/font.h"
#include "support/png_reader.h"
#include "support/temporary_folder.h"

namespace nubrix::linux_host {
namespace {

using testing::readPng;
using testing::RgbImage;
using Colour = std::array<std::uint8_t, 3>;

// Each test gets a folder of its own.
class Snapshot : public ::testing::Test {
protected:
    TemporaryFolder folder;
    // Built from `folder`, which therefore has to be declared before it: members are initialised
    // in the order of their declaration.
    std::string path = (folder / "snapshot.png").string();
};

// The marked pixels lie at corners and edges, where a wrong row length or swapped axes would show.
// A pixel's index is y * 320 + x, so (5, 199) is 63685.
TEST_F(Snapshot, PageInThePaletteColours) {
    host::PagePixels page{};
    page[0] = 1;                // (0, 0)
    page[319] = 2;              // (319, 0)
    page[199 * 320 + 5] = 3;    // (5, 199)
    page[100 * 320 + 160] = 1;  // (160, 100)
    writePageSnapshot(path, page);

    const RgbImage picture = readPng(path);
    EXPECT_TRUE(picture.storedInColour);
    EXPECT_FALSE(picture.storedWithAlpha);
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 200);
    EXPECT_EQ(picture.at(0, 0), (Colour{85, 255, 255}));
    EXPECT_EQ(picture.at(319, 0), (Colour{255, 85, 255}));
    EXPECT_EQ(picture.at(5, 199), (Colour{255, 255, 255}));
    EXPECT_EQ(picture.at(160, 100), (Colour{85, 255, 255}));
    // Unset pixels have value 0, which is black; this one also shows that its neighbour did not
    // spread.
    EXPECT_EQ(picture.at(1, 0), (Colour{0, 0, 0}));
    EXPECT_EQ(picture.at(319, 199), (Colour{0, 0, 0}));
}

// Both widths go to the same path, so the second write has to replace the first file.
TEST_F(Snapshot, TextGridInTheFont) {
    for (const int columns : {80, 40}) {
        SCOPED_TRACE(columns);
        host::TextScreen text;
        text.columns = columns;
        text.cells.assign(static_cast<std::size_t>(columns * 25), host::TextCell{});
        text.cells[0].character = 219;                                      // row 1, column 1
        text.cells[static_cast<std::size_t>(columns + 2)].character = 'A';  // row 2, column 3
        text.cells.back().character = 219;                                  // row 25, last column
        writeTextSnapshot(path, text);

        const RgbImage picture = readPng(path);
        EXPECT_EQ(picture.width, columns * 8);
        EXPECT_EQ(picture.height, 200);
        const Colour grey{170, 170, 170};
        const Colour black{0, 0, 0};
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                EXPECT_EQ(picture.at(x, y), grey);
                // Counts back from the bottom right corner, so the block in the last cell must
                // fill the picture to its very edge.
                EXPECT_EQ(picture.at(columns * 8 - 1 - x, 199 - y), grey);
                EXPECT_EQ(picture.at(8 + x, y), black);  // a blank
                // Bit 7 of a font row is its leftmost pixel: x = 0 tests 0x80 and x = 7 tests
                // 0x01.
                const bool lit = (pc::glyphRows('A')[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
                EXPECT_EQ(picture.at(16 + x, 8 + y), lit ? grey : black) << x << "," << y;
            }
        }
    }
}

// The folder in the path does not exist, and the writers must report that instead of creating it
// or returning quietly.
TEST_F(Snapshot, AFileThatCannotBeWrittenThrows) {
    const std::string missing = (folder / "no-such-folder" / "x.png").string();
    EXPECT_THROW(writePageSnapshot(missing, host::PagePixels{}), std::runtime_error);
    host::TextScreen text;
    text.cells.assign(80 * 25, host::TextCell{});
    EXPECT_THROW(writeTextSnapshot(missing, text), std::runtime_error);
}

}  // namespace
}  // namespace nubrix::linux_host
