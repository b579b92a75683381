// The flood fill: horizontal runs, and the spans still to look at in a first-in-first-out queue of
// a fixed capacity.
#include <algorithm>
#include <vector>

#include "core/run_time_error.h"
#include "screen/pixel_rules.h"
#include "screen/screen.h"

namespace nubrix {
namespace {

constexpr int width = host::pageWidth;
constexpr int height = host::pageHeight;

}  // namespace

// Paints the seed's run, then works outwards row by row. Each span is a painted run whose
// neighbouring row, in its direction, is still to be searched. No visited marks are kept: a
// painted pixel counts as border, which is also what ends the fill.
void Screen::floodFill(double x, double y, int paint, const PixelRect& area) {
    if (mode_ != 1) raiseError(ErrorNumber::illegalFunctionCall);

    // The work queue: first in, first out, of a fixed capacity.
    struct Span {
        int row;
        int left;
        int length;
        int direction;  // -1 up, +1 down
    };
    // A negative limit becomes 0 before the cast, which would otherwise make it a huge size.
    const std::size_t capacity = static_cast<std::size_t>(std::max(limits_.fillQueueSpans, 0));
    if (capacity < 2) raiseError(ErrorNumber::outOfMemory);
    std::vector<Span> queue(capacity);
    std::size_t front = 0;
    std::size_t count = 0;
    // A ring buffer: with capacity 8, front 6 and count 3, the span lands in slot 1. An overflow
    // is raised in mid-fill, and nothing here undoes the runs already painted.
    auto push = [&](Span span) {
        if (count == capacity) raiseError(ErrorNumber::outOfMemory);
        queue[(front + count) % capacity] = span;
        ++count;
    };

    const PixelRect clip{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, width - 1),
                         std::min(area.bottom, height - 1)};
    const std::uint8_t colour = normaliseColour(paint);
    const auto seedX = toPixel(x);
    const auto seedY = toPixel(y);
    if (!seedX || !seedY) return;

    // The clip is tested first, so that page_ is not indexed outside it.
    auto border = [&](int px, int py) {
        return !clip.contains(px, py) || page_[static_cast<std::size_t>(py * width + px)] == colour;
    };
    auto paintRun = [&](int from, int to, int py) { fillRow(py, from, to, colour); };
    if (border(*seedX, *seedY)) return;

    int right = *seedX;
    while (right + 1 <= clip.right && !border(right + 1, *seedY)) ++right;
    int left = *seedX;
    while (left - 1 >= clip.left && !border(left - 1, *seedY)) --left;
    paintRun(left, right, *seedY);

    auto process = [&](const Span& span) {
        const int t = span.row + span.direction;
        if (t < clip.top || t > clip.bottom) return;
        const int last = span.left + span.length - 1;
        bool firstRun = true;
        int column = span.left;
        while (true) {
            while (column <= last && border(column, t)) ++column;
            if (column > last) return;
            const int start = column;
            int end = start;
            while (end + 1 <= clip.right && !border(end + 1, t)) ++end;
            paintRun(start, end, t);
            int runLeft = start;
            if (firstRun) {
                firstRun = false;
                while (runLeft - 1 >= clip.left && !border(runLeft - 1, t)) --runLeft;
                paintRun(runLeft, start - 1, t);
                // An overhang may lead round a wall, so it is searched back towards the parent
                // row. For a span over columns 10 to 14 and a run from 7 to 18, this queues 7 to
                // 9, and the check after the loop's last run queues 16 to 18.
                if (span.left - runLeft >= 2) push({t, runLeft, span.left - runLeft, -span.direction});
            }
            push({t, runLeft, end - runLeft + 1, span.direction});
            // A border under the span splits the row, so the search for further runs goes on
            // behind it.
            if (end < last) {
                column = end + 1;
                continue;
            }
            if (end > span.left + span.length)
                push({t, span.left + span.length + 1, end - span.left - span.length, -span.direction});
            return;
        }
    };

    push({*seedY, left, right - left + 1, 1});
    process({*seedY, left, right - left + 1, -1});
    while (count > 0) {
        // A copy, because process may push into the slot just freed.
        const Span span = queue[front];
        front = (front + 1) % capacity;
        --count;
        process(span);
    }
}

}  // namespace nubrix
