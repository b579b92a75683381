/*
 * Turns a BMP of one bit a pixel into an image of grey levels, and the editor's bitmap into such a
 * file. Reading checks the header, the image size, the palette and the length of the pixels in
 * that order and throws ConvertError at the first that does not fit; the later reads rely on the
 * earlier checks. Numbers go through the little-endian helpers, so the host's byte order does not
 * matter.
 */
#include "images/bmp_format.h"

#include <array>
#include <cstdint>

#include "images/convert_error.h"

namespace nubrix::convert {
namespace {

constexpr std::size_t fileHeaderSize = 14;
constexpr std::size_t infoHeaderSize = 40;
constexpr std::size_t coreHeaderSize = 12;

// The caller makes sure that at + size lies within bytes. Starting from the last byte leaves the
// first one lowest: 3E 00 00 00 gives 62.
std::uint32_t little(std::string_view bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

void putLittle(std::string& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

GreyImage readBmp(std::string_view bytes, bool invert) {
    if (bytes.size() < fileHeaderSize + coreHeaderSize || bytes.substr(0, 2) != "BM")
        throw ConvertError("not a BMP file: it does not begin with BM and a header");
    const std::uint32_t pixelOffset = little(bytes, 10, 4);
    const std::uint32_t headerSize = little(bytes, 14, 4);
    const bool core = headerSize == coreHeaderSize;
    // The fields read below reach byte 50 of the file, which a header of at least 40 bytes covers
    // (14 + 40 = 54); the upper limit keeps the sums with headerSize small.
    if (!core && (headerSize < infoHeaderSize || headerSize > 256))
        throw ConvertError("a BMP header of " + std::to_string(headerSize) + " bytes, which is not read");
    if (bytes.size() < fileHeaderSize + headerSize) throw ConvertError("the BMP file ends inside its header");
    long long width = 0;
    long long height = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t colours = 0;
    if (core) {
        width = little(bytes, 18, 2);
        height = little(bytes, 20, 2);
        bitCount = little(bytes, 24, 2);
    } else {
        // The signed cast lets a negative height through, the mark of rows stored from the top
        // down. In a long long even -2147483648 can be negated.
        width = static_cast<std::int32_t>(little(bytes, 18, 4));
        height = static_cast<std::int32_t>(little(bytes, 22, 4));
        bitCount = little(bytes, 28, 2);
        compression = little(bytes, 30, 4);
        colours = little(bytes, 46, 4);
    }
    if (bitCount != 1)
        throw ConvertError("a BMP of " + std::to_string(bitCount) +
                           " bits a pixel; only BMP files of 1 bit a pixel are read");
    if (compression != 0) throw ConvertError("a compressed BMP, which is not read");
    const bool topDown = height < 0;
    if (topDown) height = -height;
    checkImageSize(width, height);

    // The palette follows the header: 3 bytes an entry (blue, green, red) after the OS/2 header, 4
    // after the others.
    const std::size_t entrySize = core ? 3 : 4;
    const std::size_t paletteAt = fileHeaderSize + headerSize;
    // A count of 0 means the full palette, and of a longer one a single bit can pick only the
    // first 2 entries.
    const std::size_t entries = colours == 0 || colours > 2 ? 2 : colours;
    if (bytes.size() < paletteAt + entries * entrySize)
        throw ConvertError("the BMP file ends inside its palette");
    std::array<std::uint8_t, 2> levels{0, 255};
    for (std::size_t i = 0; i < entries; ++i) {
        const auto channel = [&](std::size_t k) {
            return static_cast<std::uint8_t>(bytes[paletteAt + i * entrySize + k]);
        };
        // Blue, green and red with the weights of the PNG reader's grey, in 1/32768.
        const unsigned grey =
            (2366U * channel(0) + 23434U * channel(1) + 6968U * channel(2) + 16384U) / 32768U;
        // The weights add up to 32768 and the 16384 rounds to nearest, so white gives exactly 255.
        // With invert, the XOR turns a level g into 255 - g.
        levels[i] = static_cast<std::uint8_t>(grey ^ (invert ? 255U : 0U));
    }
    if (entries == 1) levels[1] = levels[0];

    // Rows are padded to whole 4-byte words: 96 pixels take 127 / 32 * 4 = 12 bytes, 97 take 128 /
    // 32 * 4 = 16.
    const auto rowBytes = static_cast<std::size_t>((width + 31) / 32 * 4);
    const std::size_t needed = rowBytes * static_cast<std::size_t>(height);
    // The offset is compared first, since the unsigned subtraction would wrap round for one past
    // the end.
    if (pixelOffset > bytes.size() || bytes.size() - pixelOffset < needed)
        throw ConvertError("the BMP pixels end after " +
                           std::to_string(pixelOffset > bytes.size() ? 0 : bytes.size() - pixelOffset) +
                           " of their " + std::to_string(needed) + " bytes");
    GreyImage image(static_cast<int>(width), static_cast<int>(height));
    for (int y = 0; y < image.height; ++y) {
        // A bottom-up file stores the image's last row first: with 64 rows, y = 0 is stored row
        // 63.
        const std::size_t row = static_cast<std::size_t>(topDown ? y : image.height - 1 - y);
        const std::string_view pixels = bytes.substr(pixelOffset + row * rowBytes, rowBytes);
        for (int x = 0; x < image.width; ++x) {
            const auto byte = static_cast<std::uint8_t>(pixels[static_cast<std::size_t>(x / 8)]);
            // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 7 - 2 =
            // 5.
            image.levels[image.at(x, y)] = levels[(byte >> (7 - x % 8)) & 1];
        }
    }
    return image;
}

std::string writeBmp(const Bitmap& bitmap, bool invert) {
    // The pixels begin at 14 + 40 + 8 = 62, the 8 being two palette entries of 4 bytes.
    const std::uint32_t pixelOffset = fileHeaderSize + infoHeaderSize + 8;
    std::string bmp = "BM";
    putLittle(bmp, pixelOffset + bitmapSize, 4);
    putLittle(bmp, 0, 4);
    putLittle(bmp, pixelOffset, 4);
    putLittle(bmp, infoHeaderSize, 4);
    putLittle(bmp, pictureWidth, 4);
    putLittle(bmp, pictureHeight, 4);  // bottom-up
    putLittle(bmp, 1, 2);              // planes
    putLittle(bmp, 1, 2);              // bits a pixel
    putLittle(bmp, 0, 4);              // no compression
    putLittle(bmp, bitmapSize, 4);
    putLittle(bmp, 2835, 4);  // 72 dots an inch, in dots a metre
    putLittle(bmp, 2835, 4);
    putLittle(bmp, 2, 4);  // colours in the palette
    putLittle(bmp, 2, 4);
    const std::uint32_t black = 0;
    const std::uint32_t white = 0xFFFFFF;
    // The first entry colours the 0 bits, the second the 1 bits; the pixel bytes are the same with
    // and without invert.
    putLittle(bmp, invert ? white : black, 4);
    putLittle(bmp, invert ? black : white, 4);
    // A row of 96 pixels is 12 bytes, already a whole number of 4-byte words.
    for (int y = pictureHeight - 1; y >= 0; --y)
        bmp.append(reinterpret_cast<const char*>(bitmap.data()) + y * bytesPerRow, bytesPerRow);
    return bmp;
}

}  // namespace nubrix::convert
