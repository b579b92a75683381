#include "layout/window_view.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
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

struct WholeCase {
    int width;
    int height;
    int scale;
    int left;
    int top;
};

TEST(WindowViewTest, TheWholePageAtTheLargestWholeFactorCentred) {
    const WholeCase cases[] = {
        {1280, 800, 4, 0, 0},   {1000, 700, 3, 20, 50},  {320, 200, 1, 0, 0},
        {384, 664, 1, 32, 232}, {100, 70, 1, -110, -65},  // too small: at least 1x, cut on both sides
    };
    for (const WholeCase& c : cases) {
        const WindowView view = windowView(c.width, c.height);
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(view.shown, wholePage);
        EXPECT_FALSE(view.zoomed());
        EXPECT_EQ(view.scale, c.scale);
        EXPECT_EQ(view.left, c.left);
        EXPECT_EQ(view.top, c.top);
        EXPECT_EQ(viewTitle(view), "NUBRIX");
        EXPECT_TRUE(gridLines(view).empty());
    }
}

struct ZoomedCase {
    int step;
    PagePixel centre;
    int width;
    int height;
    int scale;
    Area shown;
    int left;
    int top;
};

// A step is that many times the whole page's factor; the part shown fills the window in whole
// page pixels, around the centre, inside the zoomed area, and holds the whole canvas where it fits.
TEST(WindowViewTest, AZoomStepScalesTheWholePagesFactor) {
    const PagePixel middle{160, 100};
    const PagePixel topLeft{canvas.x, canvas.y};
    const PagePixel bottomRight{canvas.right(), canvas.bottom()};
    const ZoomedCase cases[] = {
        {2, middle, 1280, 800, 8, zoomArea, 192, 80},  // all of the zoomed area fits
        {2, topLeft, 1280, 800, 8, zoomArea, 192, 80},
        {3, topLeft, 1280, 800, 12, {107, 67, 106, 66}, 4, 4},  // the whole canvas and a little frame
        {4, topLeft, 1280, 800, 16, {104, 64, 80, 50}, 0, 0},   // kept inside the zoomed area
        {4, middle, 1280, 800, 16, {120, 75, 80, 50}, 0, 0},
        {16, middle, 1280, 800, 64, {150, 94, 20, 12}, 0, 16},
        {16, bottomRight, 1280, 800, 64, {196, 125, 20, 12}, 0, 16},
        {8, topLeft, 1000, 700, 24, {104, 64, 41, 29}, 8, 2},
        {2, middle, 320, 200, 2, zoomArea, 48, 20},
        {16, middle, 320, 200, 16, {150, 94, 20, 12}, 0, 4},
        {4, topLeft, 384, 664, 4, {112, 64, 96, 80}, 0, 172},  // a phone: the canvas fills the width
        {4, bottomRight, 384, 664, 4, {112, 64, 96, 80}, 0, 172},
        {4, topLeft, 820, 210, 4, {104, 64, 112, 52}, 186, 1},  // the phone turned
    };
    for (const ZoomedCase& c : cases) {
        const WindowView view = zoomedView(c.step, c.centre, c.width, c.height);
        SCOPED_TRACE(testing::Message() << c.step << "x in " << c.width << "x" << c.height << " at "
                                        << c.centre.x << "," << c.centre.y);
        EXPECT_TRUE(view.zoomed());
        EXPECT_EQ(view.step, c.step);
        EXPECT_EQ(view.scale, c.step * windowView(c.width, c.height).scale);
        EXPECT_EQ(view.scale, c.scale);
        EXPECT_EQ(view.shown, c.shown);
        EXPECT_EQ(view.left, c.left);
        EXPECT_EQ(view.top, c.top);
        EXPECT_TRUE(view.shown.contains(c.centre.x, c.centre.y));
        EXPECT_EQ(viewTitle(view), "NUBRIX (zoom " + std::to_string(c.step) + "x)");
        EXPECT_EQ(gridLines(view).empty(), c.step < 4);
    }
}

