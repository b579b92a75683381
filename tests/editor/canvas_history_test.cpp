// The history keeps only the rows a change altered: held against a history of whole canvases.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <random>

#include "editor/canvas_history.h"

namespace nubrix {
namespace {

// What Undo and Redo must give, kept the plain way.
class WholeCanvases {
public:
    void record(const Bitmap& canvas) {
        if (canvas == current_) return;
        before_.push_back(current_);
        if (before_.size() > CanvasHistory::changeLimit) before_.pop_front();
        undone_.clear();
        current_ = canvas;
    }
    std::optional<Bitmap> step(const Bitmap& canvas, bool undo) {
        record(canvas);
        auto& from = undo ? before_ : undone_;
        auto& to = undo ? undone_ : before_;
        if (from.empty()) return std::nullopt;
        to.push_back(current_);
        current_ = from.back();
        from.pop_back();
        return current_;
    }

private:
    Bitmap current_{};
    std::deque<Bitmap> before_;
    std::deque<Bitmap> undone_;
};

// Changes of one row to all 64, told with exactly their rows or with every row, past the limit
// (so that the oldest changes, of many rows each, are forgotten), with runs of Undo and Redo.
TEST(CanvasHistoryTest, UndoAndRedoGiveTheCanvasesOfAHistoryOfWholeCanvases) {
    std::mt19937 random(7);
    CanvasHistory history;
    WholeCanvases model;
    Bitmap canvas{};
    for (int step = 0; step < 6000; ++step) {
        const auto choice = random() % 10;
        if (choice < 7) {
            CanvasRows rows = 0;
            const int count = choice == 0 ? 64 : 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < count; ++i) {
                const auto row = static_cast<int>(random() % 64);
                canvas[static_cast<std::size_t>(row * bytesPerRow) + random() % bytesPerRow] ^=
                    static_cast<std::uint8_t>(1 + random() % 255);
                rows |= CanvasRows{1} << row;
            }
            // A row told but not altered is no change of its own.
            rows |= CanvasRows{1} << (random() % 64);
            history.record(canvas, random() % 2 ? rows : allCanvasRows);
            model.record(canvas);
        } else {
            const bool undo = choice < 9;
            const auto given = undo ? history.undo(canvas) : history.redo(canvas);
            const auto expected = model.step(canvas, undo);
            ASSERT_EQ(given, expected) << "step " << step;
            if (given) canvas = *given;
        }
    }
    for (std::size_t i = 0; i <= CanvasHistory::changeLimit; ++i) {
        const auto given = history.undo(canvas);
        ASSERT_EQ(given, model.step(canvas, true)) << "undo " << i;
        if (given) canvas = *given;
    }
}

}  // namespace
}  // namespace nubrix
