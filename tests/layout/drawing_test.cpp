// The tools' pixels against models of their own: Bresenham's line by its defining property, the
// ellipse by its equation and its symmetry, the transforms by what undoes them, the keys by an
// edit loop that acts on them.
#include "layout/drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>

namespace nubrix::layout {
namespace {

using Points = std::set<std::pair<int, int>>;

// Turns the vector into a set, which drops order and repeats, so comparisons ask only which pixels
// are lit and a tool that returns a pixel twice still passes.
Points asSet(const std::vector<CanvasPoint>& points) {
    Points set;
    for (const CanvasPoint& p : points) set.insert({p.column, p.row});
    return set;
}

// The seed is fixed, so a failing trial number can be run again with the same standard library.
// The distributions are free to give other points with another library, so no check may rest on a
// particular pair.
TEST(DrawingPixels, ALineIsEightConnectedAndEachPixelTheNearestToTheTrueLine) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> column(0, 95), row(0, 63);
    for (int trial = 0; trial < 500; ++trial) {
        const CanvasPoint a{column(random), row(random)}, b{column(random), row(random)};
        const std::vector<CanvasPoint> line = linePixels(a, b);
        const int dx = b.column - a.column, dy = b.row - a.row;
        const int steps = std::max(std::abs(dx), std::abs(dy));
        // One pixel for each step along the longer axis plus the start: (2, 3) to (7, 5) has
        // distances 5 and 2, so 6 pixels. A wrong size ends the test here, before front() and
        // back() are called on what might be an empty vector.
        ASSERT_EQ(static_cast<int>(line.size()), steps + 1);
        EXPECT_EQ(line.front(), a);
        EXPECT_EQ(line.back(), b);
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (i > 0) {
                EXPECT_EQ(std::max(std::abs(line[i].column - line[i - 1].column),
                                   std::abs(line[i].row - line[i - 1].row)),
                          1);
            }
            // Along the major axis one pixel a step; across it at most half a pixel off.
            const bool xMajor = std::abs(dx) >= std::abs(dy);
            // Equal end points give steps = 0 and a single pixel, and the 0 keeps the division out
            // of that case.
            const double t = steps == 0 ? 0 : static_cast<double>(i) / steps;
            const double across = xMajor ? a.row + t * dy - line[i].row : a.column + t * dx - line[i].column;
            // At an exact tie either neighbour is accepted: from (0, 0) to (2, 1) the true row at
            // column 1 is 0.5, so rows 0 and 1 both pass. The 1e-9 only absorbs rounding.
            EXPECT_LE(std::abs(across), 0.5 + 1e-9) << trial;
        }
    }
}

// The corners are inclusive, so a box spans w + 1 by h + 1 pixels, and a w or h of 0 is a single
// column or row. The widths come out both even and odd, so boxes with and without a middle column
// are tried.
TEST(DrawingPixels, AnEllipseFitsItsBoxIsSymmetricAndLiesOnItsCurve) {
    for (int w = 0; w < 40; w += 3) {
        for (int h = 0; h < 30; h += 2) {
            const CanvasPoint a{10, 5}, b{10 + w, 5 + h};
            // The corners are swapped here and not in the filled call, so the result must not
            // depend on which corner comes first.
            const Points outline = asSet(ellipsePixels(b, a, false));
            const Points filled = asSet(ellipsePixels(a, b, true));
            ASSERT_FALSE(outline.empty());
            // Start values outside all the boxes, whose columns run from 10 to 49 and rows from 5
            // to 33. The outline is known not to be empty, so the loop replaces all four.
            int left = 99, right = -1, top = 99, bottom = -1;
            for (const auto& [x, y] : outline) {
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                bottom = std::max(bottom, y);
                // Mirrored about the box's centre lines.
                EXPECT_TRUE(outline.contains({a.column + b.column - x, y})) << w << "x" << h;
                // Adding the two edges and subtracting mirrors a coordinate: with rows 5 to 9, row
                // 6 goes to 14 - 6 = 8 and row 7 to itself.
                EXPECT_TRUE(outline.contains({x, a.row + b.row - y})) << w << "x" << h;
                // Near the curve: inside it grown by three quarters of a pixel, outside it shrunk by one.
                const double rx = w / 2.0, ry = h / 2.0, cx = a.column + rx, cy = a.row + ry;
                // The added 0.75 also keeps the divisor above zero when the box is a single column
                // or row.
                const double grownX = (x - cx) / (rx + 0.75), grownY = (y - cy) / (ry + 0.75);
                EXPECT_LE(grownX * grownX + grownY * grownY, 1.0 + 1e-9) << w << "x" << h;
                // Small boxes skip the inner bound: a height of 2 gives ry = 1, and the shrunk
                // radius would be 0.
                if (rx >= 2 && ry >= 2) {
                    const double shrunkX = (x - cx) / (rx - 1), shrunkY = (y - cy) / (ry - 1);
                    EXPECT_GE(shrunkX * shrunkX + shrunkY * shrunkY, 1.0)
                        << w << "x" << h << " at " << x << "," << y;
                }
            }
            EXPECT_EQ(std::pair(left, right), std::pair(a.column, b.column)) << w << "x" << h;
            EXPECT_EQ(std::pair(top, bottom), std::pair(a.row, b.row)) << w << "x" << h;
            // Filled: the outline and every pixel between its ends on a row.
            for (const auto& p : outline) EXPECT_TRUE(filled.contains(p));
            // Fails for a filled pixel that lies beyond the outline's ends on its row, or on a row
            // the outline doesn't reach.
            for (const auto& [x, y] : filled) {
                bool leftEnd = false, rightEnd = false;
                for (const auto& [ox, oy] : outline) {
                    leftEnd = leftEnd || (oy == y && ox <= x);
                    rightEnd = rightEnd || (oy == y && ox >= x);
                }
                EXPECT_TRUE(leftEnd && rightEnd) << x << "," << y;
            }
        }
    }
    // A circle of radius 3: the rows' half-widths of the round disc.
    const Points circle = asSet(ellipsePixels({0, 0}, {6, 6}, false));
    // The bounds above leave room for more than one outline, so this case fixes the exact pixels,
    // with the centre at (3, 3).
    const Points expected{{2, 0}, {3, 0}, {4, 0}, {1, 1}, {5, 1}, {0, 2}, {6, 2}, {0, 3},
                          {6, 3}, {0, 4}, {6, 4}, {1, 5}, {5, 5}, {2, 6}, {3, 6}, {4, 6}};
    EXPECT_EQ(circle, expected);
}

