#pragma once
// Windows bitmaps of one bit a pixel. Reading takes the two-colour palette's grey levels (swapped
// with `invert`), bottom-up or top-down rows, the OS/2 header or the Windows ones. Writing gives a
// bottom-up file whose palette is black (0) and white (1), a lit pixel a 1 bit; with `invert` the
// palette is swapped, so that a lit pixel shows black.
#include <string>
#include <string_view>

#include "images/grey_image.h"
#include "picture/picture_format.h"

namespace nubrix::convert {

GreyImage readBmp(std::string_view bytes, bool invert);
std::string writeBmp(const Bitmap& bitmap, bool invert);

}  // namespace nubrix::convert
