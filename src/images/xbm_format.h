#pragma once
// X11's bitmap format: C text with two #define lines for the size and an array of bytes, each row
// filled up to a whole byte, the leftmost pixel of a byte in its least significant bit. A set bit
// is a lit pixel; with `invert` a clear one is.
#include <string>
#include <string_view>

#include "images/grey_image.h"
#include "picture/picture_format.h"

namespace nubrix::convert {

GreyImage readXbm(std::string_view text, bool invert);
// `name` is a C identifier: the defines are name_width and name_height, the array name_bits.
std::string writeXbm(const Bitmap& bitmap, const std::string& name, bool invert);

// A byte with its bits in the opposite order: the editor's rows become XBM's and back.
std::uint8_t reversedBits(std::uint8_t byte);

}  // namespace nubrix::convert
