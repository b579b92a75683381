#pragma once
// A picture as a reader delivers it, before it becomes one bit a pixel: a light level per pixel
// (0 dark to 255 light, already swapped where --invert applies) and whether the pixel is at least
// half opaque. A transparent pixel has level 0 and is never lit.
#include <cstdint>
#include <string>
#include <vector>

namespace nubrix::convert {

struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> levels;  // row by row
    std::vector<std::uint8_t> opaque;  // 1 or 0, row by row

    GreyImage() = default;
    // All pixels opaque and dark.
    GreyImage(int width, int height);
    std::size_t at(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    }
};

// The grey level of a colour (any sample depth): Rec. 709's weights out of 32768, rounded. The PNG
// reader and the page's decoded pictures both take it.
constexpr int greyOfColour(int red, int green, int blue) {
    return (6968 * red + 23434 * green + 2366 * blue + 16384) >> 15;
}

// The readers refuse a picture larger than this before they allocate anything for it.
inline constexpr long long maxImagePixels = 1LL << 24;
inline constexpr long long maxImageSide = 1LL << 16;

// Throws ConvertError naming the size when a picture of that size may not be read.
void checkImageSize(long long width, long long height);

}  // namespace nubrix::convert
