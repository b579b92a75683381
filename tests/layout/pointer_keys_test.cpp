/*
 * Tests four separate things: a path of single steps between canvas points, the cursor and pen
 * state read from a page's pixels, the mapping from window to page pixels, and the window title.
 * The page test draws into one page with put and printPen, and its later checks rely on what was
 * drawn before. The mapping and title tests take their views from windowView and zoomedView, so
 * the numbers here depend on those layouts.
 */
#include "layout/pointer_keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "layout/window_view.h"
#include "pc/font.h"

namespace nubrix::layout {
namespace {

using host::PagePixels;

void put(PagePixels& page, int x, int y, std::uint8_t colour) {
    page[static_cast<std::size_t>(y * host::pageWidth + x)] = colour;
}

// The status line's three pen cells, as the editor prints them.
void printPen(PagePixels& page, const char* text) {
    // Reads exactly three characters, so shorter text must be padded. Dark glyph pixels are
    // written as 0, so three spaces wipe an earlier PEN.
    for (int i = 0; i < 3; ++i) {
        const auto glyph = pc::glyphRows(static_cast<std::uint8_t>(text[i]));
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x)
                put(page, (penColumn - 1 + i) * 8 + x, (statusRow - 1) * 8 + y,
                    (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) ? 3 : 0);
        }
    }
}

TEST(PointerKeysTest, FourConnectedStepsGoOneStepAtATimeNearTheLine) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> column(0, 95), row(0, 63);
    for (int i = 0; i < 2000; ++i) {
        const CanvasPoint from{column(random), row(random)};
        const CanvasPoint to{column(random), row(random)};
        const auto steps = fourConnectedSteps(from, to);
        const int dx = to.column - from.column, dy = to.row - from.row;
        // No diagonals, so the distances add up: (2, 3) to (5, 1) takes 3 + 2 = 5 steps. The start
        // is not in the list.
        ASSERT_EQ(steps.size(), static_cast<std::size_t>(std::abs(dx) + std::abs(dy)));
        CanvasPoint at = from;
        for (const CanvasPoint& step : steps) {
            ASSERT_EQ(std::abs(step.column - at.column) + std::abs(step.row - at.row), 1);
            // Within half a pixel (and the step's own) of the straight line.
            const double cross = static_cast<double>(dx) * (step.row - from.row) -
                                 static_cast<double>(dy) * (step.column - from.column);
            // Dividing cross by the line's length gives the distance from the line, so this bound
            // allows at most about 1.41 pixels.
            ASSERT_LE(std::abs(cross), std::abs(dx) + std::abs(dy)) << i;
            at = step;
        }
        EXPECT_EQ(at, to);
    }
    EXPECT_TRUE(fourConnectedSteps({4, 4}, {4, 4}).empty());
}

TEST(PointerKeysTest, TheEditLoopIsReadFromTheCursorAndThePenIndicator) {
    PagePixels page{};
    EXPECT_FALSE(editLoopView(page));  // no cursor
    put(page, canvas.x + 7, canvas.y + 9, 3);
    printPen(page, "   ");
    auto view = editLoopView(page);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->cursor, (CanvasPoint{7, 9}));
    EXPECT_FALSE(view->penOn);
    printPen(page, "PEN");
    EXPECT_TRUE(editLoopView(page)->penOn);
    PagePixels menu = page;
    put(menu, 3, 3, 3);  // anything in the side panel: the menu or the prompt
    EXPECT_FALSE(editLoopView(menu));
    // Copied from the page without the menu pixel, so the second cursor alone must cause the
    // refusal.
    PagePixels twoCursors = page;
    put(twoCursors, canvas.x, canvas.y, 3);
    EXPECT_FALSE(editLoopView(twoCursors));
}

TEST(PointerKeysTest, WindowPixelsToPagePixels) {
    const WindowView whole = windowView(1280, 800);
    EXPECT_EQ(pagePixelAt(whole, 0, 0).x, 0);
    // At 4x, page column 112 covers window columns 448 to 451, and the last of them must still
    // give 112.
    EXPECT_EQ(pagePixelAt(whole, 4 * 112 + 3, 4 * 68).x, 112);
    EXPECT_EQ(pagePixelAt(whole, 4 * 112 + 3, 4 * 68 + 3).y, 68);
    const WindowView zoomed = zoomedView(2, {160, 100}, 1280, 800);  // 8x, centred
    const PagePixel corner = pagePixelAt(zoomed, zoomed.left, zoomed.top);
    EXPECT_EQ(corner.x, zoomArea.x);
    EXPECT_EQ(corner.y, zoomArea.y);
    // One window pixel outside must give the page pixel before. Plain integer division would turn
    // -1 / 8 into 0, so the mapping has to round down.
    EXPECT_EQ(pagePixelAt(zoomed, zoomed.left - 1, zoomed.top - 1).x, zoomArea.x - 1);
    EXPECT_EQ(pagePixelAt(zoomed, zoomed.left + 8 * 9 + 7, zoomed.top).x, zoomArea.x + 9);
    // Part of the canvas at 16x: the window's corner is the part's corner.
    const WindowView close = zoomedView(16, {160, 100}, 1280, 800);
    // Here 12 rows of 64 fill 768 of the 800 pixels, which leaves a margin of 16 at the top.
    EXPECT_EQ(pagePixelAt(close, 0, 16), (PagePixel{150, 94}));
    EXPECT_EQ(pagePixelAt(close, 64 * 19 + 63, 16 + 64 * 11 + 63), (PagePixel{169, 105}));
}

TEST(PointerKeysTest, TheTitleNamesThePictureAndItsChanges) {
    const WindowView whole = windowView(1280, 800);
    const WindowView zoomed = zoomedView(6, {160, 100}, 1280, 800);
    // With no picture name the dash is left out too.
    EXPECT_EQ(viewTitle(whole, {}), "NUBRIX");
    EXPECT_EQ(viewTitle(whole, {"FACE", false}), "FACE - NUBRIX");
    EXPECT_EQ(viewTitle(zoomed, {"FACE", true}), "FACE* - NUBRIX (zoom 6x)");
    EXPECT_EQ(viewTitle(whole, {"GFX\\\x84", true}), "GFX\\\u00e4* - NUBRIX");  // code page 437 in UTF-8
}

}  // namespace
}  // namespace nubrix::layout
