/*
 * Decodes a PNG with libpng's simplified interface in two steps: the header is read first, and the
 * pixels follow in the format set in between.
 */
#include "support/png_reader.h"

#include <png.h>

namespace nubrix::testing {

RgbImage readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    RgbImage result;
    // Both flags must be taken before format is set to RGB below, since that assignment overwrites
    // what the header said about the file.
    result.storedInColour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
    result.storedWithAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        result.pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
    return result;
}

}  // namespace nubrix::testing
