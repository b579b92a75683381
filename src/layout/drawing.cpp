/*
 * Computes the pixels of shapes, text, transforms and pastes, and the arrow and Space keys that
 * turn one canvas into another. Shapes come back as lists of points that may repeat or lie off the
 * canvas, and light and paste leave out what is outside. CanvasBits::at and set do no such check,
 * so regions handed to transform and copyRegion must lie on the canvas. keysToTarget compares two
 * whole canvases and travels with movesTo, and both advance the caller's cursor position as they
 * add keys.
 */
#include "layout/drawing.h"

#include <algorithm>
#include <cstdlib>

#include "pc/font.h"

namespace nubrix::layout {
namespace {

constexpr pc::BiosKey upKey{0, 72};
constexpr pc::BiosKey downKey{0, 80};
constexpr pc::BiosKey leftKey{0, 75};
constexpr pc::BiosKey rightKey{0, 77};
constexpr pc::BiosKey spaceKey{' ', 57};

}  // namespace

// The inside test matters because set computes a plain index: column 96 of row 0 would land on
// column 0 of row 1.
void CanvasBits::light(const std::vector<CanvasPoint>& points) {
    for (const CanvasPoint& p : points) {
        if (inside(p)) set(p, true);
    }
}

CanvasRegion regionBetween(CanvasPoint a, CanvasPoint b) {
    return {std::min(a.column, b.column), std::min(a.row, b.row), std::max(a.column, b.column),
            std::max(a.row, b.row)};
}

// Both ends are in the result, and a equal to b gives one point. From (0,0) to (3,1), dx is 3, dy
// is -1 and the error starts at 2; the points are (0,0), (1,0), (2,1) and (3,1).
std::vector<CanvasPoint> linePixels(CanvasPoint a, CanvasPoint b) {
    const int dx = std::abs(b.column - a.column);
    const int dy = -std::abs(b.row - a.row);
    const int sx = a.column < b.column ? 1 : -1;
    const int sy = a.row < b.row ? 1 : -1;
    std::vector<CanvasPoint> points;
    for (int err = dx + dy;;) {
        points.push_back(a);
        if (a == b) return points;
        // Taken before either branch changes err, so both tests judge the same position; when both
        // hold, the step is diagonal.
        const int twice = 2 * err;
        if (twice >= dy) {
            err += dy;
            a.column += sx;
        }
        if (twice <= dx) {
            err += dx;
            a.row += sy;
        }
    }
}

std::vector<CanvasPoint> rectanglePixels(CanvasPoint a, CanvasPoint b, bool filled) {
    const CanvasRegion r = regionBetween(a, b);
    std::vector<CanvasPoint> points;
    for (int row = r.top; row <= r.bottom; ++row) {
        for (int column = r.left; column <= r.right; ++column) {
            // A rectangle one pixel wide or high is all edge, so outline and filled give the same
            // points. Each pixel is visited once and so appears once.
            const bool edge = row == r.top || row == r.bottom || column == r.left || column == r.right;
            if (filled || edge) points.push_back({column, row});
        }
    }
    return points;
}

std::vector<CanvasPoint> ellipsePixels(CanvasPoint a, CanvasPoint b, bool filled) {
    // The midpoint walk of one quadrant, with the error kept in integers, mirrored into the other
    // three; an even width or height puts the centre between two pixels.
    const CanvasRegion r = regionBetween(a, b);
    // These are the distances between the outer pixels, one less than the pixel counts. A height
    // of 8 gives h = 7 and hOdd = 1, and the walk starts on the two middle rows, top + 4 and top +
    // 3.
    long w = r.right - r.left, h = r.bottom - r.top;
    const long hOdd = h & 1;
    long dx = 4 * (1 - w) * h * h, dy = 4 * (hOdd + 1) * w * w;
    long err = dx + dy + hOdd * w * w;
    int x0 = r.left, x1 = r.right;
    int y0 = r.top + static_cast<int>((h + 1) / 2), y1 = y0 - static_cast<int>(hOdd);
    const long stepY = 8 * w * w, stepX = 8 * h * h;
    std::vector<CanvasPoint> outline;
    do {
        // Mirrored points coincide where the two columns or the two rows meet, so the list can
        // hold a pixel twice; setting a bit twice does no harm. A 3 x 3 rectangle ends up with the
        // middle pixel of each side.
        outline.insert(outline.end(), {{x1, y0}, {x0, y0}, {x0, y1}, {x1, y1}});
        const long twice = 2 * err;
        if (twice <= dy) {
            ++y0;
            --y1;
            err += dy += stepY;
        }
        if (twice >= dx || 2 * err > dy) {
            ++x0;
            --x1;
            err += dx += stepX;
        }
    } while (x0 <= x1);
    // A flat ellipse ends in a point at each side: the rows the walk did not reach.
    while (y0 - y1 <= h) {
        outline.insert(outline.end(), {{x0 - 1, y0}, {x1 + 1, y0}, {x0 - 1, y1}, {x1 + 1, y1}});
        ++y0;
        --y1;
    }
    std::vector<CanvasPoint> points;
    for (const CanvasPoint& p : outline) {
        // Keeps the result within the rectangle, which the filling below relies on, as it visits
        // just the rows from top to bottom.
        if (r.contains(p)) points.push_back(p);
    }
    if (!filled) return points;
    // Filled: every row from its leftmost outline pixel to its rightmost.
    std::vector<CanvasPoint> rows;
    for (int row = r.top; row <= r.bottom; ++row) {
        // Starts as an empty range, left beyond right, so a row without an outline pixel would add
        // nothing.
        int left = r.right + 1, right = r.left - 1;
        for (const CanvasPoint& p : points) {
            if (p.row != row) continue;
            left = std::min(left, p.column);
            right = std::max(right, p.column);
        }
        for (int column = left; column <= right; ++column) rows.push_back({column, row});
    }
    return rows;
}

// The longer side wins and b's direction from a is kept: from (10,10), b at (14,8) becomes (14,6).
// The corner may fall off the canvas.
CanvasPoint squareCorner(CanvasPoint a, CanvasPoint b) {
    const int side = std::max(std::abs(b.column - a.column), std::abs(b.row - a.row));
    return {a.column + (b.column < a.column ? -side : side), a.row + (b.row < a.row ? -side : side)};
}

std::vector<CanvasPoint> textPixels(CanvasPoint origin, std::string_view text) {
    std::vector<CanvasPoint> points;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast to an unsigned byte keeps characters from 128 up from becoming negative codes
        // where char is signed.
        const auto glyph = pc::glyphRows(static_cast<std::uint8_t>(text[i]));
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                // The high bit of a glyph row is its leftmost pixel, so x = 0 tests 0x80.
                if ((glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0)
                    points.push_back({origin.column + static_cast<int>(i) * 8 + x, origin.row + y});
            }
        }
    }
    return points;
}

