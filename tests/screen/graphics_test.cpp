/*
 * These tests check pixel access, boxes, mode switches, flood fill and the record of written rows
 * on a page of 320 by 200 pixels, counted from 0. Pictures are drawn through Screen and read back
 * with getPixel or counted by colour, so most expectations are small sums of pixel counts. Fixture
 * tests begin in graphics mode; the tests that need a missing window or a small fill queue
 * construct a Screen of their own. A fill stops at pixels of its own colour, at the page edges and
 * at the optional area.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "core/run_time_error.h"
#include "screen_fixture.h"

namespace nubrix {
namespace {

using GraphicsTest = ScreenFixture;

TEST_F(GraphicsTest, PixelsAtAndPastThePageEdges) {
    screen.setPixel(319, 199, 1);
    screen.setPixel(0, 0, 2);
    // Writes off the page are ignored and reads there give -1. The final count of colour 3 shows
    // that (320, 10) did not run over into the start of the next row.
    screen.setPixel(320, 10, 3);
    screen.setPixel(-1, 5, 3);
    EXPECT_EQ(screen.getPixel(319, 199), 1);
    EXPECT_EQ(screen.getPixel(0, 0), 2);
    EXPECT_EQ(screen.getPixel(320, 10), -1);
    EXPECT_EQ(screen.getPixel(5, 200), -1);
    EXPECT_EQ(screen.getPixel(-1, 5), -1);
    EXPECT_EQ(countColour(3), 0);
}

TEST_F(GraphicsTest, ColoursAreNormalisedAndCoordinatesRoundHalfToEven) {
    // The results match taking the colour modulo 256 and then capping it at 3: -1 becomes 255 and
    // draws 3, while 256 becomes 0 and 257 becomes 1.
    const struct {
        int colour;
        int drawn;
    } colours[] = {{0, 0}, {1, 1}, {3, 3}, {4, 3}, {7, 3}, {255, 3}, {-1, 3}, {256, 0}, {257, 1}};
    for (const auto& c : colours) {
        screen.setPixel(10, 10, c.colour);
        EXPECT_EQ(screen.getPixel(10, 10), c.drawn) << "colour " << c.colour;
    }
    // Both halves go to the even neighbour: 112.5 down to 112 and 113.5 up to 114.
    screen.setPixel(112.5, 20, 1);
    screen.setPixel(113.5, 21, 1);
    EXPECT_EQ(screen.getPixel(112, 20), 1);
    EXPECT_EQ(screen.getPixel(114, 21), 1);
    EXPECT_EQ(screen.getPixel(113, 21), 0);
    EXPECT_EQ(screen.getPixel(1e9, 0), -1);
}

TEST_F(GraphicsTest, FrameRingsAreNestedAndCornerOrderDoesNotMatter) {
    // The inner ring is given with its bottom right corner first, and must come out the same as
    // with ordered corners.
    screen.drawBox(208, 132, 111, 67, 2);
    screen.drawBox(110, 66, 209, 133, 1);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool inner = (x == 111 || x == 208) && y >= 67 && y <= 132;
            const bool innerH = (y == 67 || y == 132) && x >= 111 && x <= 208;
            const bool outer = (x == 110 || x == 209) && y >= 66 && y <= 133;
            const bool outerH = (y == 66 || y == 133) && x >= 110 && x <= 209;
            const int expected = (outer || outerH) ? 1 : (inner || innerH) ? 2 : 0;
            // A fatal check stops at the first wrong pixel, which avoids up to 64000 messages.
            ASSERT_EQ(screen.getPixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(GraphicsTest, BoxesAreCutToThePage) {
    screen.fillBox(300, 190, 400, 300, 2);
    EXPECT_EQ(countColour(2), 20 * 10);
    // Edges off the page are left out, not pulled to the page border. The right edge and the
    // bottom edge show 11 pixels each and share the corner, so 21 remain.
    screen.drawBox(-10, -10, 10, 10, 1);  // only the right and bottom edges are on the page
    EXPECT_EQ(countColour(1), 11 + 11 - 1);
    screen.fillBox(400, 400, 500, 500, 3);
    screen.drawBox(-5, -5, -1, -1, 3);
    EXPECT_EQ(countColour(3), 0);
    screen.fillBox(0, 0, 109, 199, 1);
    // The reversed corners must clear the same area, which also holds the frame drawn above.
    screen.fillBox(109, 199, 0, 0, 0);
    EXPECT_EQ(countColour(1), 0);
}

TEST_F(GraphicsTest, PixelOperationsInTextModeRaiseFive) {
    screen.setScreenMode(0);
    // Each lambda has its own type, so the list wraps them in std::function to run them through
    // one loop.
    for (auto operation : std::initializer_list<std::function<void()>>{
             [&] { screen.setPixel(1, 1, 1); }, [&] { (void)screen.getPixel(1, 1); },
             [&] { screen.drawBox(0, 0, 1, 1, 1); }, [&] { screen.fillBox(0, 0, 1, 1, 1); },
             [&] { screen.floodFill(1, 1, 1); }}) {
        expectError(5, operation);
    }
}

TEST_F(GraphicsTest, ModeSwitchClearsThePageOnlyWhenTheModeChanges) {
    screen.setPixel(5, 5, 3);
    // Asking for the current mode again must keep the picture; only the round trip through text
    // mode clears it.
    screen.setScreenMode(1);
    EXPECT_EQ(screen.getPixel(5, 5), 3);
    screen.setScreenMode(0);
    EXPECT_FALSE(display.windowOpen);
    EXPECT_EQ(screen.console().gridWidth, 40);
    screen.setScreenMode(1);
    EXPECT_EQ(screen.getPixel(5, 5), 0);
}

TEST(GraphicsModeSwitch, NoWindowRaisesFiveAndChangesNothing) {
    host::MemoryDisplay display;
    // The refusal must happen before any state changes, so the mode is still 0 and the screen is
    // not taken afterwards.
    display.windowAvailable = false;
    host::MemoryKeyboard keyboard;
    host::MemoryStreams console;
    Screen screen(display, keyboard, console);
    try {
        screen.setScreenMode(1);
        FAIL() << "no error";
    } catch (const RunTimeError& error) {
        EXPECT_EQ(error.number(), 5);
    }
    EXPECT_EQ(screen.screenMode(), 0);
    EXPECT_FALSE(screen.screenTaken());
}

// Flood fill.

class FloodFillTest : public ScreenFixture {
protected:
    // Draws a picture given as rows of '.' (0), '#' (1) and '+' (2) with its top-left at (x0, y0).
    void draw(int x0, int y0, std::initializer_list<std::string_view> rows) {
        // The dots are written as colour 0, so a picture also erases what was under it.
        int y = y0;
        for (std::string_view row : rows) {
            for (int x = 0; x < static_cast<int>(row.size()); ++x)
                screen.setPixel(x0 + x, y, row[x] == '#' ? 1 : row[x] == '+' ? 2 : 0);
            ++y;
        }
    }
    std::string read(int x0, int y0, int w, int h) {
        std::string out;
        for (int y = y0; y < y0 + h; ++y) {
            // The colour is the index into the four symbols. The area read must lie on the page,
            // because getPixel returns -1 outside it and that is no valid index.
            for (int x = x0; x < x0 + w; ++x) out += ".#+*"[screen.getPixel(x, y)];
            out += '\n';
        }
        return out;
    }
};

TEST_F(FloodFillTest, FillsTheInsideOfAClosedShapeOnly) {
    // The seed's pocket joins the right-hand one only through the lower row, so the fill has to go
    // down and come back up. The pixel of colour 2 is painted over, because only the fill colour
    // acts as a border.
    draw(10, 10, {"#######", "#..#..#", "#.##+.#", "#.....#", "#######"});
    screen.floodFill(11, 11, 1);
    EXPECT_EQ(read(9, 9, 9, 7),
              ".........\n"
              ".#######.\n"
              ".#######.\n"
              ".#######.\n"
              ".#######.\n"
              ".#######.\n"
              ".........\n");
}

TEST_F(FloodFillTest, ADiagonalLineClosesAnArea) {
    // Pixels join by their sides, not by their corners. The fill therefore takes the three pixels
    // above the diagonal and does not slip through it.
    draw(0, 0, {"..#.", ".#..", "#...", "...."});
    screen.floodFill(0, 0, 1);
    EXPECT_EQ(read(0, 0, 4, 4), "###.\n##..\n#...\n....\n");
}

TEST_F(FloodFillTest, ASeedOnABorderPixelFillsNothing) {
    draw(0, 0, {".#."});
    screen.floodFill(1, 0, 1);
    // A seed off the page is ignored in the same way as one on the border.
    screen.floodFill(400, 0, 1);
    EXPECT_EQ(countColour(1), 1);
}

TEST_F(FloodFillTest, AnOpenPageIsFilledWhole) {
    screen.floodFill(160, 100, 3);
    EXPECT_EQ(countColour(3), 320 * 200);
}

TEST_F(FloodFillTest, ASpiralReachesEveryCornerOfItsArea) {
    // A maze whose runs turn back on themselves, which needs the spans looking back the other way.
    draw(0, 0,
         {"...........", ".#########.", ".#.......#.", ".#.#####.#.", ".#.#...#.#.", ".#.#.#.#.#.",
          ".#...#...#.", ".#########.", "..........."});
    // The rest of the page is filled with colour 1, so the count of colour 0 covers the 11 by 9
    // maze alone.
    screen.fillBox(11, 0, 319, 199, 1);
    screen.fillBox(0, 9, 10, 199, 1);
    screen.floodFill(4, 4, 1);
    EXPECT_EQ(countColour(0), 2 * 11 + 2 * 7);  // only the ring outside the maze stays
}

TEST_F(FloodFillTest, TheAreaActsAsABorder) {
    screen.drawBox(110, 66, 209, 133, 1);
    screen.drawBox(111, 67, 208, 132, 2);
    const PixelRect canvas{112, 68, 207, 131};
    screen.floodFill(112, 68, 1, canvas);
    // The inner ring is 98 by 66 pixels and keeps its colour. Colour 1 is then the outer ring of
    // 100 by 68 plus the 96 by 64 canvas.
    EXPECT_EQ(countColour(2), 2 * 98 + 2 * 64);
    EXPECT_EQ(countColour(1), 2 * 100 + 2 * 66 + 96 * 64);
    // Without the area the fill runs through the inner ring and stops at the outer one.
    screen.fillBox(112, 68, 207, 131, 0);
    // The canvas had to be cleared first, since a seed already in colour 1 would fill nothing. Now
    // the inner ring is painted over as well, and colour 0 remains only outside the 100 by 68
    // frame.
    screen.floodFill(112, 68, 1);
    EXPECT_EQ(countColour(2), 0);
    EXPECT_EQ(countColour(0), 320 * 200 - 100 * 68);
}

TEST(FloodFillQueue, AFullQueueRaisesSevenAndKeepsWhatWasPainted) {
    host::MemoryDisplay display;
    host::MemoryKeyboard keyboard;
    host::MemoryStreams console;
    Screen screen(display, keyboard, console, ScreenLimits{.fillQueueSpans = 3});
    screen.setScreenMode(1);
    // Vertical bars split every row into many runs, each queued as a span of its own.
    for (int x = 1; x < 320; x += 2) screen.drawBox(x, 1, x, 199, 1);
    try {
        screen.floodFill(0, 100, 1);
        FAIL() << "no error";
    } catch (const RunTimeError& error) {
        EXPECT_EQ(error.number(), 7);
    }
    EXPECT_EQ(screen.getPixel(0, 100), 1);

    Screen tiny(display, keyboard, console, ScreenLimits{.fillQueueSpans = 1});
    tiny.setScreenMode(1);
    EXPECT_THROW(tiny.floodFill(-5, -5, 1), RunTimeError);  // even with the seed off the page
}

// Whoever copies part of the page learns from takeWrittenRows which rows to copy again: every
// kind of write marks its rows, and a take clears only the rows it gave.
TEST_F(GraphicsTest, TakenRowsAreTheRowsWrittenSinceTheLastTake) {
    // Bit n of a take stands for row top + n, and a take covers up to 64 rows. The 64-bit one is
    // needed because bits above 31 are set.
    const auto rows = [](std::initializer_list<int> numbers) {
        std::uint64_t bits = 0;
        for (const int n : numbers) bits |= std::uint64_t{1} << n;
        return bits;
    };
    // The mode switch cleared the whole page; a take stops at its end.
    EXPECT_EQ(screen.takeWrittenRows(0), ~std::uint64_t{0});
    EXPECT_EQ(screen.takeWrittenRows(64), ~std::uint64_t{0});
    EXPECT_EQ(screen.takeWrittenRows(128), ~std::uint64_t{0});
    // Only rows 192 to 199 exist here, so the upper 56 bits stay clear.
    EXPECT_EQ(screen.takeWrittenRows(192), rows({0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(screen.takeWrittenRows(68), 0u);
    // Each expected bit is the written row minus top. Row 70 taken from 68 is bit 2, and the box
    // on rows 127 to 131 gives bits 59 to 63. The frame begins at row 60, but a take from 64 shows
    // only its rows 64 to 70.
    const struct {
        const char* what;
        std::function<void(Screen&)> write;
        int top;
        std::uint64_t expected;
    } cases[] = {
        {"a pixel", [](Screen& s) { s.setPixel(150, 70, 1); }, 68, rows({2})},
        {"a pixel off the page", [](Screen& s) { s.setPixel(150, 200, 1); }, 136, 0},
        {"a box's rows", [](Screen& s) { s.fillBox(0, 127, 5, 131, 1); }, 68, rows({59, 60, 61, 62, 63})},
        {"a frame", [](Screen& s) { s.drawBox(10, 60, 20, 70, 2); }, 64, rows({0, 1, 2, 3, 4, 5, 6})},
        {"a fill",
         [](Screen& s) {
             s.floodFill(50, 140, 1, PixelRect{40, 138, 60, 141});
         },
         136, rows({2, 3, 4, 5})},
        {"a character cell",
         [](Screen& s) {
             // Text row 10 covers pixel rows 72 to 79, which are bits 4 to 11 from 68.
             s.locate(10, 3);
             s.printText("A");
         },
         68, rows({4, 5, 6, 7, 8, 9, 10, 11})},
        {"the row past the words' edge", [](Screen& s) { s.setPixel(0, 128, 3); }, 100, rows({28})},
    };
    for (const auto& c : cases) {
        // These four takes cover the whole page and clear marks left by the case before, such as
        // the frame's rows 60 to 63.
        for (const int top : {0, 64, 128, 192}) screen.takeWrittenRows(top);
        c.write(screen);
        EXPECT_EQ(screen.takeWrittenRows(c.top), c.expected) << c.what;
        EXPECT_EQ(screen.takeWrittenRows(c.top), 0u) << c.what << ", taken twice";
    }
    // Rows outside a take keep their marks.
    screen.setPixel(0, 10, 1);
    screen.setPixel(0, 100, 1);
    // Row 100 is bit 32 from 68. Row 10 lies before this take, so its mark must still be there for
    // the next one.
    EXPECT_EQ(screen.takeWrittenRows(68), rows({32}));
    EXPECT_EQ(screen.takeWrittenRows(0), rows({10}));
}

}  // namespace
}  // namespace nubrix
