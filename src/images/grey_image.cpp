/*
 * Allocates a picture's two planes, and checks sizes that readers must pass before they allocate
 * one.
 */
#include "images/grey_image.h"

#include "images/convert_error.h"

namespace nubrix::convert {

// `opaque` takes its size from `levels`, so `levels` must stay declared before it.
GreyImage::GreyImage(int width, int height)
    : width(width),
      height(height),
      levels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0),
      opaque(levels.size(), 1) {}

void checkImageSize(long long width, long long height) {
    if (width <= 0 || height <= 0)
        throw ConvertError("the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels, which is empty");
    // The sides are tested first, which keeps the product from overflowing; 65536 x 256 is exactly
    // at the limit and passes.
    if (width > maxImageSide || height > maxImageSide || width * height > maxImagePixels)
        throw ConvertError("the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels, more than can be read (" + std::to_string(maxImagePixels) + " pixels, " +
                           std::to_string(maxImageSide) + " a side)");
}

}  // namespace nubrix::convert
