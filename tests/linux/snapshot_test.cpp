#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "linux/png_snapshot.h"
#include "pc/font.h"

namespace nubrix::linux_host {
namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    std::array<int, 3> at(int x, int y) const {
        const auto i = static_cast<std::size_t>((y * width + x) * 3);
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

Picture readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        throw std::runtime_error(image.message);
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_COLOR, PNG_FORMAT_FLAG_COLOR);
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u);
    image.format = PNG_FORMAT_RGB;
    Picture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0)
        throw std::runtime_error(image.message);
    return picture;
}

class Snapshot : public ::testing::Test {
protected:
    Snapshot() {
        std::random_device random;
        path = (std::filesystem::temp_directory_path() /
                ("nubrix-snapshot-" + std::to_string(random()) + ".png"))
                   .string();
    }
    ~Snapshot() override { std::filesystem::remove(path); }

    std::string path;
};

TEST_F(Snapshot, PageInThePaletteColours) {
    host::PagePixels page{};
    page[0] = 1;                     // (0, 0)
    page[319] = 2;                   // (319, 0)
    page[199 * 320 + 5] = 3;         // (5, 199)
    page[100 * 320 + 160] = 1;       // (160, 100)
    writePageSnapshot(path, page);

    const Picture picture = readPng(path);
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 200);
    EXPECT_EQ(picture.at(0, 0), (std::array{85, 255, 255}));
    EXPECT_EQ(picture.at(319, 0), (std::array{255, 85, 255}));
    EXPECT_EQ(picture.at(5, 199), (std::array{255, 255, 255}));
    EXPECT_EQ(picture.at(160, 100), (std::array{85, 255, 255}));
    EXPECT_EQ(picture.at(1, 0), (std::array{0, 0, 0}));
    EXPECT_EQ(picture.at(319, 199), (std::array{0, 0, 0}));
}

TEST_F(Snapshot, TextGridInTheFont) {
    for (const int columns : {80, 40}) {
        SCOPED_TRACE(columns);
        host::TextScreen text;
        text.columns = columns;
        text.cells.assign(static_cast<std::size_t>(columns * 25), host::TextCell{});
        text.cells[0].character = 219;                                    // row 1, column 1
        text.cells[static_cast<std::size_t>(columns + 2)].character = 'A';  // row 2, column 3
        text.cells.back().character = 219;                                // row 25, last column
        writeTextSnapshot(path, text);

        const Picture picture = readPng(path);
        EXPECT_EQ(picture.width, columns * 8);
        EXPECT_EQ(picture.height, 200);
        const std::array grey{170, 170, 170};
        const std::array black{0, 0, 0};
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                EXPECT_EQ(picture.at(x, y), grey);
                EXPECT_EQ(picture.at(columns * 8 - 1 - x, 199 - y), grey);
                EXPECT_EQ(picture.at(8 + x, y), black);  // a blank
                const bool lit = (pc::glyphRows('A')[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
                EXPECT_EQ(picture.at(16 + x, 8 + y), lit ? grey : black) << x << "," << y;
            }
        }
    }
}

TEST_F(Snapshot, AFileThatCannotBeWrittenThrows) {
    const std::string missing =
        (std::filesystem::path(path).parent_path() / "no-such-folder-nubrix" / "x.png").string();
    EXPECT_THROW(writePageSnapshot(missing, host::PagePixels{}), std::runtime_error);
    host::TextScreen text;
    text.cells.assign(80 * 25, host::TextCell{});
    EXPECT_THROW(writeTextSnapshot(missing, text), std::runtime_error);
}

}  // namespace
}  // namespace nubrix::linux_host
