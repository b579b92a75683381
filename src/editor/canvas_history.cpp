#include "editor/canvas_history.h"

namespace nubrix {

void CanvasHistory::record(const Bitmap& canvas) {
    if (canvas == current_) return;
    before_.push_back(current_);
    if (before_.size() > changeLimit) before_.pop_front();
    undone_.clear();
    current_ = canvas;
}

std::optional<Bitmap> CanvasHistory::undo(const Bitmap& canvas) {
    record(canvas);
    if (before_.empty()) return std::nullopt;
    undone_.push_back(current_);
    current_ = before_.back();
    before_.pop_back();
    return current_;
}

std::optional<Bitmap> CanvasHistory::redo(const Bitmap& canvas) {
    record(canvas);
    if (undone_.empty()) return std::nullopt;
    before_.push_back(current_);
    current_ = undone_.back();
    undone_.pop_back();
    return current_;
}

void CanvasHistory::restart(const Bitmap& canvas) {
    current_ = canvas;
    before_.clear();
    undone_.clear();
}

}  // namespace nubrix