// Every grid line lies on the first window pixel of a canvas column (1 to 95) or row (1 to 63),
// spans the canvas exactly, and no two lines are the same: the phone's view holds it all.
TEST(WindowViewTest, GridLinesBetweenTheCanvasPixels) {
    const WindowView view = zoomedView(4, {canvas.x, canvas.y}, 384, 664);
    const int canvasTop = view.top + (canvas.y - view.shown.y) * 4;
    std::set<int> columns;
    std::set<int> rows;
    for (const Area& line : gridLines(view)) {
        if (line.width == 1) {
            EXPECT_EQ(line.y, canvasTop);
            EXPECT_EQ(line.height, 64 * 4);
            EXPECT_EQ(line.x % 4, 0);
            columns.insert(line.x / 4);
        } else {
            EXPECT_EQ(line.height, 1);
            EXPECT_EQ(line.x, 0);
            EXPECT_EQ(line.width, 96 * 4);
            EXPECT_EQ((line.y - canvasTop) % 4, 0);
            rows.insert((line.y - canvasTop) / 4);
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

TEST(WindowViewTest, GridOverThePartOfTheCanvasShown) {
    // 16x of the 1280 x 800 window at the top-left corner: page pixels 104 to 123 and 64 to 75,
    // from window (0, 16); the canvas's columns 0 to 11 and rows 0 to 7 of it, from (512, 272).
    const auto lines = gridLines(zoomedView(16, {canvas.x, canvas.y}, 1280, 800));
    ASSERT_EQ(lines.size(), 11u + 7u);
    EXPECT_EQ(lines.front(), (Area{512 + 64, 272, 1, 8 * 64}));
    EXPECT_EQ(lines[10], (Area{512 + 11 * 64, 272, 1, 8 * 64}));
    EXPECT_EQ(lines[11], (Area{512, 272 + 64, 12 * 64, 1}));
    EXPECT_EQ(lines.back(), (Area{512, 272 + 7 * 64, 12 * 64, 1}));
    // In the middle of the canvas the view's edges cut it: a line on each column and row shown.
    const WindowView middle = zoomedView(16, {160, 100}, 1280, 800);
    const auto cut = gridLines(middle);
    ASSERT_EQ(cut.size(), 20u + 12u);
    EXPECT_EQ(cut.front(), (Area{0, 16, 1, 12 * 64}));
    EXPECT_EQ(cut[20], (Area{0, 16, 20 * 64, 1}));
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

TEST(WindowViewTest, TheZoomCommandsStep) {
    using pc::HostCommand;
    EXPECT_EQ(zoomStepAfter(HostCommand::zoomIn, 1), 2);
    EXPECT_EQ(zoomStepAfter(HostCommand::zoomIn, 16), 16);
    EXPECT_EQ(zoomStepAfter(HostCommand::zoomOut, 6), 4);
    EXPECT_EQ(zoomStepAfter(HostCommand::zoomOut, 1), 1);
    EXPECT_EQ(zoomStepAfter(HostCommand::zoomReset, 12), 1);
    EXPECT_EQ(zoomStepAfter(HostCommand::undo, 4), std::nullopt);
    EXPECT_EQ(zoomStepAfter(HostCommand::preview, 4), std::nullopt);
}

// The edit loop's page with the cursor at a canvas position, and a menu's page.
PagePixels editLoopPage(int column, int row) {
    PagePixels page{};
    page[static_cast<std::size_t>((canvas.y + row) * pageWidth + canvas.x + column)] = 3;
    return page;
}

TEST(WindowViewTest, TheZoomIsCentredOnTheCursorAndStaysWhileTheCursorIsInView) {
    Zoom zoom;
    zoom.showPage(editLoopPage(50, 30));
    EXPECT_EQ(zoom.view(1280, 800).step, 1);
    EXPECT_FALSE(zoom.take(pc::HostCommand::pencil, editLoopPage(50, 30)));
    for (const int step : {2, 3, 4, 6, 8, 12, 16, 16}) {
        ASSERT_TRUE(zoom.take(pc::HostCommand::zoomIn, editLoopPage(50, 30)));
        EXPECT_EQ(zoom.step(), step);
    }
    // Centred on the cursor, page pixel (162, 98).
    const WindowView first = zoom.view(1280, 800);
    EXPECT_EQ(first.scale, 64);
    EXPECT_EQ(first.shown, (Area{152, 92, 20, 12}));
    // The cursor moves inside the view: the view stays, so what lies under the pointer does.
    zoom.showPage(editLoopPage(59, 35));
    EXPECT_EQ(zoom.view(1280, 800).shown, first.shown);
    // It leaves the view: the view centres on it again.
    zoom.showPage(editLoopPage(60, 35));
    EXPECT_EQ(zoom.view(1280, 800).shown, (Area{162, 97, 20, 12}));
    // The menu brings the whole page; after it the step is back where it was.
    PagePixels menu = editLoopPage(60, 35);
    menu[static_cast<std::size_t>(9 * pageWidth + 9)] = 3;
    zoom.showPage(menu);
    EXPECT_EQ(zoom.view(1280, 800).step, 1);
    EXPECT_EQ(zoom.view(1280, 800).shown, wholePage);
    zoom.showPage(editLoopPage(60, 35));
    EXPECT_EQ(zoom.view(1280, 800).shown, (Area{162, 97, 20, 12}));
    // A step out centres on the cursor too; Ctrl+0's command goes back to the whole page.
    ASSERT_TRUE(zoom.take(pc::HostCommand::zoomOut, editLoopPage(0, 0)));
    EXPECT_EQ(zoom.view(1280, 800).shown, (Area{104, 64, 26, 16}));
    ASSERT_TRUE(zoom.take(pc::HostCommand::zoomReset, editLoopPage(0, 0)));
    EXPECT_EQ(zoom.step(), 1);
    EXPECT_EQ(zoom.view(1280, 800).shown, wholePage);
}

}  // namespace
}  // namespace nubrix::layout
