#include "support/picture_data.h"

#include <cstdio>
#include <random>

namespace nubrix::testing {

namespace {

constexpr std::size_t rowBytes = 12;
constexpr std::size_t rows = 64;

}  // namespace

std::string randomBitmap(unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(rows * rowBytes, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Written here with printf's own hexadecimal, not with the editor's code, so that the tests
// compare two independent spellings of the listing.
std::string listingOf(const std::string& bitmap) {
    std::string listing;
    for (std::size_t first = 0; first < bitmap.size(); first += rowBytes) {
        listing += ".DB ";
        for (std::size_t k = 0; k < rowBytes; ++k) {
            char item[8];
            std::snprintf(item, sizeof item, "$%02X", static_cast<unsigned char>(bitmap[first + k]));
            listing += item;
            if (k + 1 < rowBytes) listing += ',';
        }
        listing += "\r\n";
    }
    return listing;
}

}  // namespace nubrix::testing
