#pragma once
// The four colours of the graphics page.
#include <array>
#include <cstdint>

namespace nubrix::pc {

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    bool operator==(const Rgb&) const = default;
};

inline constexpr std::array<Rgb, 4> palette{{
    {0, 0, 0},        // 0 black
    {85, 255, 255},   // 1 light cyan
    {255, 85, 255},   // 2 light magenta
    {255, 255, 255},  // 3 bright white
}};

// The colours 0-3 of the graphics page.
constexpr Rgb paletteColour(std::uint8_t colour) { return palette.at(colour); }

// The text screen's one attribute, light grey on black.
inline constexpr Rgb textForeground{170, 170, 170};
inline constexpr Rgb textBackground{0, 0, 0};

}  // namespace nubrix::pc
