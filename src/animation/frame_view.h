#pragma once
// What a host draws over its view of the page for an animation, the same in every host and never
// on the page the program sees: the strip of the frames, a thumbnail each with the current one
// marked; the onion skin, the frame before (and, if chosen, the one after) drawn faintly where
// the canvas is unlit; and the preview, which plays the frames in a loop beside the canvas while
// drawing goes on. The strip and the preview take the page's right part (x 212 to 319), which the
// program leaves unlit; where it has drawn there, they are not shown.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/display.h"
#include "layout/screen_layout.h"
#include "pc/host_commands.h"
#include "picture/picture_format.h"

namespace nubrix::animation {

// The overlay's pixels: `fine` x `fine` a page pixel, ARGB, 0 where nothing is drawn.
inline constexpr int fine = 4;
inline constexpr int overlayWidth = host::pageWidth * fine;
inline constexpr int overlayHeight = host::pageHeight * fine;
using Overlay = std::vector<std::uint32_t>;

// Where the pieces go, in page pixels.
inline constexpr layout::Area frameViewArea{212, 0, 108, 200};
inline constexpr layout::Area previewArea{216, 68, 96, 64};  // beside the canvas, at its size
inline constexpr int thumbnailWidth = 24;                    // a quarter of the picture each way
inline constexpr int thumbnailHeight = 16;
inline constexpr int thumbnailsInARow = 4;
inline constexpr int thumbnailRows = 3;
// Thumbnail k of those shown (0 to 11): rows from the top of the page, above the preview.
layout::Area thumbnailArea(int k);

inline constexpr int slowestRate = 1;  // frames a second of the preview
inline constexpr int fastestRate = 30;

enum class Onion : std::uint8_t { off, previous, both };

class FrameView {
public:
    // The frames in order, each as its file holds it, and which is the picture on the canvas
    // (shown live from the page); none when the picture is no frame.
    void setFrames(std::vector<Bitmap> frames, std::optional<std::size_t> current);
    bool hasFrames() const { return !frames_.empty(); }

    // off, then the frame before, then both frames around it, then off again.
    void toggleOnion();
    Onion onion() const { return onion_; }
    // The preview on or off, started at `now` (milliseconds of the host's clock).
    void togglePreview(std::int64_t now);
    bool previewOn() const { return previewOn_; }
    // The preview's rate a step faster or slower: 1, 2, 3, 4, 5, 6, 8, 10, 12, 15, 20, 24, 30.
    void faster();
    void slower();
    int rate() const;

    // A command of what is shown (onion skin, preview, its rate), carried out at `now`; false for
    // any other command.
    bool take(pc::HostCommand command, std::int64_t now);

    // The frame the preview shows at `now`, and when it shows the next (nothing while it is off
    // or there are no frames).
    std::optional<std::size_t> previewFrame(std::int64_t now) const;
    std::optional<std::int64_t> nextPreviewChange(std::int64_t now) const;

    // The overlay over `page` at `now`, into `overlay` (overlayWidth x overlayHeight).
    void draw(const host::PagePixels& page, std::int64_t now, Overlay& overlay) const;

private:
    Bitmap frame(std::size_t k, const host::PagePixels& page) const;

    std::vector<Bitmap> frames_;
    std::optional<std::size_t> current_;
    Onion onion_ = Onion::off;
    bool previewOn_ = false;
    std::int64_t previewStart_ = 0;
    std::size_t rateStep_ = 6;  // 8 frames a second
};

// The canvas as the page shows it, lit where a pixel is colour 1.
Bitmap canvasOfPage(const host::PagePixels& page);

}  // namespace nubrix::animation
