// --preview PANEL: the PNG of a panel, read with Pillow, shows the picture at its place in the
// panel's colours.
#include <gtest/gtest.h>

#include <sstream>

#include "support/converter_helpers.h"
#include "support/programs.h"
#include "support/temporary_folder.h"

namespace nubrix::convert {
namespace {

using testing::bytesOf;
using testing::randomPicture;
using testing::runConvert;

// Each panel pixel's colour, read at the middle of its 4 x 4 square: a line a row of
// "RRGGBB" words, the frame of 2 panel pixels round it included.
std::vector<std::vector<std::string>> panelPixels(const std::string& python, const TemporaryFolder& folder,
                                                  const std::string& file, int width, int height) {
    const auto run = testing::runProgram(
        {python, "-c",
         "import sys\nfrom PIL import Image\n"
         "image = Image.open(sys.argv[1]).convert('RGB')\n"
         "print(image.size[0], image.size[1])\n"
         "for y in range(image.size[1] // 4):\n"
         "    print(' '.join('%02X%02X%02X' % image.getpixel((4 * x + 2, 4 * y + 2)) for x in "
         "range(image.size[0] // 4)))\n",
         file},
        folder.path);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    std::istringstream lines(run.output);
    int pngWidth = 0;
    int pngHeight = 0;
    lines >> pngWidth >> pngHeight;
    EXPECT_EQ(pngWidth, 4 * (width + 4));
    EXPECT_EQ(pngHeight, 4 * (height + 4));
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        rows.emplace_back();
        for (std::string word; words >> word;) rows.back().push_back(word);
    }
    return rows;
}

TEST(Preview, TheYellowAndBluePanelShowsThePictureAtColumn16) {
    const std::optional<std::string> python = testing::pythonWithPillow();
    if (!python) GTEST_SKIP() << "no Python with Pillow (Debian: python3-pil)";
    const TemporaryFolder folder;
    const Bitmap picture = randomPicture(61);
    folder.write("ship.BIN", bytesOf(picture));
    const auto run = runConvert({"--preview", "ssd1306-128x64-yellow-blue", "ship.BIN"}, folder.path);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(
        run.errors,
        "nubrix-convert: ship.BIN: note: on ssd1306-128x64-yellow-blue (128 x 64) the picture's top left "
        "pixel is at column 16, row 0\n");
    const auto pixels = panelPixels(*python, folder, "ship.ssd1306-128x64-yellow-blue.png", 128, 64);
    ASSERT_EQ(pixels.size(), 68U);
    int differ = 0;
    for (int row = -2; row < 66; ++row) {
        for (int column = -2; column < 130; ++column) {
            std::string expected = "282830";  // the glass round the panel
            if (row >= 0 && row < 64 && column >= 0 && column < 128) {
                const int x = column - 16;
                const bool lit = x >= 0 && x < 96 && bitmapPixel(picture, x, row);
                expected = !lit ? "000000" : row < 16 ? "FFD800" : "40C0FF";
            }
            const auto& line = pixels[static_cast<std::size_t>(row + 2)];
            const std::size_t at = static_cast<std::size_t>(column + 2);
            if (at >= line.size() || line[at] != expected) {
                if (differ++ < 5) ADD_FAILURE() << "panel pixel " << column << "," << row << ": " << expected;
            }
        }
    }
    EXPECT_EQ(differ, 0);
}

// A panel smaller than the picture shows its middle; a larger one holds it in the middle.
TEST(Preview, ThePlaceOnTheSmallerAndTheLargerPanels) {
    const std::optional<std::string> python = testing::pythonWithPillow();
    if (!python) GTEST_SKIP() << "no Python with Pillow (Debian: python3-pil)";
    const TemporaryFolder folder;
    // The picture's pixels 6,8 and 89,55 alone: the corners the Nokia shows.
    Bitmap picture{};
    picture[12 * 8 + 0] = 0x02;
    picture[12 * 55 + 11] = 0x40;
    folder.write("dot.BIN", bytesOf(picture));
    ASSERT_EQ(runConvert({"--preview", "nokia5110", "dot.BIN"}, folder.path).exitCode, 0);
    auto pixels = panelPixels(*python, folder, "dot.nokia5110.png", 84, 48);
    ASSERT_EQ(pixels.size(), 52U);
    EXPECT_EQ(pixels[2][2], "202820");    // panel 0,0 is the picture's 6,8, lit
    EXPECT_EQ(pixels[49][85], "202820");  // panel 83,47 is its 89,55
    EXPECT_EQ(pixels[2][3], "9AB08C");
    const auto run = runConvert({"--preview", "epaper-2.13", "-o", "paper.png", "dot.BIN"}, folder.path);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    pixels = panelPixels(*python, folder, "paper.png", 250, 122);
    ASSERT_EQ(pixels.size(), 126U);
    EXPECT_EQ(pixels[2 + 29 + 8][2 + 77 + 6], "181818");
    EXPECT_EQ(pixels[2 + 29 + 55][2 + 77 + 89], "181818");
    EXPECT_EQ(pixels[2 + 29][2 + 77], "EEEEE6");
    // And the names --preview takes.
    const auto wrong = runConvert({"--preview", "lcd", "dot.BIN"}, folder.path);
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_NE(wrong.errors.find("--preview takes one of ssd1306-128x64, ssd1306-128x64-blue, "
                                "ssd1306-128x64-yellow-blue, ssd1306-128x32, sh1106-128x64, nokia5110, "
                                "epaper-2.13, not 'lcd'"),
              std::string::npos)
        << wrong.errors;
}

}  // namespace
}  // namespace nubrix::convert
