/*
 * Keeps a packed copy of the canvas in step with the page and marks the rows that differ from the
 * filed picture. follow repacks only the written rows and renews their marks; differsFromFiled
 * relies on those marks, so its answer is only as fresh as the last follow.
 */
#include "editor/canvas_copy.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "layout/screen_layout.h"
#include "passes/picture_passes.h"
#include "screen/screen.h"

namespace nubrix {
namespace {

std::uint8_t* rowStart(Bitmap& bitmap, int row) { return bitmap.data() + row * bytesPerRow; }
const std::uint8_t* rowStart(const Bitmap& bitmap, int row) { return bitmap.data() + row * bytesPerRow; }

}  // namespace

CanvasRows CanvasCopy::follow(Screen& screen) {
    const CanvasRows written = screen.takeWrittenRows(layout::canvas.y);
    // Each round clears the lowest set bit: for rows 1 and 3 (binary 1010) the loop visits 1, then
    // 3.
    for (CanvasRows left = written; left != 0; left &= left - 1) {
        const int row = std::countr_zero(left);
        const RowBytes bytes = canvasRow(screen, row);
        std::copy(bytes.begin(), bytes.end(), rowStart(bitmap_, row));
        const CanvasRows bit = CanvasRows{1} << row;
        if (std::memcmp(bytes.data(), rowStart(filed_, row), bytesPerRow) != 0) {
            differing_ |= bit;
        } else {
            differing_ &= ~bit;
        }
    }
    return written;
}

void CanvasCopy::keepAsFiled() {
    filed_ = bitmap_;
    differing_ = 0;
}

bool CanvasCopy::differsFromFiled(int column, int row, bool lit) const {
    // Another marked row settles the answer; this row is compared afresh because `lit` may
    // override its pixel.
    if ((differing_ & ~(CanvasRows{1} << row)) != 0) return true;
    RowBytes bytes{};
    std::memcpy(bytes.data(), rowStart(bitmap_, row), bytesPerRow);
    // The leftmost pixel is the high bit: column 10 is bit 0x20 of byte 1.
    const auto bit = static_cast<std::uint8_t>(0x80 >> (column % 8));
    auto& byte = bytes[static_cast<std::size_t>(column / 8)];
    byte = lit ? byte | bit : byte & ~bit;
    return std::memcmp(bytes.data(), rowStart(filed_, row), bytesPerRow) != 0;
}

}  // namespace nubrix
