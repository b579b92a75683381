#include "picture/picture_format.h"

#include <algorithm>

namespace nubrix {
namespace {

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
    std::string text;
    text.reserve((listingLineLength + listingLineEnd.size()) * pictureHeight);
    for (int row = 0; row < pictureHeight; ++row) {
        RowBytes bytes{};
        std::copy_n(bitmap.begin() + row * bytesPerRow, bytesPerRow, bytes.begin());
        text += listingLine(bytes);
        text += listingLineEnd;
    }
    return text;
}

bool bitmapPixel(const Bitmap& bitmap, int column, int row) {
    const std::uint8_t byte = bitmap[static_cast<std::size_t>(row * bytesPerRow + column / 8)];
    return (byte & (0x80 >> (column % 8))) != 0;
}

void setBitmapPixel(Bitmap& bitmap, int column, int row, bool lit) {
    std::uint8_t& byte = bitmap[static_cast<std::size_t>(row * bytesPerRow + column / 8)];
    const auto bit = static_cast<std::uint8_t>(0x80 >> (column % 8));
    byte = lit ? static_cast<std::uint8_t>(byte | bit) : static_cast<std::uint8_t>(byte & ~bit);
}

}  // namespace nubrix
