/*
 * Builds the overlay from the stored frames, the live page and a time the caller passes in.
 * setFrames() supplies the bitmaps, take() changes what is shown, and draw() repaints everything
 * from nothing: the onion skin, then the strip, then the preview. No timer runs here; the
 * preview's frame is worked out from previewStart_ and the rate, and nextPreviewChange() tells
 * when another draw is due. Areas are in page pixels, and Painter turns them into fine ones.
 */
#include "animation/frame_view.h"

#include <algorithm>
#include <array>

#include "layout/pointer_keys.h"
#include "pc/palette.h"

namespace nubrix::animation {
namespace {

// rateStep_ indexes this table, and its starting value 6 picks the 8, so an entry put in before
// that changes the default. No entry may be 0, as rate() is a divisor.
constexpr std::array<int, 13> rates{1, 2, 3, 4, 5, 6, 8, 10, 12, 15, 20, 24, 30};

// The top byte is full, so that even black is 0xFF000000 and differs from the 0 that stands for
// nothing drawn.
constexpr std::uint32_t argb(pc::Rgb colour) {
    return 0xFF000000U | static_cast<std::uint32_t>(colour.red) << 16 |
           static_cast<std::uint32_t>(colour.green) << 8 | static_cast<std::uint32_t>(colour.blue);
}

constexpr std::uint32_t black = argb({0, 0, 0});
constexpr std::uint32_t lit = argb(pc::paletteColour(1));
constexpr std::uint32_t marked = argb(pc::paletteColour(2));
constexpr std::uint32_t edge = argb({85, 85, 85});
// Faint: a third of the lit colours.
constexpr std::uint32_t before = argb({0, 85, 85});
constexpr std::uint32_t after = argb({85, 0, 85});

// Writes through raw row pointers, so the overlay must already have its full size; draw() assigns
// it before it makes a Painter.
class Painter {
public:
    explicit Painter(Overlay& overlay) : overlay_(overlay) {}
    // A block of fine pixels.
    void fill(int x, int y, int width, int height, std::uint32_t colour) {
        for (int row = std::max(y, 0); row < std::min(y + height, overlayHeight); ++row) {
            std::uint32_t* line = overlay_.data() + static_cast<std::ptrdiff_t>(row) * overlayWidth;
            std::fill(line + std::max(x, 0), line + std::min(x + width, overlayWidth), colour);
        }
    }
    // The outline `thickness` fine pixels wide just outside a page area.
    void outline(const layout::Area& area, int thickness, std::uint32_t colour) {
        // For the thumbnail at page 214, 4 with thickness 2, the frame starts at fine 854, 14 and
        // is 100 x 68, which leaves the 96 x 64 inside it free for the picture.
        const int x = area.x * fine - thickness;
        const int y = area.y * fine - thickness;
        const int width = area.width * fine + 2 * thickness;
        const int height = area.height * fine + 2 * thickness;
        fill(x, y, width, thickness, colour);
        fill(x, y + height - thickness, width, thickness, colour);
        fill(x, y, thickness, height, colour);
        fill(x + width - thickness, y, thickness, height, colour);
    }
    // A picture in a page area, `size` fine pixels a picture pixel.
    void picture(const Bitmap& bitmap, const layout::Area& area, int size) {
        // The area gives only the corner; size sets the extent. Size 1 makes 96 x 64 fine pixels,
        // a thumbnail of 24 x 16 page pixels, and size `fine` fills the preview. Unlit pixels are
        // painted too, in opaque black.
        for (int row = 0; row < pictureHeight; ++row) {
            for (int column = 0; column < pictureWidth; ++column)
                fill(area.x * fine + column * size, area.y * fine + row * size, size, size,
                     bitmapPixel(bitmap, column, row) ? lit : black);
        }
    }

private:
    Overlay& overlay_;
};

bool unlitArea(const host::PagePixels& page, const layout::Area& area) {
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            if (page[static_cast<std::size_t>(y * host::pageWidth + x)] != 0) return false;
        }
    }
    return true;
}

}  // namespace

