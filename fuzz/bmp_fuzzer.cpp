// The BMP reader on arbitrary bytes. It either refuses them or gives a picture within the size
// bound whose levels are at most two; a 96 x 64 picture, made one-bit and written as BMP again,
// reads back to the same pixels.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string_view>

#include "images/bmp_format.h"
#include "images/convert_error.h"
#include "images/render.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "bmp_fuzzer: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nubrix::convert;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    GreyImage image;
    try {
        image = readBmp(bytes, false);
    } catch (const ConvertError&) {
        return 0;
    }
    const auto pixels = static_cast<long long>(image.width) * image.height;
    if (image.width <= 0 || image.height <= 0 || pixels > maxImagePixels) fail("a size out of bounds");
    if (image.levels.size() != static_cast<std::size_t>(pixels)) fail("the pixels do not fill the picture");
    if (std::set<std::uint8_t>(image.levels.begin(), image.levels.end()).size() > 2)
        fail("more levels than a palette of two colours");
    if (image.width != nubrix::pictureWidth || image.height != nubrix::pictureHeight) return 0;
    const nubrix::Bitmap bitmap = renderBitmap(image, {});
    if (renderBitmap(readBmp(writeBmp(bitmap, false), false), {}) != bitmap)
        fail("the written BMP reads back differently");
    return 0;
}
