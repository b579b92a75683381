/*
 * Turns a screen held in memory into a PNG file. Both snapshot functions fill an RgbImage pixel by
 * pixel and hand it to writePng, where libpng's simplified API does the encoding. A graphics page
 * takes one palette lookup a pixel, while a text screen is drawn cell by cell from the font in two
 * colours. Nothing is kept between calls.
 */
#include "linux/png_snapshot.h"

#include <png.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "pc/font.h"
#include "pc/palette.h"

namespace nubrix::linux_host {
namespace {

struct RgbImage {
    int width;
    int height;
    std::vector<std::uint8_t> bytes;  // three a pixel, row by row

    RgbImage(int w, int h) : width(w), height(h), bytes(static_cast<std::size_t>(w * h * 3)) {}
    void set(int x, int y, pc::Rgb colour) {
        // In an image 320 wide, pixel (2, 1) starts at byte (1 * 320 + 2) * 3 = 966. Callers must
        // keep x and y inside the image.
        const auto at = static_cast<std::size_t>((y * width + x) * 3);
        bytes[at] = colour.red;
        bytes[at + 1] = colour.green;
        bytes[at + 2] = colour.blue;
    }
};

void writePng(const std::string& path, const RgbImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    // The row stride is width * 3 because the rows follow each other without padding.
    const bool written =
        png_image_write_to_file(&png, path.c_str(), 0, image.bytes.data(), image.width * 3, nullptr) != 0;
    // The message is copied and the image freed before the throw, so success and failure both
    // release what libpng holds.
    const std::string reason = png.message;
    png_image_free(&png);
    if (!written) throw std::runtime_error("cannot write " + path + ": " + reason);
}

}  // namespace

void writePageSnapshot(const std::string& path, const host::PagePixels& page) {
    RgbImage image(host::pageWidth, host::pageHeight);
    for (int y = 0; y < host::pageHeight; ++y) {
        for (int x = 0; x < host::pageWidth; ++x)
            image.set(x, y, pc::paletteColour(page[static_cast<std::size_t>(y * host::pageWidth + x)]));
    }
    writePng(path, image);
}

void writeTextSnapshot(const std::string& path, const host::TextScreen& text) {
    RgbImage image(text.columns * 8, text.rows * 8);
    for (int row = 0; row < text.rows; ++row) {
        for (int column = 0; column < text.columns; ++column) {
            const host::TextCell& cell = text.cells.at(static_cast<std::size_t>(row * text.columns + column));
            const auto glyph = pc::glyphRows(cell.character);
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    // The top bit is the leftmost pixel: a glyph row of 0x81 lights x = 0 and x =
                    // 7.
                    const bool lit = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
                    image.set(column * 8 + x, row * 8 + y, lit ? pc::textForeground : pc::textBackground);
                }
            }
        }
    }
    writePng(path, image);
}

}  // namespace nubrix::linux_host