Mirror nextMirror(Mirror mirror) {
    switch (mirror) {
    case Mirror::none:
        return Mirror::vertical;
    case Mirror::vertical:
        return Mirror::horizontal;
    case Mirror::horizontal:
        return Mirror::both;
    case Mirror::both:
        return Mirror::none;
    }
    return Mirror::none;
}

// Copies are made from the points passed in and not from the growing list, so a copy is not
// mirrored again. With a canvas 96 wide, column 10 goes to 95 - 10 = 85; in mode both, one point
// becomes four.
std::vector<CanvasPoint> mirrored(const std::vector<CanvasPoint>& points, Mirror mirror) {
    std::vector<CanvasPoint> all = points;
    const bool vertical = mirror == Mirror::vertical || mirror == Mirror::both;
    const bool horizontal = mirror == Mirror::horizontal || mirror == Mirror::both;
    for (const CanvasPoint& p : points) {
        const CanvasPoint across{canvas.width - 1 - p.column, p.row};
        const CanvasPoint down{p.column, canvas.height - 1 - p.row};
        if (vertical) all.push_back(across);
        if (horizontal) all.push_back(down);
        if (vertical && horizontal) all.push_back({across.column, down.row});
    }
    return all;
}

void transform(CanvasBits& bits, CanvasRegion r, Transform how) {
    // Sources are read from this copy; reading from bits would pick up pixels already overwritten,
    // for instance in the second half of a flip.
    const CanvasBits before = bits;
    const int w = r.width(), h = r.height();
    // A turned oblong would not fit its own region: the source positions computed below would fall
    // outside it.
    if (how == Transform::rotate90 && w != h) return;
    for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column) {
            // The pixel of before that lands at (column, row) of the region.
            int fromColumn = column, fromRow = row;
            bool value = false;
            switch (how) {
            case Transform::flipHorizontal:
                fromColumn = w - 1 - column;
                break;
            case Transform::flipVertical:
                fromRow = h - 1 - row;
                break;
            case Transform::rotate180:
                fromColumn = w - 1 - column;
                fromRow = h - 1 - row;
                break;
            case Transform::rotate90:
                // In a 3 x 3 region the target (2,0) takes its pixel from column 0, row 3 - 1 - 2
                // = 0: the top left goes to the top right, which is clockwise.
                fromColumn = row;
                fromRow = h - 1 - column;
                break;
            case Transform::shiftUp:
                fromRow = (row + 1) % h;
                break;
            case Transform::shiftDown:
                // Adding h - 1 instead of subtracting 1 keeps the left side of % from going
                // negative: in 8 rows, row 0 takes from (0 + 7) % 8 = 7.
                fromRow = (row + h - 1) % h;
                break;
            case Transform::shiftLeft:
                fromColumn = (column + 1) % w;
                break;
            case Transform::shiftRight:
                fromColumn = (column + w - 1) % w;
                break;
            case Transform::invert:
            case Transform::clear:
                break;
            }
            value = before.at({r.left + fromColumn, r.top + fromRow});
            if (how == Transform::invert) value = !value;
            if (how == Transform::clear) value = false;
            bits.set({r.left + column, r.top + row}, value);
        }
    }
}

