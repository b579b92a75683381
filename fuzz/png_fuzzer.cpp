// The PNG reader on arbitrary bytes. It either refuses them or gives a picture within the size
// bound whose transparent pixels are dark; the same bytes rendered row by row, as the converter
// reads them, give the bitmap of the whole picture.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "images/convert_error.h"
#include "images/png_format.h"
#include "images/render.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "png_fuzzer: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nubrix::convert;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    GreyImage image;
    try {
        image = readPng(bytes, false);
    } catch (const ConvertError&) {
        return 0;
    }
    const auto pixels = static_cast<long long>(image.width) * image.height;
    if (image.width <= 0 || image.height <= 0 || pixels > maxImagePixels) fail("a size out of bounds");
    for (std::size_t i = 0; i < image.levels.size(); ++i) {
        if (image.opaque[i] > 1) fail("an opacity other than 0 or 1");
        if (!image.opaque[i] && image.levels[i] != 0) fail("a transparent pixel that is not dark");
    }
    RenderOptions options;
    options.fit = true;
    options.background = Background::automatic;
    PngReader reader;
    bool varied = false;
    if (reader.read(bytes, false, options, varied) != renderBitmap(image, options))
        fail("the rows rendered as they come differ from the whole picture");
    return 0;
}