layout::Area thumbnailArea(int k) {
    // Whole pixels: (108 - 4 * 24) / 5 is 2. Thumbnail 5 is then in column 1 of row 1, at x 212 +
    // 2 + 26 = 240 and y 4 + 20 = 24.
    constexpr int gap = (frameViewArea.width - thumbnailsInARow * thumbnailWidth) / (thumbnailsInARow + 1);
    return {frameViewArea.x + gap + (k % thumbnailsInARow) * (thumbnailWidth + gap),
            4 + (k / thumbnailsInARow) * (thumbnailHeight + 4), thumbnailWidth, thumbnailHeight};
}

Bitmap canvasOfPage(const host::PagePixels& page) {
    Bitmap bitmap{};
    for (int row = 0; row < pictureHeight; ++row) {
        for (int column = 0; column < pictureWidth; ++column) {
            const auto at = static_cast<std::size_t>((layout::canvas.y + row) * host::pageWidth +
                                                     layout::canvas.x + column);
            setBitmapPixel(bitmap, column, row, page[at] == 1);
        }
    }
    return bitmap;
}

void FrameView::setFrames(std::vector<Bitmap> frames, std::optional<std::size_t> current) {
    frames_ = std::move(frames);
    // An index past the end is dropped here, after frames_ has its new size, so that the other
    // methods can use *current_ without a test.
    current_ = current && *current < frames_.size() ? current : std::nullopt;
}

void FrameView::toggleOnion() {
    onion_ = onion_ == Onion::off ? Onion::previous : onion_ == Onion::previous ? Onion::both : Onion::off;
}

void FrameView::togglePreview(std::int64_t now) {
    previewOn_ = !previewOn_;
    previewStart_ = now;
}

void FrameView::faster() { rateStep_ = std::min(rateStep_ + 1, rates.size() - 1); }
// The step is unsigned, so it is tested before the subtraction; 0 - 1 would wrap to a huge index.
void FrameView::slower() { rateStep_ = rateStep_ > 0 ? rateStep_ - 1 : 0; }
int FrameView::rate() const { return rates[rateStep_]; }

bool FrameView::take(pc::HostCommand command, std::int64_t now) {
    switch (command) {
    case pc::HostCommand::onionSkin:
        toggleOnion();
        return true;
    case pc::HostCommand::preview:
        togglePreview(now);
        return true;
    case pc::HostCommand::previewFaster:
    case pc::HostCommand::previewSlower: {
        // The frame shown stays; the next comes at the new rate.
        const std::size_t shown = previewFrame(now).value_or(0);
        if (command == pc::HostCommand::previewFaster)
            faster();
        else
            slower();
        previewStart_ = now - static_cast<std::int64_t>(shown) * 1000 / rate();
        return true;
    }
    case pc::HostCommand::undo:
    case pc::HostCommand::redo:
    case pc::HostCommand::save:
    case pc::HostCommand::keys:
    case pc::HostCommand::zoomIn:
    case pc::HostCommand::zoomOut:
    case pc::HostCommand::zoomReset:
    case pc::HostCommand::nextFrame:
    case pc::HostCommand::previousFrame:
    case pc::HostCommand::newFrame:
    case pc::HostCommand::copyFrame:
    case pc::HostCommand::deleteFrame:
    case pc::HostCommand::frameLeft:
    case pc::HostCommand::frameRight:
    case pc::HostCommand::pencil:
    case pc::HostCommand::eraser:
    case pc::HostCommand::line:
    case pc::HostCommand::rectangle:
    case pc::HostCommand::filledRectangle:
    case pc::HostCommand::ellipse:
    case pc::HostCommand::filledEllipse:
    case pc::HostCommand::fill:
    case pc::HostCommand::text:
    case pc::HostCommand::select:
    case pc::HostCommand::selectAll:
    case pc::HostCommand::clearSelection:
    case pc::HostCommand::copy:
    case pc::HostCommand::cut:
    case pc::HostCommand::paste:
    case pc::HostCommand::pasteOpaque:
    case pc::HostCommand::flipHorizontal:
    case pc::HostCommand::flipVertical:
    case pc::HostCommand::rotate180:
    case pc::HostCommand::rotate90:
    case pc::HostCommand::invert:
    case pc::HostCommand::shiftUp:
    case pc::HostCommand::shiftDown:
    case pc::HostCommand::shiftLeft:
    case pc::HostCommand::shiftRight:
    case pc::HostCommand::mirror:
        return false;
    }
    return false;
}

