#pragma once
// The drawing tools' pixels, host-neutral: the shapes, the text in the editor's own font, the
// transforms of a region, the clip of a selection; and the PC keys that turn one canvas into
// another. What a tool does is computed here from the canvas the page shows; the program only
// ever gets the keys.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "layout/screen_layout.h"
#include "pc/keyboard.h"

namespace nubrix::layout {

// A canvas position: column 0 to 95, row 0 to 63.
struct CanvasPoint {
    int column = 0;
    int row = 0;
    bool operator==(const CanvasPoint&) const = default;
};

// The lit pixels of a canvas.
class CanvasBits {
public:
    static bool inside(CanvasPoint p) {
        return p.column >= 0 && p.column < canvas.width && p.row >= 0 && p.row < canvas.height;
    }
    bool at(CanvasPoint p) const { return lit_[index(p)] != 0; }
    void set(CanvasPoint p, bool on) { lit_[index(p)] = on ? 1 : 0; }
    // Lights the points that are on the canvas; the rest are left out.
    void light(const std::vector<CanvasPoint>& points);
    bool operator==(const CanvasBits&) const = default;

private:
    static std::size_t index(CanvasPoint p) {
        return static_cast<std::size_t>(p.row * canvas.width + p.column);
    }
    std::array<std::uint8_t, canvas.width * canvas.height> lit_{};
};

// A rectangle of canvas pixels, both corners inside.
struct CanvasRegion {
    int left = 0;
    int top = 0;
    int right = canvas.width - 1;
    int bottom = canvas.height - 1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    bool contains(CanvasPoint p) const {
        return p.column >= left && p.column <= right && p.row >= top && p.row <= bottom;
    }
    bool operator==(const CanvasRegion&) const = default;
};
inline constexpr CanvasRegion wholeCanvas{};
// The region with a and b as opposite corners.
CanvasRegion regionBetween(CanvasPoint a, CanvasPoint b);

// The line's pixels, 8-connected: Bresenham's, from a to b.
std::vector<CanvasPoint> linePixels(CanvasPoint a, CanvasPoint b);
// The rectangle with a and b as opposite corners: its outline, or filled.
std::vector<CanvasPoint> rectanglePixels(CanvasPoint a, CanvasPoint b, bool filled);
// The ellipse inscribed in the rectangle with a and b as opposite corners: its outline, or filled.
std::vector<CanvasPoint> ellipsePixels(CanvasPoint a, CanvasPoint b, bool filled);
// b moved so that the rectangle from a is a square, the size of its longer side.
CanvasPoint squareCorner(CanvasPoint a, CanvasPoint b);
// The text's lit pixels in the 8 x 8 font (code page 437), its first cell's top-left at origin.
std::vector<CanvasPoint> textPixels(CanvasPoint origin, std::string_view text);

// The mirror mode of the pen and the shapes: each pixel also drawn mirrored about the canvas's
// vertical centre line, its horizontal one, or both.
enum class Mirror : std::uint8_t { none, vertical, horizontal, both };
Mirror nextMirror(Mirror mirror);
std::vector<CanvasPoint> mirrored(const std::vector<CanvasPoint>& points, Mirror mirror);

// A region's pixels changed in place.
enum class Transform : std::uint8_t {
    flipHorizontal,
    flipVertical,
    rotate180,
    rotate90,  // clockwise; a square region only, anything else is left as it is
    shiftUp,   // by one pixel, the row that leaves coming in at the other side
    shiftDown,
    shiftLeft,
    shiftRight,
    invert,
    clear,
};
void transform(CanvasBits& bits, CanvasRegion region, Transform how);

// A region's pixels, kept for a paste.
struct Clip {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> lit;  // row by row
    bool at(int column, int row) const { return lit[static_cast<std::size_t>(row * width + column)] != 0; }
};
Clip copyRegion(const CanvasBits& bits, CanvasRegion region);
// The clip with its top-left at origin; what falls off the canvas is left out. Opaque: its dark
// pixels too; else only its lit ones.
void paste(CanvasBits& bits, const Clip& clip, CanvasPoint origin, bool opaque);

// The keys that turn now into target with the pen off, from the cursor at: a move to each pixel
// that differs, row by row, each row the other way from the last, and Space there. at ends where
// the last key leaves the cursor.
std::vector<pc::BiosKey> keysToTarget(const CanvasBits& now, const CanvasBits& target, CanvasPoint& at);
// The arrows from at to to, straight, at most one turn.
void movesTo(std::vector<pc::BiosKey>& keys, CanvasPoint& at, CanvasPoint to);

}  // namespace nubrix::layout
