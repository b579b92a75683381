#include "layout/window_view.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace nubrix::layout {
using host::pageHeight;
using host::PagePixels;
using host::pageWidth;
namespace {

struct LitPixel {
    int x;
    int y;
    bool allowed;
};

// Right of the zoomed area only the end of a long name's echo can stay: it leaves the zoom on.
TEST(WindowViewTest, ZoomAllowedOnlyWhileTheOutsideIsBlank) {
    EXPECT_TRUE(zoomAllowed(PagePixels{}));
    const LitPixel cases[] = {
        {104, 64, true},   {215, 64, true},   {104, 143, true}, {215, 143, true},  // the corners
        {160, 100, true},  {103, 100, false}, {160, 63, false}, {160, 144, false},
        {215, 144, false}, {215, 63, false},  {0, 0, false},    {0, 199, false},
        {216, 100, true},  {319, 199, true},  {319, 0, true},
    };
    for (const LitPixel& lit : cases) {
        PagePixels page{};
        for (const std::uint8_t colour : {1, 2, 3}) {
            page[static_cast<std::size_t>(lit.y * pageWidth + lit.x)] = colour;
            EXPECT_EQ(zoomAllowed(page), lit.allowed) << lit.x << "," << lit.y << " colour " << int{colour};
        }
    }
}

struct ViewCase {
    bool zoomed;
    int width;
    int height;
    int scale;
    int left;
    int top;
    const char* title;
};

TEST(WindowViewTest, LargestWholeFactorCentred) {
    const ViewCase cases[] = {
        {false, 1280, 800, 4, 0, 0, "NUBRIX"},
        {true, 1280, 800, 10, 80, 0, "NUBRIX (zoom 10x)"},
        {false, 1000, 700, 3, 20, 50, "NUBRIX"},
        {true, 1000, 700, 8, 52, 30, "NUBRIX (zoom 8x)"},
        {true, 3840, 2160, 27, 408, 0, "NUBRIX (zoom 27x)"},
        {false, 320, 200, 1, 0, 0, "NUBRIX"},
        {true, 320, 200, 2, 48, 20, "NUBRIX (zoom 2x)"},
        {true, 100, 70, 1, -6, -5, "NUBRIX (zoom 1x)"},  // too small: at least 1x, cut on both sides
    };
    for (const ViewCase& c : cases) {
        const WindowView view = windowView(c.zoomed, c.width, c.height);
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.zoomed ? " zoomed" : ""));
        EXPECT_EQ(view.shown, c.zoomed ? zoomArea : wholePage);
        EXPECT_EQ(view.zoomed(), c.zoomed);
        EXPECT_EQ(view.scale, c.scale);
        EXPECT_EQ(view.left, c.left);
        EXPECT_EQ(view.top, c.top);
        EXPECT_EQ(viewTitle(view), c.title);
    }
}

TEST(WindowViewTest, NoGridBelowSixTimes) {
    EXPECT_TRUE(gridLines(windowView(true, 5 * 112, 5 * 80)).empty());
    EXPECT_TRUE(gridLines(windowView(false, 1280, 800)).empty());
    EXPECT_FALSE(gridLines(windowView(true, 6 * 112, 6 * 80)).empty());
}

// Every grid line lies on the first window pixel of a canvas column (1 to 95) or row (1 to 63),
// spans the canvas exactly, and no two lines are the same.
void expectGridBetweenCanvasPixels(const WindowView& view) {
    const int s = view.scale;
    const int canvasLeft = view.left + (canvas.x - view.shown.x) * s;
    const int canvasTop = view.top + (canvas.y - view.shown.y) * s;
    std::set<int> columns;
    std::set<int> rows;
    for (const Area& line : gridLines(view)) {
        if (line.width == 1) {
            EXPECT_EQ(line.y, canvasTop);
            EXPECT_EQ(line.height, 64 * s);
            EXPECT_EQ((line.x - canvasLeft) % s, 0);
            columns.insert((line.x - canvasLeft) / s);
        } else {
            EXPECT_EQ(line.height, 1);
            EXPECT_EQ(line.x, canvasLeft);
            EXPECT_EQ(line.width, 96 * s);
            EXPECT_EQ((line.y - canvasTop) % s, 0);
            rows.insert((line.y - canvasTop) / s);
        }
    }
    ASSERT_EQ(columns.size(), 95u);
    ASSERT_EQ(rows.size(), 63u);
    EXPECT_EQ(*columns.begin(), 1);
    EXPECT_EQ(*columns.rbegin(), 95);
    EXPECT_EQ(*rows.begin(), 1);
    EXPECT_EQ(*rows.rbegin(), 63);
    EXPECT_EQ(gridLines(view).size(), 95u + 63u);
}