TEST(DrawingPixels, RectanglesSquaresTextAndTheMirror) {
    // Given as top-right and bottom-left, the corners still span columns 1 to 3 and rows 1 to 3: 9
    // pixels, or 8 without the middle one.
    EXPECT_EQ(rectanglePixels({3, 1}, {1, 3}, false).size(), 8u);
    EXPECT_EQ(rectanglePixels({3, 1}, {1, 3}, true).size(), 9u);
    // The larger distance is used on both axes, each with its own direction: 4 right and 2 up
    // become 4 right and 4 up. Below, 3 left and 10 down become 10 left and 10 down.
    EXPECT_EQ(squareCorner({10, 10}, {14, 8}), (CanvasPoint{14, 6}));
    EXPECT_EQ(squareCorner({10, 10}, {7, 20}), (CanvasPoint{0, 20}));
    // 'A' of the font, from the cell's top-left.
    const Points a = asSet(textPixels({0, 0}, "A"));
    EXPECT_TRUE(a.contains({2, 0}) || a.contains({3, 0}));
    EXPECT_FALSE(a.contains({0, 0}));
    EXPECT_EQ(asSet(textPixels({8, 0}, "A")).size(), a.size());
    EXPECT_TRUE(textPixels({0, 0}, " ").empty());
    // A column c mirrors to 95 - c and a row r to 63 - r, so (1, 2) gives 94 and 61. The
    // horizontal mirror below keeps the column and flips the row.
    const Points both = asSet(mirrored({{1, 2}}, Mirror::both));
    EXPECT_EQ(both, (Points{{1, 2}, {94, 2}, {1, 61}, {94, 61}}));
    EXPECT_EQ(asSet(mirrored({{1, 2}}, Mirror::horizontal)), (Points{{1, 2}, {1, 61}}));
    Mirror m = Mirror::none;
    for (int i = 0; i < 4; ++i) m = nextMirror(m);
    EXPECT_EQ(m, Mirror::none);
}

// Lights about a third of the pixels. The generator is passed by reference, so each call carries
// on its sequence and gives another picture.
CanvasBits randomBits(std::mt19937& random) {
    CanvasBits bits;
    for (int row = 0; row < 64; ++row)
        for (int column = 0; column < 96; ++column) bits.set({column, row}, random() % 3 == 0);
    return bits;
}

