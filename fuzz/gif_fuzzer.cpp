// The GIF reader on arbitrary bytes. It either refuses them or gives at least one frame; what it
// gives written as a GIF and read again is the same frames.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "images/convert_error.h"
#include "images/gif_format.h"
#include "images/render.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nubrix::convert;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    RenderOptions options;
    options.fit = true;
    options.background = Background::automatic;
    GifReading reading;
    try {
        reading = readGif(bytes, false, options);
    } catch (const ConvertError&) {
        return 0;
    }
    if (reading.frames.empty()) {
        std::fprintf(stderr, "gif_fuzzer: a GIF read with no frame\n");
        std::abort();
    }
    if (readGif(writeGif(reading.frames, 1, 10, false), false, RenderOptions{}).frames != reading.frames) {
        std::fprintf(stderr, "gif_fuzzer: the frames written and read again differ\n");
        std::abort();
    }
    return 0;
}
