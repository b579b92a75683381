/*
 * Reads text back from two kinds of screen and checks the spoken form. The graphics case draws
 * glyphs with print and reads them through pageTextRows; the other fills character cells and uses
 * textScreenRows. Both end in spokenText.
 */
#include "layout/page_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "pc/font.h"

namespace nubrix::layout {
using host::PagePixels;
using host::pageWidth;
namespace {

// Draws text as the console does on the graphics page: colour 3 on 0, each cell replaced.
void print(PagePixels& page, int row, int column, std::string_view text, std::uint8_t ink = 3) {
    for (const char c : text) {
        const auto glyph = pc::glyphRows(static_cast<std::uint8_t>(c));
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool on = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
                // Rows and columns count from 1: row 18, column 15 starts at pixel (112, 136).
                // Nothing wraps, so the text must fit its row.
                page[static_cast<std::size_t>(((row - 1) * 8 + y) * pageWidth + (column - 1) * 8 + x)] =
                    on ? ink : 0;
            }
        }
        ++column;
    }
}

TEST(PageTextTest, ReadsTheGridBackAndLeavesThePictureOut) {
    PagePixels page{};
    print(page, 1, 1, "[Q]uit");
    print(page, 7, 1, "\x1a\xdb");
    print(page, 18, 15, "PEN  ( 3/ 5)");
    print(page, 20, 1, "cyan", 1);                              // not text: the picture's colour
    page[static_cast<std::size_t>(100 * pageWidth + 150)] = 3;  // a lone pixel: the cursor
    const std::vector<std::string> rows = pageTextRows(page);
    ASSERT_EQ(rows.size(), 25U);
    EXPECT_EQ(rows[0], "[Q]uit" + std::string(34, ' '));
    // Blank rows and trailing spaces are dropped, so rows 1, 7 and 18 become neighbouring lines.
    EXPECT_EQ(spokenText(rows), "[Q]uit\n\u2192\u2588\nPEN  ( 3/ 5)");
}

TEST(PageTextTest, TextScreenCells) {
    host::TextScreen text;
    text.columns = 4;
    text.rows = 3;
    text.cells.resize(12);
    for (const auto& [at, code] : {std::pair{5, 'O'}, std::pair{6, 'K'}, std::pair{7, '\x03'}})
        text.cells[static_cast<std::size_t>(at)].character = static_cast<std::uint8_t>(code);
    // Cell 0 must read as blank. With 4 columns, cells 5 to 7 are the second row's last three.
    text.cells[0].character = 0;
    EXPECT_EQ(spokenText(textScreenRows(text)), "OK\u2665");
}

}  // namespace
}  // namespace nubrix::layout
