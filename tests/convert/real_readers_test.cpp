// Other programs read what nubrix-convert writes: Pillow the PNG, PBM, XBM and BMP files.
#include <gtest/gtest.h>

#include <sstream>

#include "support/programs.h"
#include "support/converter_helpers.h"
#include "support/temporary_folder.h"

namespace nubrix::convert {
namespace {

using testing::bytesOf;
using testing::randomPicture;

// Prints, for each file named on its command line, its size and then its pixels as grey levels.
constexpr const char* pillowDump = R"(
import sys
from PIL import Image
for name in sys.argv[1:]:
    image = Image.open(name)
    image.load()
    print(image.format, image.size[0], image.size[1])
    print(" ".join(str(level) for level in image.convert("L").getdata()))
)";

// One image as pillowDump prints it: three header words, then width times height grey levels. The
// levels run row by row from the top, so pixel x,y is at y * width + x.
struct Dumped {
    std::string format;
    int width = 0;
    int height = 0;
    std::vector<int> levels;
};

std::vector<Dumped> readWithPillow(const std::string& python, const TemporaryFolder& folder,
                                   const std::vector<std::string>& names) {
    // With -c, Python puts the words after the script into sys.argv from index 1, which is where
    // pillowDump looks for the names.
    std::vector<std::string> command{python, "-c", pillowDump};
    command.insert(command.end(), names.begin(), names.end());
    const auto run = testing::runProgram(command, folder.path);
    // EXPECT, as ASSERT can't be used in a function that returns a value. After a failed run the
    // reading goes on and leaves images of size 0, which the size checks of the callers catch.
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    std::istringstream output(run.output);
    std::vector<Dumped> images;
    // One entry for each name, in the order given, even when the output falls short: callers pair
    // the images with their expectations by index.
    for (std::size_t i = 0; i < names.size(); ++i) {
        Dumped image;
        output >> image.format >> image.width >> image.height;
        // The size must be known before the levels are read, as it tells where this image's
        // numbers end and the next format word begins.
        image.levels.resize(static_cast<std::size_t>(image.width * image.height));
        for (int& level : image.levels) output >> level;
        images.push_back(image);
    }
    return images;
}

TEST(RealReaders, PillowSeesThePixelsOfEachImageFormat) {
    const std::optional<std::string> python = testing::pythonWithPillow();
    if (!python) GTEST_SKIP() << "no Python with Pillow (Debian: python3-pil)";
    const TemporaryFolder folder;
    const Bitmap picture = randomPicture(31);
    folder.write("R.BIN", bytesOf(picture));
    for (const std::string format : {"png", "pbm", "xbm"}) {
        ASSERT_EQ(testing::runConvert({"--to", format, "R.BIN"}, folder.path).exitCode, 0);
        // The inverted twin needs a name of its own, or it would take the place of the plain file
        // that is read below.
        ASSERT_EQ(testing::runConvert({"--to", format, "--invert", "-o", "inverted." + format, "R.BIN"},
                                      folder.path)
                      .exitCode,
                  0);
    }
    ASSERT_EQ(testing::runConvert({"--scale", "3", "-o", "preview.png", "R.BIN"}, folder.path).exitCode, 0);

    const auto images = readWithPillow(
        *python, folder,
        {"R.png", "R.pbm", "R.xbm", "inverted.png", "inverted.pbm", "inverted.xbm", "preview.png"});
    // How each file shows a lit pixel: PNG white, PBM its ink (black), XBM a set bit (Pillow's
    // white); --invert swaps them.
    const std::vector<std::pair<std::string, int>> expected{
        {"PNG", 255}, {"PPM", 0}, {"XBM", 255}, {"PNG", 0}, {"PPM", 255}, {"XBM", 0}, {"PNG", 255}};
    for (std::size_t i = 0; i < images.size(); ++i) {
        const Dumped& image = images[i];
        // Image 6 is preview.png, 288 x 192. Dividing by the scale maps each 3 x 3 block back to
        // one pixel: 4,7 in the file is 1,2 in the picture.
        const int scale = i == 6 ? 3 : 1;
        // PPM is Pillow's format name for the whole family that PBM belongs to.
        EXPECT_EQ(image.format, expected[i].first) << i;
        // Fatal, since the loops below index levels by this size.
        ASSERT_EQ(image.width, 96 * scale) << i;
        ASSERT_EQ(image.height, 64 * scale) << i;
        const int litLevel = expected[i].second;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const bool lit = bitmapPixel(picture, x / scale, y / scale);
                // An unlit pixel must be the opposite extreme, 0 for 255 and 255 for 0, so a grey
                // in between fails too.
                ASSERT_EQ(image.levels[static_cast<std::size_t>(y * image.width + x)],
                          lit ? litLevel : 255 - litLevel)
                    << i << ": " << x << "," << y;
            }
        }
    }
}

