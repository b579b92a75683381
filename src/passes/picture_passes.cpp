#include "passes/picture_passes.h"

#include <algorithm>

#include "files/channel_table.h"
#include "layout/screen_layout.h"
#include "screen/screen.h"

namespace nubrix {

using layout::canvas;
static_assert(canvas.width == pictureWidth && canvas.height == pictureHeight);

Bitmap savePass(const Traced<Screen>& screen, const Traced<ChannelTable>& channels,
                std::string_view baseName) {
    Bitmap saved{};
    const std::string name(baseName);
    channels().openChannel("O", 1, name + ".BIN");
    channels().openChannel("O", 2, name + ".INC");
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

Bitmap canvasBitmap(const Screen& screen) {
    Bitmap bitmap{};
    for (int row = 0; row < canvas.height; ++row) {
        for (int column = 0; column < canvas.width; ++column) {
            const std::size_t pixel = static_cast<std::size_t>((canvas.y + row) * host::pageWidth + canvas.x + column);
            setBitmapPixel(bitmap, column, row, screen.page()[pixel] != 0);
        }
    }
    return bitmap;
}

}  // namespace nubrix
