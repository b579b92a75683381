// The XBM reader on arbitrary text. It either refuses the text or gives a picture within the size
// bound whose levels are all 0 or 255; a 96 x 64 picture, made one-bit and written as XBM again,
// reads back to the same pixels.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "images/convert_error.h"
#include "images/render.h"
#include "images/xbm_format.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "xbm_fuzzer: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    nubrix::convert::GreyImage image;
    try {
        image = nubrix::convert::readXbm(text, false);
    } catch (const nubrix::convert::ConvertError&) {
        return 0;
    }
    const auto pixels = static_cast<long long>(image.width) * image.height;
    if (image.width <= 0 || image.height <= 0 || pixels > nubrix::convert::maxImagePixels)
        fail("a size out of bounds");
    if (image.levels.size() != static_cast<std::size_t>(pixels)) fail("the pixels do not fill the picture");
    for (const std::uint8_t level : image.levels) {
        if (level != 0 && level != 255) fail("a level other than 0 or 255");
    }
    if (image.width != nubrix::pictureWidth || image.height != nubrix::pictureHeight) return 0;
    const nubrix::Bitmap bitmap = nubrix::convert::renderBitmap(image, {});
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (nubrix::bitmapPixel(bitmap, x, y) != (image.levels[image.at(x, y)] == 255))
                fail("a pixel changed on the way");
        }
    }
    const nubrix::convert::GreyImage again =
        nubrix::convert::readXbm(nubrix::convert::writeXbm(bitmap, "p", false), false);
    if (again.levels != image.levels) fail("the written XBM reads back differently");
    return 0;
}