TEST(RealReaders, WhatPillowWritesConvertsToTheSamePixels) {
    const std::optional<std::string> python = testing::pythonWithPillow();
    if (!python) GTEST_SKIP() << "no Python with Pillow (Debian: python3-pil)";
    const TemporaryFolder folder;
    const Bitmap picture = randomPicture(32);
    folder.write("R.BIN", bytesOf(picture));
    ASSERT_EQ(testing::runConvert({"--to", "png", "R.BIN"}, folder.path).exitCode, 0);
    // Pillow's own RGBA PNG, raw PBM (its ink, black, for the lit pixels) and XBM of the picture.
    const auto saved =
        testing::runProgram({*python, "-c",
                             "from PIL import Image\n"
                             "image = Image.open('R.png')\n"
                             "image.convert('RGBA').save('rgba.png')\n"
                             "image.save('pillow.xbm')\n"
                             "image.convert('L').point(lambda v: 255 - v).convert('1').save('pillow.pbm')\n"},
                            folder.path);
    // The script reads R.png, so the conversion above has to come first. Its levels are just 0 and
    // 255, so going to 1 bit loses nothing.
    ASSERT_EQ(saved.exitCode, 0) << saved.errors;
    for (const std::string name : {"rgba.png", "pillow.xbm", "pillow.pbm"}) {
        const auto run = testing::runConvert({"--to", "bin", "-o", "back", name}, folder.path);
        ASSERT_EQ(run.exitCode, 0) << name << ": " << run.errors;
        EXPECT_EQ(folder.read("back.BIN"), bytesOf(picture)) << name;
        // Without the removal, a back.BIN left by one input could pass for the result of the next.
        std::filesystem::remove(folder / "back.BIN");
        std::filesystem::remove(folder / "back.INC");
    }
}

TEST(RealReaders, PillowReadsOurBmpAndWeReadPillows) {
    const std::optional<std::string> python = testing::pythonWithPillow();
    if (!python) GTEST_SKIP() << "no Python with Pillow (Debian: python3-pil)";
    const TemporaryFolder folder;
    const Bitmap picture = randomPicture(33);
    folder.write("R.BIN", bytesOf(picture));
    ASSERT_EQ(testing::runConvert({"--to", "bmp", "R.BIN"}, folder.path).exitCode, 0);
    ASSERT_EQ(testing::runConvert({"--invert", "-o", "inverted.bmp", "R.BIN"}, folder.path).exitCode, 0);
    const auto images = readWithPillow(*python, folder, {"R.bmp", "inverted.bmp"});
    for (std::size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(images[i].format, "BMP");
        ASSERT_EQ(images[i].levels.size(), 96U * 64U);
        // In R.bmp a lit pixel must be 255; in inverted.bmp, where i is 1, the comparison turns
        // round and an unlit one must be.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x)
                ASSERT_EQ(images[i].levels[static_cast<std::size_t>(y * 96 + x)] == 255,
                          bitmapPixel(picture, x, y) == (i == 0))
                    << i << ": " << x << "," << y;
    }
    // Pillow's own 1-bit BMP of the picture, and of its left 90 columns: rows that need filler.
    const auto saved =
        testing::runProgram({*python, "-c",
                             "from PIL import Image\n"
                             "Image.open('R.bmp').convert('1').save('pillow.bmp')\n"
                             "Image.open('R.bmp').convert('1').crop((0, 0, 90, 64)).save('narrow.bmp')\n"},
                            folder.path);
    // 90 pixels take 11 whole bytes and 2 bits, so 6 bits of the twelfth byte are filler that
    // mustn't be read as picture. A row of 96 fills its 12 bytes exactly.
    ASSERT_EQ(saved.exitCode, 0) << saved.errors;
    ASSERT_EQ(testing::runConvert({"--verify", "R.BIN", "pillow.bmp"}, folder.path).exitCode, 0);
    const auto narrow =
        testing::runConvert({"--to", "bin", "--background", "dark", "narrow.bmp"}, folder.path);
    ASSERT_EQ(narrow.exitCode, 0) << narrow.errors;
    Bitmap expected = picture;
    // The narrow picture stays at the left edge, and the dark background fills columns 90 to 95.
    for (int y = 0; y < 64; ++y)
        for (int x = 90; x < 96; ++x) setBitmapPixel(expected, x, y, false);
    EXPECT_EQ(folder.read("narrow.BIN"), bytesOf(expected));
}

}  // namespace
}  // namespace nubrix::convert
