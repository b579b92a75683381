#pragma once
// The edit loop's changes, for Undo and Redo: of each of the last changes (up to a limit, the
// oldest forgotten first) the rows it altered as they were before it, and of the changes undone
// the same rows as they were after them.
#include <cstddef>
#include <deque>
#include <optional>

#include "editor/canvas_copy.h"
#include "picture/picture_format.h"

namespace nubrix {

class CanvasHistory {
public:
    static constexpr std::size_t changeLimit = 1000;

    // The canvas as it stands: if it differs from the last one recorded, that is one change, and
    // the changes undone before it can no longer be redone. Only `rows` are looked at: the caller
    // knows that the others are as last recorded.
    void record(const Bitmap& canvas, CanvasRows rows = allCanvasRows);
    // The canvas before the last change, or after the last change undone; nothing when there is
    // none. The canvas as it stands is recorded first.
    std::optional<Bitmap> undo(const Bitmap& canvas);
    std::optional<Bitmap> redo(const Bitmap& canvas);
    // Every change forgotten: the history starts from this canvas.
    void restart(const Bitmap& canvas);

private:
    // The changes of one side, the latest last, each as the rows it altered; their bytes in
    // `rows`, each change's top row first.
    struct Side {
        std::deque<CanvasRows> changes;
        std::deque<RowBytes> rows;
    };
    // Moves the latest change of `from` onto `to`, putting its rows into current_.
    std::optional<Bitmap> step(Side& from, Side& to);

    Bitmap current_{};  // the canvas after the last change recorded: the blank canvas at start
    Side before_;
    Side undone_;
};

}  // namespace nubrix
