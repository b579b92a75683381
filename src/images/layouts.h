#pragma once
// The byte layouts of the arrays that nubrix-convert writes and reads: where each pixel of the 96 x
// 64 picture lives in the 768 bytes. One row a layout in `layouts`; its name is what --layout
// takes and what a written file's comment says.
#include <array>
#include <optional>
#include <string_view>

#include "picture/picture_format.h"

namespace nubrix::convert {

enum class CLayout {
    rows,      // 12 bytes a row, the leftmost pixel in bit 7: the editor's own bytes
    rowsLsb,   // 12 bytes a row, the leftmost pixel in bit 0: XBM's order
    pages,     // 8 pages of 8 rows, one byte a column, the top row of the page in bit 0
    pagesMsb,  // the same pages, the top row of the page in bit 7
};

struct LayoutInfo {
    CLayout layout;
    std::string_view name;
    std::string_view help;     // for --help, after the name
    std::string_view comment;  // for the written file, after "layout NAME, "
};

inline constexpr auto layouts = std::to_array<LayoutInfo>({
    {CLayout::rows, "rows", "12 bytes a row, bit 7 leftmost (drawBitmap, MONO_HLSB)",
     "64 rows of 12 bytes, the top row first; the leftmost pixel of a byte is its bit 7"},
    {CLayout::rowsLsb, "rows-lsb", "12 bytes a row, bit 0 leftmost (XBM, drawXBMP, MONO_HMSB)",
     "64 rows of 12 bytes, the top row first; the leftmost pixel of a byte is its bit 0"},
    {CLayout::pages, "pages", "8-row pages, a byte a column, bit 0 on top (SSD1306, MONO_VLSB)",
     "8 pages of 96 bytes, the top page first; byte x of page p is column x of rows 8p to 8p + 7, "
     "the top row in bit 0"},
    {CLayout::pagesMsb, "pages-msb", "8-row pages, a byte a column, bit 7 on top",
     "8 pages of 96 bytes, the top page first; byte x of page p is column x of rows 8p to 8p + 7, "
     "the top row in bit 7"},
});

const LayoutInfo& layoutInfo(CLayout layout);
std::optional<CLayout> layoutNamed(std::string_view name);

// Where pixel (x, y) lives in a layout: byte `offset` of the 768, bit `bit` (0 the least
// significant).
struct PixelPlace {
    int offset = 0;
    int bit = 0;
};
PixelPlace pixelPlace(CLayout layout, int x, int y);

// The 768 bytes in the layout's order, and back.
Bitmap layoutBytes(const Bitmap& bitmap, CLayout layout);
Bitmap bitmapOfLayout(const Bitmap& bytes, CLayout layout);

// The layout a written file names in its comment ("layout NAME,"), if it names one.
std::optional<CLayout> layoutNamedInText(std::string_view text);

}  // namespace nubrix::convert
