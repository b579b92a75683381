#pragma once
// The 8 x 8 glyphs of code page 437.
#include <cstdint>
#include <span>

namespace nubrix::pc {

// Eight rows of a glyph, top first; bit 7 is the leftmost pixel.
std::span<const std::uint8_t, 8> glyphRows(std::uint8_t code);

}  // namespace nubrix::pc