TEST(WindowViewTest, GridLinesBetweenTheCanvasPixels) {
    for (const WindowView& view :
         {windowView(true, 1280, 800), windowView(true, 6 * 112, 6 * 80), windowView(true, 1000, 700),
          windowView(false, 1920, 1200), windowView(false, 3840, 2160)}) {
        SCOPED_TRACE(testing::Message() << viewTitle(view) << " at " << view.scale << "x");
        expectGridBetweenCanvasPixels(view);
    }
}

TEST(WindowViewTest, GridAtTenTimesInTheFirstWindow) {
    // The zoomed 1280 x 800 window: zoomArea from window x 80; the canvas 8 page pixels further.
    const auto lines = gridLines(windowView(true, 1280, 800));
    ASSERT_EQ(lines.size(), 158u);
    EXPECT_EQ(lines.front(), (Area{80 + 80 + 10, 40, 1, 640}));
    EXPECT_EQ(lines[94], (Area{80 + 80 + 950, 40, 1, 640}));
    EXPECT_EQ(lines[95], (Area{160, 40 + 10, 960, 1}));
    EXPECT_EQ(lines.back(), (Area{160, 40 + 630, 960, 1}));
}

struct StepCase {
    int scale;
    int next;
    int previous;
    bool grid;
};

TEST(WindowViewTest, ZoomStepsGoToTheNextListedScaleAndStayAtTheEnds) {
    const StepCase cases[] = {
        {1, 2, 1, false}, {2, 3, 1, false},  {3, 4, 2, false},   {4, 6, 3, true},
        {6, 8, 4, true},  {8, 12, 6, true},  {12, 16, 8, true},  {16, 16, 12, true},
        {5, 6, 4, true},  {10, 12, 8, true}, {20, 16, 16, true}, {0, 1, 1, false},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << "x");
        EXPECT_EQ(nextZoomScale(c.scale), c.next);
        EXPECT_EQ(previousZoomScale(c.scale), c.previous);
        EXPECT_EQ(zoomStepGrid(c.scale), c.grid);
    }
    // Stepping up from 1x passes every scale once, in order, and stepping down comes back.
    std::vector<int> up{1};
    while (nextZoomScale(up.back()) != up.back()) up.push_back(nextZoomScale(up.back()));
    EXPECT_EQ(up, (std::vector<int>(zoomScales.begin(), zoomScales.end())));
    std::vector<int> down{zoomScales.back()};
    while (previousZoomScale(down.back()) != down.back()) down.push_back(previousZoomScale(down.back()));
    EXPECT_EQ(down, (std::vector<int>(zoomScales.rbegin(), zoomScales.rend())));
}

struct StepAreaCase {
    int scale;
    int cursorX;
    int cursorY;
    Area shown;  // canvas pixels
};

TEST(WindowViewTest, ZoomStepAreaCentredOnTheCursorAndKeptOnTheCanvas) {
    const StepAreaCase cases[] = {
        {1, 0, 0, {0, 0, 96, 64}},     {1, 95, 63, {0, 0, 96, 64}},   {0, 40, 20, {0, 0, 96, 64}},
        {2, 48, 32, {24, 16, 48, 32}}, {2, 0, 0, {0, 0, 48, 32}},     {2, 95, 63, {48, 32, 48, 32}},
        {3, 10, 10, {0, 0, 32, 22}},   {3, 50, 30, {34, 19, 32, 22}}, {3, 95, 63, {64, 42, 32, 22}},
        {4, 47, 31, {35, 23, 24, 16}}, {6, 90, 5, {80, 0, 16, 11}},   {8, 20, 40, {14, 36, 12, 8}},
        {12, 4, 3, {0, 0, 8, 6}},      {12, 5, 4, {1, 1, 8, 6}},      {12, 95, 63, {88, 58, 8, 6}},
        {16, 3, 2, {0, 0, 6, 4}},      {16, 50, 30, {47, 28, 6, 4}},  {16, 95, 63, {90, 60, 6, 4}},
    };
    for (const StepAreaCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << "x at " << c.cursorX << "," << c.cursorY);
        const Area shown = zoomStepArea(c.scale, c.cursorX, c.cursorY);
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(shown.contains(c.cursorX, c.cursorY));
        EXPECT_GE(shown.x, 0);
        EXPECT_GE(shown.y, 0);
        EXPECT_LE(shown.right(), 95);
        EXPECT_LE(shown.bottom(), 63);
    }
}

}  // namespace
}  // namespace nubrix::layout
