#pragma once
// --preview PANEL: how the picture sits on a common display, in its colours, at the place the
// targets' notes give it. One row a panel.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "picture/picture_format.h"

namespace nubrix::convert {

struct Colour {
    std::uint8_t red, green, blue;
};

struct Panel {
    std::string_view name;
    std::string_view help;
    int width;  // the pixels it shows
    int height;
    int left;  // where the picture's top left pixel sits; below 0 where the picture is cut
    int top;
    Colour unlit;
    Colour lit;
    int bandRows;  // the first rows of a two-colour panel are lit in `band`
    Colour band;
};

extern const std::span<const Panel> panels;

const Panel* panelNamed(std::string_view name);

// Each panel pixel is this many pixels of the PNG, inside a frame of the panel's glass.
inline constexpr int previewScale = 4;
inline constexpr int previewFrame = 2;  // panel pixels of frame on each side

// The PNG of the panel showing the picture.
std::string previewPng(const Bitmap& bitmap, const Panel& panel);

// Where the picture sits, for a note: "at column 16, row 0 of its 128 x 64", and what falls off.
std::string placeOnPanel(const Panel& panel);

}  // namespace nubrix::convert
