#pragma once
// Netpbm's one-bit format, plain (P1) and raw (P4). A 1 in the raster is a lit pixel (the
// format's black, its ink); with `invert` a 0 is.
#include <string>
#include <string_view>

#include "images/grey_image.h"
#include "picture/picture_format.h"

namespace nubrix::convert {

GreyImage readPbm(std::string_view bytes, bool invert);
// Raw (P4): the header, then the 768 bytes of the bitmap as they stand.
std::string writePbm(const Bitmap& bitmap, bool invert);

}  // namespace nubrix::convert
