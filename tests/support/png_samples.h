#pragma once
// PNG files of every colour type and bit depth for the reader's tests, written with libpng.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace nubrix::convert::testing {

struct PngSample {
    int width = 0;
    int height = 0;
    int colourType = 0;  // PNG_COLOR_TYPE_...
    int bitDepth = 8;
    // The samples row by row, channel by channel (palette indices for a palette image).
    std::vector<std::uint16_t> samples;
    std::vector<std::array<std::uint8_t, 3>> palette;
    // For a palette: the alpha of the first entries. For grey: one grey value that is transparent;
    // for colour, its red, green and blue.
    std::vector<std::uint16_t> transparency;
    bool interlaced = false;
    // The filters libpng may choose among (PNG_FILTER_...); none named: libpng's own choice.
    int filters = 0;
};

// The samples a pixel holds in a colour type: 1 for grey and palette, 2, 3 or 4 with alpha or colour.
int channels(int colourType);

std::string encodePng(const PngSample& sample);

}  // namespace nubrix::convert::testing
