/*
 * Stores each change as the rows it altered, with current_ as the canvas both sides are measured
 * from. Recording puts the old bytes of altered rows on before_; undo and redo record first, then
 * step swaps one change's rows with current_ and moves it to the other side. Each side holds one
 * stored row per bit set in its changes, so the two deques must grow and shrink together.
 */
#include "editor/canvas_history.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace nubrix {
namespace {

std::uint8_t* rowStart(Bitmap& bitmap, int row) { return bitmap.data() + row * bytesPerRow; }

}  // namespace

void CanvasHistory::record(const Bitmap& canvas, CanvasRows rows) {
    CanvasRows altered = 0;
    for (CanvasRows left = rows; left != 0; left &= left - 1) {
        const int row = std::countr_zero(left);
        std::uint8_t* now = rowStart(current_, row);
        const std::uint8_t* given = canvas.data() + row * bytesPerRow;
        // A row rewritten with the same bytes is no change, so it neither fills the history nor
        // costs the user a Redo.
        if (std::memcmp(now, given, bytesPerRow) == 0) continue;
        RowBytes& kept = before_.rows.emplace_back();
        std::memcpy(kept.data(), now, bytesPerRow);
        std::memcpy(now, given, bytesPerRow);
        altered |= CanvasRows{1} << row;
    }
    if (altered == 0) return;
    before_.changes.push_back(altered);
    if (before_.changes.size() > changeLimit) {
        // The oldest change owns as many front rows as it has bits set: three bits, three rows.
        for (int forgotten = std::popcount(before_.changes.front()); forgotten > 0; --forgotten)
            before_.rows.pop_front();
        before_.changes.pop_front();
    }
    undone_.changes.clear();
    undone_.rows.clear();
}

std::optional<Bitmap> CanvasHistory::step(Side& from, Side& to) {
    if (from.changes.empty()) return std::nullopt;
    const CanvasRows change = from.changes.back();
    from.changes.pop_back();
    // The change's rows leave `from` bottom row first; they go onto `to` top row first.
    std::array<RowBytes, pictureHeight> taken{};
    const int count = std::popcount(change);
    for (int i = count - 1; i >= 0; --i) {
        taken[static_cast<std::size_t>(i)] = from.rows.back();
        from.rows.pop_back();
    }
    // Bits are taken from the top row down, the order of `taken`: for rows 2 and 5, taken[0] is
    // row 2 and taken[1] is row 5.
    int i = 0;
    for (CanvasRows left = change; left != 0; left &= left - 1, ++i) {
        std::uint8_t* now = rowStart(current_, std::countr_zero(left));
        RowBytes& other = to.rows.emplace_back();
        std::memcpy(other.data(), now, bytesPerRow);
        std::memcpy(now, taken[static_cast<std::size_t>(i)].data(), bytesPerRow);
    }
    to.changes.push_back(change);
    return current_;
}

std::optional<Bitmap> CanvasHistory::undo(const Bitmap& canvas) {
    record(canvas);
    return step(before_, undone_);
}

std::optional<Bitmap> CanvasHistory::redo(const Bitmap& canvas) {
    // If the canvas has changed since the last record, this empties undone_ and the step gives
    // nothing.
    record(canvas);
    return step(undone_, before_);
}

void CanvasHistory::restart(const Bitmap& canvas) {
    current_ = canvas;
    before_ = Side{};
    undone_ = Side{};
}

}  // namespace nubrix
