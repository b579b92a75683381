/*
 * Recovers the words on a screen as UTF-8 rows, either by matching the pixel cells of a graphics
 * page against the font's glyphs or by translating the character codes of a text screen. Both
 * kinds of row keep their blanks, so columns still line up, until spokenText trims them and joins
 * what is left.
 */
#include "layout/page_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "pc/code_page_437.h"
#include "pc/font.h"

namespace nubrix::layout {
namespace {

constexpr int cell = 8;
constexpr int gridColumns = host::pageWidth / cell;
constexpr int gridRows = host::pageHeight / cell;
constexpr std::uint8_t textColour = 3;

using Glyph = std::uint64_t;  // eight rows of eight bits

}  // namespace

std::vector<std::string> pageTextRows(const host::PagePixels& page) {
    // Built on the first call and kept for later ones: the glyphs as 64-bit numbers in ascending
    // order, which the binary search below needs.
    static const auto glyphs = [] {
        // Of each run of one glyph, the lowest code, with 32 for the blank cell.
        std::vector<std::pair<Glyph, std::uint8_t>> table;
        for (int code = 0; code < 256; ++code) {
            Glyph glyph = 0;
            for (const std::uint8_t row : pc::glyphRows(static_cast<std::uint8_t>(code)))
                glyph = glyph << 8 | row;
            // Glyphs with no lit pixel are entered as a space whatever their code; otherwise the
            // lowest code with a blank glyph would stand for every empty cell.
            table.emplace_back(glyph, static_cast<std::uint8_t>(glyph == 0 ? ' ' : code));
        }
        // The stable sort leaves equal glyphs in ascending order of code, and unique keeps the
        // first of each run, which is therefore the lowest code. An unstable sort could leave a
        // different one.
        std::stable_sort(table.begin(), table.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        table.erase(std::unique(table.begin(), table.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; }),
                    table.end());
        return table;
    }();
    std::vector<std::string> rows;
    for (int row = 0; row < gridRows; ++row) {
        std::string text;
        for (int column = 0; column < gridColumns; ++column) {
            Glyph glyph = 0;
            bool isText = true;
            for (int y = 0; y < cell && isText; ++y) {
                for (int x = 0; x < cell; ++x) {
                    const std::uint8_t colour = page[static_cast<std::size_t>(
                        (row * cell + y) * host::pageWidth + column * cell + x)];
                    // One pixel of another colour rules out text, so the rest of the cell is not
                    // read and the cell becomes a blank.
                    if (colour != 0 && colour != textColour) {
                        isText = false;
                        break;
                    }
                    // Pixels are shifted in from the top left, so the first ends in the highest
                    // bit, as in the table above.
                    glyph = glyph << 1 | (colour == textColour ? 1U : 0U);
                }
            }
            const auto found =
                std::lower_bound(glyphs.begin(), glyphs.end(), glyph,
                                 [](const auto& entry, Glyph value) { return entry.first < value; });
            // The search gives the first glyph not below the one sought, which may be a larger one
            // or the table's end, so both have to be ruled out.
            const bool known = isText && found != glyphs.end() && found->first == glyph;
            pc::appendUtf8(text, known ? pc::cp437ToUnicode(found->second) : U' ');
        }
        rows.push_back(std::move(text));
    }
    return rows;
}

std::vector<std::string> textScreenRows(const host::TextScreen& text) {
    std::vector<std::string> rows;
    for (int row = 0; row < text.rows; ++row) {
        std::string line;
        for (int column = 0; column < text.columns; ++column) {
            const std::uint8_t code =
                text.cells[static_cast<std::size_t>(row * text.columns + column)].character;
            // Code 0 is an empty cell and is read as a blank.
            pc::appendUtf8(line, code == 0 ? U' ' : pc::cp437ToUnicode(code));
        }
        rows.push_back(std::move(line));
    }
    return rows;
}

std::string spokenText(const std::vector<std::string>& rows) {
    std::string spoken;
    for (const std::string& row : rows) {
        // Searching for the byte of a blank is sound in UTF-8, as the bytes of a longer character
        // all lie above 127.
        const auto first = row.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        const auto last = row.find_last_not_of(' ');
        // The newline goes between lines, so the result neither starts nor ends with one, and
        // blank rows alone give an empty string.
        if (!spoken.empty()) spoken += '\n';
        spoken += row.substr(first, last - first + 1);
    }
    return spoken;
}

}  // namespace nubrix::layout
