#pragma once
// Reads a PNG back for the tests of the screen snapshots.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace nubrix::testing {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::array<std::uint8_t, 3>> pixels;  // row by row
    bool storedInColour = false;                      // as the file holds it, before the conversion to RGB
    bool storedWithAlpha = false;
    std::array<std::uint8_t, 3> at(int x, int y) const {
        return pixels.at(static_cast<std::size_t>(y * width + x));
    }
};

// The image as 8-bit RGB; an empty image when the file is missing or not a PNG.
RgbImage readPng(const std::string& path);

}  // namespace nubrix::testing
