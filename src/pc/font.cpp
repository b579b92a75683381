/*
 * Gives a character code its eight glyph rows as a view into one constant table, without copying.
 */
#include "pc/font.h"

#include <array>

namespace nubrix::pc {
namespace {

using Glyph = std::array<std::uint8_t, 8>;

constexpr std::array<Glyph, 256> fontTable{{
#include "pc/font_table.inc"
}};

}  // namespace

std::span<const std::uint8_t, 8> glyphRows(std::uint8_t code) { return fontTable.at(code); }

}  // namespace nubrix::pc
