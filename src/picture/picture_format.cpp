/*
 * Writes bitmaps as assembler listing text and reads or changes their single pixels. listingLine
 * makes one row's line and listingText the whole file in one buffer; each has its own code for the
 * same line shape, so a change to one needs the same change in the other.
 */
#include "picture/picture_format.h"

#include <algorithm>
#include <array>

namespace nubrix {
namespace {

// Four characters of ".DB " and twelve items of four, less the last comma: 4 + 48 - 1.
constexpr std::size_t listingLineLength = 51;

}  // namespace

std::string listingLine(const RowBytes& rowBytes) {
    constexpr char digits[] = "0123456789ABCDEF";
    std::string line = ".DB ";
    for (const std::uint8_t byte : rowBytes) {
        line += '$';
        line += digits[byte >> 4];
        line += digits[byte & 15];
        line += ',';
    }
    line.resize(listingLineLength);  // no comma after the last item
    return line;
}

std::string listingText(const Bitmap& bitmap) {
    // Every line has the same shape: the fixed characters written once, then two digits an item
    // from a table of all 256 bytes.
    constexpr std::size_t lineSize = listingLineLength + listingLineEnd.size();
    // Built on the first call. Byte 0xA5 has its digits at 330 and 331.
    static const std::array<char, 512> hex = [] {
        constexpr char digits[] = "0123456789ABCDEF";
        std::array<char, 512> table{};
        for (std::size_t byte = 0; byte < 256; ++byte) {
            table[2 * byte] = digits[byte >> 4];
            table[2 * byte + 1] = digits[byte & 15];
        }
        return table;
    }();
    // The fill supplies the commas between items; the one after the twelfth item, at offset 51, is
    // overwritten by the line end.
    std::string text(lineSize * pictureHeight, ',');
    char* line = text.data();
    for (std::size_t row = 0; row < pictureHeight; ++row, line += lineSize) {
        std::copy_n(".DB ", 4, line);
        for (std::size_t k = 0; k < bytesPerRow; ++k) {
            const std::uint8_t byte = bitmap[row * bytesPerRow + k];
            char* item = line + 4 + 4 * k;
            item[0] = '$';
            item[1] = hex[2 * byte];
            item[2] = hex[2 * byte + 1];
        }
        std::copy(listingLineEnd.begin(), listingLineEnd.end(), line + listingLineLength);
    }
    return text;
}

bool bitmapPixel(const Bitmap& bitmap, int column, int row) {
    // Column 10 of row 2 is byte 25, mask 0x20. The caller keeps column and row in range.
    const std::uint8_t byte = bitmap[static_cast<std::size_t>(row * bytesPerRow + column / 8)];
    return (byte & (0x80 >> (column % 8))) != 0;
}

void setBitmapPixel(Bitmap& bitmap, int column, int row, bool lit) {
    std::uint8_t& byte = bitmap[static_cast<std::size_t>(row * bytesPerRow + column / 8)];
    const auto bit = static_cast<std::uint8_t>(0x80 >> (column % 8));
    byte = lit ? static_cast<std::uint8_t>(byte | bit) : static_cast<std::uint8_t>(byte & ~bit);
}

}  // namespace nubrix
