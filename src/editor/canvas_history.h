#pragma once
// The canvases of the edit loop's changes, for Undo and Redo: the canvas before each of the last
// changes (up to a limit, the oldest forgotten first) and the canvases of the changes undone.
#include <cstddef>
#include <deque>
#include <optional>

#include "picture/picture_format.h"

namespace nubrix {

class CanvasHistory {
public:
    static constexpr std::size_t changeLimit = 1000;

    // The canvas as it stands: if it differs from the last one recorded, that is one change, and
    // the changes undone before it can no longer be redone.
    void record(const Bitmap& canvas);
    // The canvas before the last change, or after the last change undone; nothing when there is
    // none. The canvas as it stands is recorded first.
    std::optional<Bitmap> undo(const Bitmap& canvas);
    std::optional<Bitmap> redo(const Bitmap& canvas);
    // Every change forgotten: the history starts from this canvas.
    void restart(const Bitmap& canvas);

private:
    Bitmap current_{};  // the canvas after the last change recorded: the blank canvas at start
    std::deque<Bitmap> before_;
    std::deque<Bitmap> undone_;
};

}  // namespace nubrix
