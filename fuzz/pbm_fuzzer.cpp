// The PBM reader on arbitrary bytes. It either refuses them or gives a picture within the size
// bound whose levels are all 0 or 255, swapped exactly when read inverted.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "images/convert_error.h"
#include "images/pbm_format.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "pbm_fuzzer: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    nubrix::convert::GreyImage image;
    try {
        image = nubrix::convert::readPbm(bytes, false);
    } catch (const nubrix::convert::ConvertError&) {
        return 0;
    }
    const auto pixels = static_cast<long long>(image.width) * image.height;
    if (image.width <= 0 || image.height <= 0 || pixels > nubrix::convert::maxImagePixels)
        fail("a size out of bounds");
    if (image.levels.size() != static_cast<std::size_t>(pixels) || image.opaque.size() != image.levels.size())
        fail("the pixels do not fill the picture");
    const nubrix::convert::GreyImage inverted = nubrix::convert::readPbm(bytes, true);
    for (std::size_t i = 0; i < image.levels.size(); ++i) {
        if (image.levels[i] != 0 && image.levels[i] != 255) fail("a level other than 0 or 255");
        if (!image.opaque[i]) fail("a transparent pixel");
        if (inverted.levels[i] != 255 - image.levels[i]) fail("inverting did not swap a pixel");
    }
    return 0;
}
