// The pixel side of the screen: the mode switch, boxes, single pixels and the flood fill.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "core/run_time_error.h"
#include "screen/pixel_rules.h"
#include "screen/screen.h"

namespace nubrix {
namespace {

constexpr int width = host::pageWidth;
constexpr int height = host::pageHeight;

bool onPage(int x, int y) { return x >= 0 && x < width && y >= 0 && y < height; }

}  // namespace

Screen::Screen(host::Display& display, host::Keyboard& keyboard, host::Streams& streams, ScreenLimits limits)
    : display_(display), keyboard_(keyboard), streams_(streams), limits_(limits) {
    state_.inputRedirected = !streams_.inputIsTerminal();
    state_.outputRedirected = !streams_.outputIsTerminal();
    text_.cells.assign(static_cast<std::size_t>(text_.columns * text_.rows), host::TextCell{});
}

// Asking for the current mode returns early, so it neither clears the page nor resets the grid.
void Screen::setScreenMode(int mode) {
    if (mode != 0 && mode != 1) raiseError(ErrorNumber::illegalFunctionCall);
    if (mode == mode_) return;
    if (mode == 1) {
        // mode_ is still 0 here, so a window that fails to open leaves the text mode in force.
        if (!display_.openWindow()) raiseError(ErrorNumber::illegalFunctionCall);
        screenTaken_ = true;
        mode_ = 1;
        page_.fill(0);
        // Clearing changes the whole page, so every row has to be reported by takeWrittenRows, not
        // just those drawn on later.
        markWritten(0, height);
        pageChanged_ = true;
    } else {
        display_.closeWindow();
        mode_ = 0;
    }
    // Both switches leave a 40-column grid: the graphics page, or the text mode as wide as it.
    resetGrid(40);
}

// Does no clipping: x and y must be on the page. writtenRows_ holds one bit a row, 64 rows a word,
// so row 130 sets bit 2 of word 2.
void Screen::setGraphicsPixel(int x, int y, std::uint8_t colour) {
    page_[static_cast<std::size_t>(y * width + x)] = colour;
    writtenRows_[static_cast<std::size_t>(y / 64)] |= std::uint64_t{1} << (y % 64);
    pageChanged_ = true;
}

// Both ends are included and must already be clipped, as must y. With left beyond right no pixel
// changes, though the row is still marked.
void Screen::fillRow(int y, int left, int right, std::uint8_t colour) {
    std::uint8_t* row = page_.data() + y * width;
    for (int x = left; x <= right; ++x) row[x] = colour;
    writtenRows_[static_cast<std::size_t>(y / 64)] |= std::uint64_t{1} << (y % 64);
    pageChanged_ = true;
}

void Screen::markWritten(int top, int count) {
    for (int y = top; y < top + count; ++y)
        writtenRows_[static_cast<std::size_t>(y / 64)] |= std::uint64_t{1} << (y % 64);
}

// Returns the marks of up to 64 rows, bit 0 standing for row top, and clears them, so each mark is
// reported once. top must not be negative; at or below the page's end the result is 0. With top
// 100 and 64 rows left, shift is 36: word 1 gives rows 100 to 127 as bits 0 to 27, and word 2
// gives the other 36.
std::uint64_t Screen::takeWrittenRows(int top) {
    const int count = std::clamp(height - top, 0, 64);
    if (count == 0) return 0;
    const auto word = static_cast<std::size_t>(top / 64);
    const int shift = top % 64;
    // With shift 0 one word is enough, and the shifts by 64 - shift below would be undefined.
    const bool spans = shift != 0 && word + 1 < writtenRows_.size();
    // Shifting a 64-bit value by 64 is undefined, so a full count gets its mask separately.
    const std::uint64_t wanted = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    std::uint64_t rows = writtenRows_[word] >> shift;
    if (spans) rows |= writtenRows_[word + 1] << (64 - shift);
    rows &= wanted;
    writtenRows_[word] &= ~(wanted << shift);
    if (spans) writtenRows_[word + 1] &= ~(wanted >> (64 - shift));
    return rows;
}

// Corners may come in either order. A side off the page is left out, not moved to the edge, while
// the sides that cross the page are cut to it.
void Screen::drawBox(int x1, int y1, int x2, int y2, int colour) {
    if (mode_ != 1) raiseError(ErrorNumber::illegalFunctionCall);
    const std::uint8_t c = normaliseColour(colour);
    auto row = [&](int y) {
        if (y < 0 || y >= height) return;
        fillRow(y, std::max(std::min(x1, x2), 0), std::min(std::max(x1, x2), width - 1), c);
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

// A box wholly off the page leaves top beyond bottom or left beyond right, so no pixel is painted.
void Screen::fillBox(int x1, int y1, int x2, int y2, int colour) {
    if (mode_ != 1) raiseError(ErrorNumber::illegalFunctionCall);
    const std::uint8_t c = normaliseColour(colour);
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), width - 1);
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), height - 1);
    for (int y = top; y <= bottom; ++y) fillRow(y, left, right, c);
}

void Screen::setPixel(double x, double y, int colour) {
    if (mode_ != 1) raiseError(ErrorNumber::illegalFunctionCall);
    const std::uint8_t c = normaliseColour(colour);
    const auto px = toPixel(x);
    const auto py = toPixel(y);
    if (px && py && onPage(*px, *py)) setGraphicsPixel(*px, *py, c);
}

// Gives -1 for a point off the page or one that toPixel cannot convert, where setPixel draws
// nothing.
int Screen::getPixel(double x, double y) const {
    if (mode_ != 1) raiseError(ErrorNumber::illegalFunctionCall);
    const auto px = toPixel(x);
    const auto py = toPixel(y);
    if (!px || !py || !onPage(*px, *py)) return -1;
    return page_[static_cast<std::size_t>(*py * width + *px)];
}

}  // namespace nubrix