TEST(DrawingPixels, EachTransformIsUndoneByItsOppositeAndKeepsTheRestOfThePicture) {
    std::mt19937 random(11);
    // A quarter turn is undone by three more, which complete the circle. Clearing can't be undone,
    // so it is left out here and checked at the end of the test.
    const struct {
        Transform how;
        Transform back;
        int times;  // how often back is applied
    } cases[] = {
        {Transform::flipHorizontal, Transform::flipHorizontal, 1},
        {Transform::flipVertical, Transform::flipVertical, 1},
        {Transform::rotate180, Transform::rotate180, 1},
        {Transform::rotate90, Transform::rotate90, 3},
        {Transform::shiftUp, Transform::shiftDown, 1},
        {Transform::shiftLeft, Transform::shiftRight, 1},
        {Transform::invert, Transform::invert, 1},
    };
    for (const auto& c : cases) {
        const CanvasBits start = randomBits(random);
        for (const CanvasRegion region :
             {wholeCanvas, CanvasRegion{5, 7, 20, 22}, CanvasRegion{90, 60, 95, 63}}) {
            CanvasBits bits = start;
            transform(bits, region, c.how);
            if (c.how != Transform::rotate90 || region.width() == region.height()) {
                // A transform that did nothing would pass the round trip below, so a change is
                // required first. The quarter turn is excused on the 96 x 64 and 6 x 4 regions,
                // which it can't map onto themselves.
                EXPECT_FALSE(bits == start) << static_cast<int>(c.how);
            }
            for (int i = 0; i < c.times; ++i) transform(bits, region, c.back);
            EXPECT_TRUE(bits == start) << static_cast<int>(c.how);
        }
        // Outside the region nothing changes.
        CanvasBits bits = start;
        // A square of 16 x 16, bounds included, so the quarter turn is tested here as well.
        transform(bits, {5, 7, 20, 22}, c.how);
        for (int row = 0; row < 64; ++row) {
            for (int column = 0; column < 96; ++column) {
                if (column < 5 || column > 20 || row < 7 || row > 22) {
                    EXPECT_EQ(bits.at({column, row}), start.at({column, row}));
                }
            }
        }
    }
    // The quarter turn and the shifts on a small case, pixel by pixel.
    CanvasBits bits;
    // The calls below build on one another: the lit pixel goes from (0, 0) to (1, 0), (1, 63) and
    // (3, 63), so one failure can bring on the later ones.
    bits.set({0, 0}, true);  // the top-left of a 2 x 2 region goes to its top-right
    transform(bits, {0, 0, 1, 1}, Transform::rotate90);
    EXPECT_TRUE(bits.at({1, 0}));
    EXPECT_FALSE(bits.at({0, 0}));
    transform(bits, wholeCanvas, Transform::shiftUp);  // row 0 comes in at the bottom
    EXPECT_TRUE(bits.at({1, 63}));
    transform(bits, wholeCanvas, Transform::shiftRight);
    transform(bits, wholeCanvas, Transform::shiftRight);
    EXPECT_TRUE(bits.at({3, 63}));
    transform(bits, wholeCanvas, Transform::clear);
    EXPECT_TRUE(bits == CanvasBits{});
}

TEST(DrawingPixels, APasteCoversWhatItShouldAndTheKeysMakeTheTarget) {
    std::mt19937 random(3);
    const CanvasBits source = randomBits(random);
    const Clip clip = copyRegion(source, {10, 10, 19, 14});
    for (const bool opaque : {false, true}) {
        CanvasBits bits = randomBits(random);
        const CanvasBits before = bits;
        // The clip is 10 x 5, so it would reach column 99 and row 64; only columns 90 to 95 and
        // rows 60 to 63 land on the canvas.
        paste(bits, clip, {90, 60}, opaque);  // partly off the canvas
        for (int row = 0; row < 64; ++row) {
            for (int column = 0; column < 96; ++column) {
                const bool in = column >= 90 && row >= 60;
                // Canvas (90, 60) shows source (10, 10), hence the offsets 80 and 50. Testing `in`
                // first keeps negative positions away from source.at.
                const bool lit = in && source.at({column - 80, row - 50});
                EXPECT_EQ(bits.at({column, row}),
                          in ? (lit || (!opaque && before.at({column, row}))) : before.at({column, row}));
            }
        }
    }
    // The keys, acted on as the edit loop acts (the pen off): the target, and the cursor where
    // they leave it.
    for (int trial = 0; trial < 20; ++trial) {
        const CanvasBits now = randomBits(random), target = randomBits(random);
        CanvasPoint at{static_cast<int>(random() % 96), static_cast<int>(random() % 64)};
        CanvasPoint cursor = at;
        CanvasBits edited = now;
        for (const pc::BiosKey key : keysToTarget(now, target, at)) {
            // A space flips the pixel under the cursor, so a key list that visits a pixel twice
            // and flips it both times leaves it unchanged.
            if (key.character == ' ') edited.set(cursor, !edited.at(cursor));
            if (key == pc::BiosKey{0, 72}) --cursor.row;
            if (key == pc::BiosKey{0, 80}) ++cursor.row;
            if (key == pc::BiosKey{0, 75}) --cursor.column;
            if (key == pc::BiosKey{0, 77}) ++cursor.column;
            // Checked after every key, so a path that leaves the canvas even for one step fails
            // before the next key can use that position.
            ASSERT_TRUE(CanvasBits::inside(cursor));
        }
        EXPECT_TRUE(edited == target);
        EXPECT_EQ(cursor, at);
    }
}

}  // namespace
}  // namespace nubrix::layout
