// The PNG reader on arbitrary bytes. It either refuses them or gives a picture within the size
// bound whose transparent pixels are dark; the same bytes rendered row by row, as the converter
// reads them, give the bitmap of the whole picture. The fast path takes only bytes libpng reads,
// and gives libpng's picture; the reader gives what libpng alone gives, on the bytes and on the
// bytes with their chunks' CRCs made right.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "images/convert_error.h"
#include "images/png_format.h"
#include "images/render.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "png_fuzzer: %s\n", what);
    std::abort();
}

bool samePicture(const nubrix::convert::GreyImage& a, const nubrix::convert::GreyImage& b) {
    return a.width == b.width && a.height == b.height && a.levels == b.levels && a.opaque == b.opaque;
}

// The bytes with every whole chunk's CRC made right, so that a mutation reaches the rules behind
// the CRCs.
std::string withRightCrcs(std::string_view bytes) {
    std::string fixed(bytes);
    const auto byte = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(fixed[at]));
    };
    for (std::size_t at = 8; at + 12 <= fixed.size();) {
        const std::uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        if (length > fixed.size() - at - 12) break;
        std::uint32_t crc = 0xFFFFFFFF;
        for (std::size_t k = at + 4; k < at + 8 + length; ++k) {
            crc ^= byte(k);
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
        }
        crc ^= 0xFFFFFFFF;
        for (int i = 0; i < 4; ++i)
            fixed[at + 8 + length + static_cast<std::size_t>(i)] =
                static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
        at += 12 + static_cast<std::size_t>(length);
    }
    return fixed;
}

// The fast path takes only what libpng reads, with libpng's picture; the reader gives what libpng
// alone gives.
void checkPaths(std::string_view bytes) {
    using namespace nubrix::convert;
    std::string libpngRefusal;
    GreyImage libpng;
    try {
        libpng = readPngByLibpng(bytes, false);
    } catch (const ConvertError& error) {
        libpngRefusal = error.what();
    }
    const std::optional<GreyImage> fast = readPngFast(bytes, false);
    if (fast && !libpngRefusal.empty()) fail("the fast path took a file libpng refuses");
    if (fast && !samePicture(*fast, libpng)) fail("the fast path's picture is not libpng's");
    GreyImage image;
    try {
        image = readPng(bytes, false);
    } catch (const ConvertError& error) {
        if (error.what() != libpngRefusal) fail("a refusal other than libpng's");
        return;
    }
    if (!libpngRefusal.empty() || !samePicture(image, libpng)) fail("a picture other than libpng's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nubrix::convert;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkPaths(bytes);
    checkPaths(withRightCrcs(bytes));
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