std::optional<std::size_t> FrameView::previewFrame(std::int64_t now) const {
    if (!previewOn_ || frames_.empty()) return std::nullopt;
    // At 8 frames a second, 500 ms give 500 * 8 / 1000 = 4, which is frame 1 of three. A time
    // before the start counts as 0, as a negative remainder would become a huge index.
    const std::int64_t shown = std::max<std::int64_t>(now - previewStart_, 0) * rate() / 1000;
    return static_cast<std::size_t>(shown % static_cast<std::int64_t>(frames_.size()));
}

std::optional<std::int64_t> FrameView::nextPreviewChange(std::int64_t now) const {
    if (!previewOn_ || frames_.empty()) return std::nullopt;
    const std::int64_t shown = std::max<std::int64_t>(now - previewStart_, 0) * rate() / 1000;
    // The first millisecond of the next frame's time, rounded up.
    return previewStart_ + ((shown + 1) * 1000 + rate() - 1) / rate();
}

Bitmap FrameView::frame(std::size_t k, const host::PagePixels& page) const {
    return current_ && k == *current_ ? canvasOfPage(page) : frames_[k];
}

void FrameView::draw(const host::PagePixels& page, std::int64_t now, Overlay& overlay) const {
    // Cleared even when there are no frames, so that nothing from an earlier draw stays.
    overlay.assign(static_cast<std::size_t>(overlayWidth) * overlayHeight, 0);
    if (frames_.empty()) return;
    Painter paint(overlay);
    if (onion_ != Onion::off && current_ && layout::editLoopView(page)) {
        const std::size_t k = *current_;
        const std::optional<Bitmap> previous = k > 0 ? std::optional(frames_[k - 1]) : std::nullopt;
        const std::optional<Bitmap> next =
            onion_ == Onion::both && k + 1 < frames_.size() ? std::optional(frames_[k + 1]) : std::nullopt;
        for (int row = 0; row < pictureHeight; ++row) {
            for (int column = 0; column < pictureWidth; ++column) {
                const int x = layout::canvas.x + column;
                const int y = layout::canvas.y + row;
                // A pixel of any colour on the page keeps its place, so the onion skin does not
                // cover the drawing.
                if (page[static_cast<std::size_t>(y * host::pageWidth + x)] != 0) continue;
                // The frame before over the one after where both are lit.
                if (previous && bitmapPixel(*previous, column, row)) {
                    paint.fill(x * fine, y * fine, fine, fine, before);
                } else if (next && bitmapPixel(*next, column, row)) {
                    paint.fill(x * fine, y * fine, fine, fine, after);
                }
            }
        }
    }
    // Tested after the onion skin, which is drawn even when the program uses the right part; the
    // strip and the preview both end here.
    if (!unlitArea(page, frameViewArea)) return;
    // The frames around the current one, as many as the rows hold.
    constexpr std::size_t shown = thumbnailsInARow * thumbnailRows;
    // The current frame is sixth in the strip where the list allows it: of 20 frames, current 9
    // shows 4 to 15, and current 18 shows 8 to 19. Lists of up to 12 are handled first, as the
    // unsigned size - shown would wrap below zero.
    const std::size_t first = frames_.size() <= shown ? 0
                                                      : std::min(current_.value_or(0) > 5 ? *current_ - 5 : 0,
                                                                 frames_.size() - shown);
    for (std::size_t k = first; k < std::min(frames_.size(), first + shown); ++k) {
        const layout::Area area = thumbnailArea(static_cast<int>(k - first));
        const bool isCurrent = current_ && k == *current_;
        paint.outline(area, isCurrent ? 2 : 1, isCurrent ? marked : edge);
        paint.picture(frame(k, page), area, 1);
    }
    // Goes through frame() as the strip does, so the current frame plays with its unsaved changes.
    if (const auto k = previewFrame(now)) {
        paint.outline(previewArea, 1, edge);
        paint.picture(frame(*k, page), previewArea, fine);
    }
}

}  // namespace nubrix::animation
