// A picture made with nubrix-convert from a PNG, loaded by the editor: its snapshot shows the
// same pixels.
#include <gtest/gtest.h>
#include <png.h>

#include <random>

#include "support/png_samples.h"
#include "support/programs.h"
#include "support/temporary_folder.h"
#include "support/png_reader.h"

namespace nubrix::convert {
namespace {

TEST(EditorLoad, TheSnapshotShowsThePngsPixels) {
    const TemporaryFolder folder;
    // An RGB picture: lit where the grey level is at least half.
    std::mt19937 random(51);
    std::vector<bool> lit;
    std::vector<std::uint16_t> samples;
    for (int i = 0; i < 96 * 64; ++i) {
        const bool on = random() % 3 == 0;
        lit.push_back(on);
        const std::uint16_t level = on ? 200 + random() % 56 : random() % 100;
        samples.insert(samples.end(), {level, level, level});
    }
    folder.write("art.png", testing::encodePng({96, 64, PNG_COLOR_TYPE_RGB, 8, samples, {}, {}, false}));
    const auto converted = testing::runConvert({"-o", "HERO.BIN", "art.png"}, folder.path);
    ASSERT_EQ(converted.exitCode, 0) << converted.errors;

    const std::string snapshot = (folder / "snapshot.png").string();
    const auto run = testing::runProgram({NUBRIX_BINARY}, folder.path, "\x1BLHERO\r",
                                         {{"SDL_VIDEODRIVER", "dummy"}, {"NUBRIX_SNAPSHOT", snapshot}});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const nubrix::testing::RgbImage page = nubrix::testing::readPng(snapshot);
    ASSERT_EQ(page.width, 320);
    ASSERT_EQ(page.height, 200);
    using Rgb = std::array<std::uint8_t, 3>;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 96; ++x) {
            // Canvas pixel (0, 0) holds the cursor, drawn in colour 3 while the editor waits.
            const Rgb expected = x == 0 && y == 0                            ? Rgb{255, 255, 255}
                                 : lit[static_cast<std::size_t>(y * 96 + x)] ? Rgb{85, 255, 255}
                                                                             : Rgb{0, 0, 0};
            ASSERT_EQ(page.at(112 + x, 68 + y), expected) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace nubrix::convert