// Pixels are appended row by row, the order in which Clip::at computes its index.
Clip copyRegion(const CanvasBits& bits, CanvasRegion r) {
    Clip clip{r.width(), r.height(), {}};
    for (int row = r.top; row <= r.bottom; ++row) {
        for (int column = r.left; column <= r.right; ++column)
            clip.lit.push_back(bits.at({column, row}) ? 1 : 0);
    }
    return clip;
}

void paste(CanvasBits& bits, const Clip& clip, CanvasPoint origin, bool opaque) {
    for (int row = 0; row < clip.height; ++row) {
        for (int column = 0; column < clip.width; ++column) {
            const CanvasPoint p{origin.column + column, origin.row + row};
            // The origin may be negative or near the far edge, so each pixel is tested by itself
            // and the part on the canvas is still pasted.
            if (!CanvasBits::inside(p)) continue;
            if (clip.at(column, row)) {
                bits.set(p, true);
            } else if (opaque) {
                bits.set(p, false);
            }
        }
    }
}

// Columns first, then rows. The caller's at is moved along with the keys, so calls can follow one
// another without working out the cursor again.
void movesTo(std::vector<pc::BiosKey>& keys, CanvasPoint& at, CanvasPoint to) {
    for (; at.column < to.column; ++at.column) keys.push_back(rightKey);
    for (; at.column > to.column; --at.column) keys.push_back(leftKey);
    for (; at.row < to.row; ++at.row) keys.push_back(downKey);
    for (; at.row > to.row; --at.row) keys.push_back(upKey);
}

// First finds the outermost differing columns of a row, then passes over that stretch once. Space
// changes the pixel under it, so it is typed just where the two canvases differ; equal canvases
// give no keys and leave the cursor where it is.
std::vector<pc::BiosKey> keysToTarget(const CanvasBits& now, const CanvasBits& target, CanvasPoint& at) {
    std::vector<pc::BiosKey> keys;
    for (int row = 0; row < canvas.height; ++row) {
        int left = canvas.width, right = -1;
        for (int column = 0; column < canvas.width; ++column) {
            if (now.at({column, row}) == target.at({column, row})) continue;
            left = std::min(left, column);
            right = std::max(right, column);
        }
        if (right < 0) continue;
        // Along the row from the end nearer the cursor.
        const bool rightwards = std::abs(at.column - left) <= std::abs(at.column - right);
        for (int i = 0; i <= right - left; ++i) {
            const CanvasPoint p{rightwards ? left + i : right - i, row};
            if (now.at(p) == target.at(p)) continue;
            movesTo(keys, at, p);
            keys.push_back(spaceKey);
        }
    }
    return keys;
}

}  // namespace nubrix::layout
