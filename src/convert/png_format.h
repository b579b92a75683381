#pragma once
// PNG through libpng. Reading takes any colour type and bit depth: libpng's transformations turn
// it into 8-bit grey with alpha; a pixel is opaque when its alpha is at least half. Writing gives a
// one-bit grey image, lit pixels white (black with `invert`), each pixel `scale` x `scale`.
#include <string>
#include <string_view>

#include "convert/grey_image.h"
#include "picture/picture_format.h"

namespace nubrix::convert {

// The size in the header is checked before anything is allocated for the pixels.
GreyImage readPng(std::string_view bytes, bool invert);
std::string writePng(const Bitmap& bitmap, int scale, bool invert);

}  // namespace nubrix::convert
