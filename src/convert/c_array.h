#pragma once
// The bitmap as C source for a display driver: `const uint8_t name[768]` in one of three byte
// layouts.
#include <string>
#include <string_view>

#include "picture/picture_format.h"

namespace nubrix::convert {

enum class CLayout {
    rows,     // 12 bytes a row, the leftmost pixel in bit 7: the editor's own bytes
    rowsLsb,  // 12 bytes a row, the leftmost pixel in bit 0: XBM's order
    pages,    // 8 pages of 8 rows, one byte a column, the top row of the page in bit 0
};

// The 768 bytes in the layout's order.
Bitmap layoutBytes(const Bitmap& bitmap, CLayout layout);

std::string writeCArray(const Bitmap& bitmap, const std::string& name, CLayout layout);

// A C identifier made from a file name's stem: characters other than letters, digits and "_"
// become "_", and a name that would start with a digit or be a keyword gets a prefix.
std::string cIdentifier(std::string_view stem);

}  // namespace nubrix::convert
