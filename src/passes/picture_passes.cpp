#include "passes/picture_passes.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "files/channel_table.h"
#include "layout/screen_layout.h"
#include "screen/screen.h"

namespace nubrix {

using layout::canvas;
static_assert(canvas.width == pictureWidth && canvas.height == pictureHeight);

Bitmap savePass(const Traced<Screen>& screen, const Traced<ChannelTable>& channels, std::string_view baseName,
                const std::function<bool(const FoundFiles&)>& replacing) {
    Bitmap saved{};
    const std::string name(baseName);
    channels().openChannel("O", 1, name + ".BIN");
    channels().openChannel("O", 2, name + ".INC");
    if (replacing && !replacing({channels().replacedContents(1), channels().replacedContents(2)}))
        channels.raiseHere(ErrorNumber::deviceIoError);
    // Row by row: a row's twelve bytes go to the bitmap before its line goes to the listing.
    for (int y = canvas.y; y < canvas.y + canvas.height; ++y) {
        RowBytes rowBytes{};
        for (int x = canvas.x; x < canvas.x + canvas.width; x += 8) {
            int byte = 0;
            for (int bit = 0; bit < 8; ++bit) byte += screen().getPixel(x + bit, y) << (7 - bit);
            // A pixel of colour 2 or 3 can push the sum past one byte, which no character holds.
            if (byte > 255) screen.raiseHere(ErrorNumber::illegalFunctionCall);
            channels().writeText(1, std::string(1, static_cast<char>(byte)));
            rowBytes[static_cast<std::size_t>((x - canvas.x) / 8)] = static_cast<std::uint8_t>(byte);
        }
        channels().writeLine(2, listingLine(rowBytes));
        std::copy(rowBytes.begin(), rowBytes.end(),
                  saved.begin() + static_cast<std::ptrdiff_t>((y - canvas.y) * bytesPerRow));
    }
    channels().closeAll();
    return saved;
}

Bitmap loadPass(const Traced<Screen>& screen, const Traced<ChannelTable>& channels,
                std::string_view baseName) {
    Bitmap loaded{};
    auto next = loaded.begin();
    // Read-only: a missing bitmap is refused, and no file is made for it. A device name gets what
    // the binary mode gives it (54 for KYBD:), never the keyboard's bytes as a picture.
    const std::string name = std::string(baseName) + ".BIN";
    channels().openChannel(namesDevice(name) ? "B" : "I", 1, name);
    for (int y = canvas.y; y < canvas.y + canvas.height; ++y) {
        for (int x = canvas.x; x < canvas.x + canvas.width; x += 8) {
            const std::string byte = channels().readBytes(1, 1);
            // The file ends early: its code cannot be taken.
            if (byte.empty()) channels.raiseHere(ErrorNumber::illegalFunctionCall);
            const auto bits = static_cast<std::uint8_t>(byte[0]);
            *next++ = bits;
            for (int bit = 0; bit < 8; ++bit) {
                if (bits & (0x80 >> bit)) screen().setPixel(x + bit, y, 1);
            }
        }
    }
    channels().closeAll();
    return loaded;
}

namespace {

// Eight page pixels (colours 0 to 3) as one bitmap byte, the leftmost in the top bit.
std::uint8_t packEight(const std::uint8_t* pixels) {
    if constexpr (std::endian::native == std::endian::little) {
        // Each pixel's "not 0" in the low bit of its byte, then all eight gathered into the top
        // byte by one multiplication: pixel i lands on bit 63 - i.
        std::uint64_t eight;
        std::memcpy(&eight, pixels, sizeof eight);
        const std::uint64_t lit = (eight | eight >> 1) & 0x0101010101010101;
        return static_cast<std::uint8_t>((lit * 0x8040201008040201) >> 56);
    } else {
        unsigned bits = 0;
        for (int bit = 0; bit < 8; ++bit) bits = bits << 1 | (pixels[bit] != 0 ? 1u : 0u);
        return static_cast<std::uint8_t>(bits);
    }
}

}  // namespace

RowBytes canvasRow(const Screen& screen, int row) {
    static_assert(bytesPerRow * 8 == canvas.width);
    RowBytes bytes{};
    const std::uint8_t* pixels = screen.page().data() + (canvas.y + row) * host::pageWidth + canvas.x;
    for (std::size_t byte = 0; byte < bytes.size(); ++byte) bytes[byte] = packEight(pixels + byte * 8);
    return bytes;
}

Bitmap canvasBitmap(const Screen& screen) {
    Bitmap bitmap{};
    for (int row = 0; row < canvas.height; ++row) {
        const RowBytes bytes = canvasRow(screen, row);
        std::copy(bytes.begin(), bytes.end(),
                  bitmap.begin() + static_cast<std::ptrdiff_t>(row * bytesPerRow));
    }
    return bitmap;
}

}  // namespace nubrix
