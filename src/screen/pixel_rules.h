#pragma once
// How the pixel operations read their arguments: the colour and the coordinates.
#include <cmath>
#include <cstdint>
#include <optional>

namespace nubrix {

// The low eight bits of the argument; 4 to 255 are taken as 3.
inline std::uint8_t normaliseColour(int colour) {
    const int low = colour & 0xFF;
    return static_cast<std::uint8_t>(low > 3 ? 3 : low);
}

// A coordinate rounded to the nearest integer, a half going to the even neighbour; nothing for
// values beyond the 16-bit range, which lie off the page anyway.
inline std::optional<int> toPixel(double value) {
    const double rounded = std::nearbyint(value);
    if (!(rounded >= -32768.0 && rounded <= 32767.0)) return std::nullopt;
    return static_cast<int>(rounded);
}

}  // namespace nubrix
