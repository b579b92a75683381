// The pixel side of the screen: the mode switch, boxes, single pixels and the flood fill.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "core/run_time_error.h"
#include "screen/screen.h"

namespace nubrix {
namespace {

constexpr int width = host::pageWidth;
constexpr int height = host::pageHeight;

// The low eight bits of the argument; 4 to 255 are taken as 3.
std::uint8_t normaliseColour(int colour) {
    const int low = colour & 0xFF;
    return static_cast<std::uint8_t>(low > 3 ? 3 : low);
}

// A coordinate rounded to the nearest integer, a half going to the even neighbour; nothing for
// values beyond the 16-bit range, which lie off the page anyway.
std::optional<int> toPixel(double value) {
    const double rounded = std::nearbyint(value);
    if (!(rounded >= -32768.0 && rounded <= 32767.0)) return std::nullopt;
    return static_cast<int>(rounded);
}

bool onPage(int x, int y) { return x >= 0 && x < width && y >= 0 && y < height; }

}  // namespace

Screen::Screen(host::Display& display, host::Keyboard& keyboard, host::Streams& streams,
               ScreenLimits limits)
    : display_(display), keyboard_(keyboard), streams_(streams), limits_(limits) {
    state_.inputRedirected = !streams_.inputIsTerminal();
    state_.outputRedirected = !streams_.outputIsTerminal();
    text_.cells.assign(static_cast<std::size_t>(text_.columns * text_.rows), host::TextCell{});
}

void Screen::setScreenMode(int mode) {
    if (mode != 0 && mode != 1) raiseError(ErrorNumber::illegalFunctionCall);
    if (mode == mode_) return;
    if (mode == 1) {
        if (!display_.openWindow()) raiseError(ErrorNumber::illegalFunctionCall);
        screenTaken_ = true;
        mode_ = 1;
        page_.fill(0);
        pageChanged_ = true;
    } else {
        display_.closeWindow();
        mode_ = 0;
    }
    // Both switches leave a 40-column grid: the graphics page, or the text mode as wide as it.
    resetGrid(40);
}

void Screen::setGraphicsPixel(int x, int y, std::uint8_t colour) {
    page_[static_cast<std::size_t>(y * width + x)] = colour;
    pageChanged_ = true;
}

void Screen::drawBox(int x1, int y1, int x2, int y2, int colour) {
    if (mode_ != 1) raiseError(ErrorNumber::illegalFunctionCall);
    const std::uint8_t c = normaliseColour(colour);
    auto row = [&](int y) {
        if (y < 0 || y >= height) return;
        for (int x = std::max(std::min(x1, x2), 0); x <= std::min(std::max(x1, x2), width - 1); ++x)
            setGraphicsPixel(x, y, c);
    };
    auto column = [&](int x) {
        if (x < 0 || x >= width) return;
        for (int y = std::max(std::min(y1, y2), 0); y <= std::min(std::max(y1, y2), height - 1); ++y)
            setGraphicsPixel(x, y, c);
    };
    row(y2);
    row(y1);
    column(x2);
    column(x1);
}

void Screen::fillBox(int x1, int y1, int x2, int y2, int colour) {
    if (mode_ != 1) raiseError(ErrorNumber::illegalFunctionCall);
    const std::uint8_t c = normaliseColour(colour);
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), width - 1);
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), height - 1);
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) setGraphicsPixel(x, y, c);
    }
}

void Screen::setPixel(double x, double y, int colour) {
    if (mode_ != 1) raiseError(ErrorNumber::illegalFunctionCall);
    const std::uint8_t c = normaliseColour(colour);
    const auto px = toPixel(x);
    const auto py = toPixel(y);
    if (px && py && onPage(*px, *py)) setGraphicsPixel(*px, *py, c);
}

int Screen::getPixel(double x, double y) const {
    if (mode_ != 1) raiseError(ErrorNumber::illegalFunctionCall);
    const auto px = toPixel(x);
    const auto py = toPixel(y);
    if (!px || !py || !onPage(*px, *py)) return -1;
    return page_[static_cast<std::size_t>(*py * width + *px)];
}

void Screen::floodFill(double x, double y, int paint, const PixelRect& area) {
    if (mode_ != 1) raiseError(ErrorNumber::illegalFunctionCall);

    // The work queue: first in, first out, of a fixed capacity.
    struct Span {
        int row;
        int left;
        int length;
        int direction;  // -1 up, +1 down
    };
    const std::size_t capacity = static_cast<std::size_t>(std::max(limits_.fillQueueSpans, 0));
    if (capacity < 2) raiseError(ErrorNumber::outOfMemory);
    std::vector<Span> queue(capacity);
    std::size_t front = 0;
    std::size_t count = 0;
    auto push = [&](Span span) {
        if (count == capacity) raiseError(ErrorNumber::outOfMemory);
        queue[(front + count) % capacity] = span;
        ++count;
    };

    const PixelRect clip{std::max(area.left, 0), std::max(area.top, 0),
                         std::min(area.right, width - 1), std::min(area.bottom, height - 1)};
    const std::uint8_t colour = normaliseColour(paint);
    const auto seedX = toPixel(x);
    const auto seedY = toPixel(y);
    if (!seedX || !seedY) return;

    auto border = [&](int px, int py) {
        return !clip.contains(px, py) || page_[static_cast<std::size_t>(py * width + px)] == colour;
    };
    auto paintRun = [&](int from, int to, int py) {
        for (int px = from; px <= to; ++px) setGraphicsPixel(px, py, colour);
    };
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
                if (span.left - runLeft >= 2)
                    push({t, runLeft, span.left - runLeft, -span.direction});
            }
            push({t, runLeft, end - runLeft + 1, span.direction});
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
        const Span span = queue[front];
        front = (front + 1) % capacity;
        --count;
        process(span);
    }
}

}  // namespace nubrix
