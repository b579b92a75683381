// What a host draws over the page for an animation: the onion skin only where the canvas is
// unlit and only while the edit loop waits, the strip and the preview only where the page is
// unlit, the preview's frame at each moment at each rate; and never a change to the page.
#include "animation/frame_view.h"

#include <gtest/gtest.h>

#include "layout/screen_layout.h"
#include "pc/palette.h"

namespace nubrix::animation {
namespace {

// A page in the edit loop: the two frame rings, the cursor at canvas (95, 63), `lit` on the canvas.
host::PagePixels editLoopPage(const Bitmap& lit) {
    host::PagePixels page{};
    const auto set = [&](int x, int y, std::uint8_t colour) {
        page[static_cast<std::size_t>(y * 320 + x)] = colour;
    };
    for (const auto& [ring, colour] : {std::pair{layout::innerFrame, 2}, std::pair{layout::outerFrame, 1}}) {
        for (int x = ring.x; x < ring.x + ring.width; ++x) {
            set(x, ring.y, static_cast<std::uint8_t>(colour));
            set(x, ring.y + ring.height - 1, static_cast<std::uint8_t>(colour));
        }
        for (int y = ring.y; y < ring.y + ring.height; ++y) {
            set(ring.x, y, static_cast<std::uint8_t>(colour));
            set(ring.x + ring.width - 1, y, static_cast<std::uint8_t>(colour));
        }
    }
    for (int row = 0; row < 64; ++row)
        for (int column = 0; column < 96; ++column)
            if (bitmapPixel(lit, column, row)) set(112 + column, 68 + row, 1);
    set(112 + 95, 68 + 63, 3);
    return page;
}

Bitmap litAt(int column, int row) {
    Bitmap bitmap{};
    setBitmapPixel(bitmap, column, row, true);
    return bitmap;
}

std::uint32_t at(const Overlay& overlay, int pageX, int pageY, int fineX = 1, int fineY = 1) {
    return overlay[static_cast<std::size_t>((pageY * fine + fineY) * overlayWidth + pageX * fine + fineX)];
}

constexpr std::uint32_t opaque(pc::Rgb colour) {
    return 0xFF000000U | static_cast<std::uint32_t>(colour.red) << 16 |
           static_cast<std::uint32_t>(colour.green) << 8 | colour.blue;
}

TEST(FrameView, TheOnionSkinIsFaintWhereTheCanvasIsUnlitAndTheNextFrameOnlyWhenChosen) {
    // Frames 1 to 3 lit at (10, 10), (20, 20) and (30, 30); the canvas is frame 2 with (10, 10) lit
    // too, which the frame before must not cover.
    Bitmap canvas = litAt(20, 20);
    setBitmapPixel(canvas, 10, 10, true);
    setBitmapPixel(canvas, 11, 10, false);
    const host::PagePixels page = editLoopPage(canvas);
    const host::PagePixels before = page;
    FrameView view;
    Bitmap first = litAt(10, 10);
    setBitmapPixel(first, 11, 10, true);
    view.setFrames({first, litAt(20, 20), litAt(30, 30)}, 1);
    Overlay overlay;
    const std::uint32_t beforeColour = opaque({0, 85, 85});
    const std::uint32_t afterColour = opaque({85, 0, 85});
    const struct {
        int onionPresses;
        std::uint32_t atFirst, atFirstsNeighbour, atThird;
    } cases[] = {
        {0, 0, 0, 0},
        {1, 0, beforeColour, 0},
        {2, 0, beforeColour, afterColour},
        {3, 0, 0, 0},
    };
    for (const auto& c : cases) {
        FrameView chosen = view;
        for (int i = 0; i < c.onionPresses; ++i) chosen.toggleOnion();
        chosen.draw(page, 0, overlay);
        EXPECT_EQ(at(overlay, 112 + 10, 68 + 10), c.atFirst) << c.onionPresses;
        EXPECT_EQ(at(overlay, 112 + 11, 68 + 10), c.atFirstsNeighbour) << c.onionPresses;
        EXPECT_EQ(at(overlay, 112 + 30, 68 + 30), c.atThird) << c.onionPresses;
        EXPECT_EQ(at(overlay, 112 + 50, 68 + 50), 0U) << c.onionPresses;
    }
    EXPECT_EQ(page, before);
    // At the menu (text in the side panel) the edit loop does not wait: no onion skin.
    host::PagePixels menu = page;
    menu[8 * 320 + 2] = 3;
    view.toggleOnion();
    view.draw(menu, 0, overlay);
    EXPECT_EQ(at(overlay, 112 + 11, 68 + 10), 0U);
}

TEST(FrameView, TheStripMarksTheCurrentFrameAndStepsAsideForWhatThePageDrawsThere) {
    const host::PagePixels page = editLoopPage(litAt(2, 0));
    FrameView view;
    view.setFrames({litAt(0, 0), litAt(1, 0), litAt(9, 9)}, 2);
    Overlay overlay;
    view.draw(page, 0, overlay);
    const std::uint32_t lit = opaque(pc::paletteColour(1));
    for (int k = 0; k < 3; ++k) {
        const layout::Area area = thumbnailArea(k);
        // A thumbnail pixel is a fine pixel: column c of row 0 at fine x 4 * area.x + c.
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(
                overlay[static_cast<std::size_t>(area.y * fine * overlayWidth + area.x * fine + column)],
                column == k ? lit : opaque({0, 0, 0}))
                << k << ", " << column;
        EXPECT_EQ(overlay[static_cast<std::size_t>((area.y * fine - 1) * overlayWidth + area.x * fine - 1)],
                  k == 2 ? opaque(pc::paletteColour(2)) : opaque({85, 85, 85}))
            << k;
    }
    // The current frame is the canvas as the page shows it, not its file.
    EXPECT_EQ(overlay[static_cast<std::size_t>(thumbnailArea(2).y * fine * overlayWidth +
                                               thumbnailArea(2).x * fine + 9)],
              opaque({0, 0, 0}));
    host::PagePixels drawnOver = page;
    drawnOver[100 * 320 + 300] = 3;  // a long name's echo
    view.draw(drawnOver, 0, overlay);
    EXPECT_EQ(at(overlay, thumbnailArea(0).x, thumbnailArea(0).y, 0, 0), 0U);
}

TEST(FrameView, ThePreviewPlaysTheFramesInALoopAtItsRate) {
    FrameView view;
    view.setFrames({litAt(0, 0), litAt(1, 0), litAt(2, 0)}, std::nullopt);
    EXPECT_EQ(view.previewFrame(0), std::nullopt);
    EXPECT_EQ(view.rate(), 8);
    view.togglePreview(1000);
    // 8 frames a second: each 125 ms, from the moment it started.
    const struct {
        std::int64_t now;
        std::size_t frame;
        std::int64_t next;
    } at8[] = {{1000, 0, 1125}, {1124, 0, 1125}, {1125, 1, 1250}, {1250, 2, 1375}, {1375, 0, 1500}};
    for (const auto& c : at8) {
        EXPECT_EQ(view.previewFrame(c.now), c.frame) << c.now;
        EXPECT_EQ(view.nextPreviewChange(c.now), c.next) << c.now;
    }
    // Faster keeps the frame shown: at 10 a second the next comes 100 ms after it started.
    EXPECT_TRUE(view.take(pc::HostCommand::previewFaster, 1250));
    EXPECT_EQ(view.rate(), 10);
    EXPECT_EQ(view.previewFrame(1250), 2U);
    EXPECT_EQ(view.previewFrame(1350), 0U);
    for (int i = 0; i < 20; ++i) view.faster();
    EXPECT_EQ(view.rate(), fastestRate);
    for (int i = 0; i < 20; ++i) view.slower();
    EXPECT_EQ(view.rate(), slowestRate);
    EXPECT_FALSE(view.take(pc::HostCommand::nextFrame, 0));
    view.togglePreview(2000);
    EXPECT_EQ(view.previewFrame(2000), std::nullopt);

    // Drawn at the canvas's size beside it, 4 x 4 fine pixels a picture pixel; the current
    // frame live from the page (lit at 5, 5), not from its file (lit at 1, 0).
    const host::PagePixels page = editLoopPage(litAt(5, 5));
    FrameView playing;
    playing.setFrames({litAt(0, 0), litAt(1, 0)}, 1);
    playing.togglePreview(0);
    Overlay overlay;
    const std::uint32_t lit = opaque(pc::paletteColour(1));
    playing.draw(page, 0, overlay);
    EXPECT_EQ(at(overlay, previewArea.x, previewArea.y), lit);
    playing.draw(page, 125, overlay);
    EXPECT_EQ(at(overlay, previewArea.x, previewArea.y), opaque({0, 0, 0}));
    EXPECT_EQ(at(overlay, previewArea.x + 5, previewArea.y + 5, 3, 3), lit);
    EXPECT_EQ(at(overlay, previewArea.x + 1, previewArea.y), opaque({0, 0, 0}));
}

}  // namespace
}  // namespace nubrix::animation
