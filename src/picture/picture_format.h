#pragma once
// The two picture files of one base name, byte for byte: the raw bitmap (.BIN) and the assembler
// listing (.INC). The editor's save pass and every other writer of these files build them here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nubrix {

inline constexpr int pictureWidth = 96;
inline constexpr int pictureHeight = 64;
inline constexpr int bytesPerRow = pictureWidth / 8;
inline constexpr std::size_t bitmapSize = bytesPerRow * pictureHeight;  // 768

// 64 rows of 12 bytes, the top row first; the leftmost pixel of a byte is its bit 7.
using Bitmap = std::array<std::uint8_t, bitmapSize>;

using RowBytes = std::array<std::uint8_t, bytesPerRow>;

// What ends each listing line.
inline constexpr std::string_view listingLineEnd = "\r\n";

// ".DB $xx,...": the listing line of one row, twelve items, 51 characters, without its end.
std::string listingLine(const RowBytes& rowBytes);
// The whole listing file of a bitmap: 64 lines, each ended by CR LF.
std::string listingText(const Bitmap& bitmap);

// A pixel of a bitmap, row 0 to 63, column 0 to 95.
bool bitmapPixel(const Bitmap& bitmap, int column, int row);

// The two files of one base name as found on a disk, byte for byte: nothing for a file that was
// not there or could not be read.
struct FoundFiles {
    std::optional<std::string> bitmap;
    std::optional<std::string> listing;
};
void setBitmapPixel(Bitmap& bitmap, int column, int row, bool lit);

}  // namespace nubrix
