#pragma once
// The canvas as a bitmap, kept up to date from the page rows written since the last look, so that
// the edit loop's `*` and Undo cost a few rows a key rather than the whole canvas. It also knows
// which of its rows differ from the picture last saved or loaded.
#include <cstdint>

#include "picture/picture_format.h"

namespace nubrix {

class Screen;

// One bit per canvas row, bit 0 the top row.
using CanvasRows = std::uint64_t;
static_assert(pictureHeight == 64, "a canvas row is one bit of CanvasRows");
inline constexpr CanvasRows allCanvasRows = ~CanvasRows{0};

class CanvasCopy {
public:
    // Packs the canvas rows the page wrote since the last call; gives those rows.
    CanvasRows follow(Screen& screen);
    const Bitmap& bitmap() const { return bitmap_; }
    // The copy as it stands becomes the picture the copy is compared with.
    void keepAsFiled();
    // Whether the canvas, with its pixel (column, row) taken as `lit`, differs from that picture.
    bool differsFromFiled(int column, int row, bool lit) const;

private:
    Bitmap bitmap_{};
    Bitmap filed_{};
    CanvasRows differing_ = 0;  // rows of bitmap_ unlike those of filed_
};

}  // namespace nubrix
