#include "support/picture_data.h"

#include <random>

#include "picture/picture_passes.h"

namespace nubrix::testing {

std::string randomBitmap(unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(canvasHeight * bytesPerRow, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

std::string listingOf(const std::string& bitmap) {
    std::string listing;
    for (std::size_t first = 0; first < bitmap.size(); first += bytesPerRow) {
        std::array<std::uint8_t, bytesPerRow> bytes{};
        for (std::size_t k = 0; k < bytes.size(); ++k)
            bytes[k] = static_cast<std::uint8_t>(bitmap[first + k]);
        listing += listingLine(bytes) + "\r\n";
    }
    return listing;
}

}  // namespace nubrix::testing
