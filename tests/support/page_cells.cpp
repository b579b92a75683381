/*
 * Recognises text on the graphics page by comparing an 8 by 8 pixel cell with the font's glyphs
 * until one matches; a row is read as one such search per column.
 */
#include "support/page_cells.h"

#include "pc/font.h"

namespace nubrix::testing {

int cellCode(const host::PagePixels& page, int row, int column, int first) {
    for (int i = 0; i < 256; ++i) {
        const int code = (first + i) % 256;
        const auto glyph = pc::glyphRows(static_cast<std::uint8_t>(code));
        bool same = true;
        for (int y = 0; y < 8 && same; ++y) {
            for (int x = 0; x < 8 && same; ++x) {
                const auto pixel = page[static_cast<std::size_t>(((row - 1) * 8 + y) * host::pageWidth +
                                                                 (column - 1) * 8 + x)];
                // Bit 7 of a glyph row is its leftmost pixel, so 0x80 >> x picks column x. A cell
                // with a pixel in another colour than 0 or 3 matches no glyph.
                same = pixel == ((glyph[y] & (0x80 >> x)) ? 3 : 0);
            }
        }
        if (same) return code;
    }
    return '?';
}

std::string rowText(const host::PagePixels& page, int row, int firstColumn, int lastColumn) {
    std::string text;
    for (int column = firstColumn; column <= lastColumn; ++column)
        text += static_cast<char>(cellCode(page, row, column));
    return text;
}

}  // namespace nubrix::testing
