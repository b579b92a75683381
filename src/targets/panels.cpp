/*
 * A constant table describes each display by its size, its colours and the offset at which the
 * picture sits on it. A panel found by name then serves two functions: one paints the display with
 * the picture into an RGB image, the other puts the same placement into words. Both rest on one
 * relation, picture coordinate = panel coordinate minus offset, so a negative offset cuts the
 * picture's left or top edge.
 */
#include "targets/panels.h"

#include <algorithm>
#include <array>
#include <vector>

#include "images/png_format.h"

namespace nubrix::convert {

namespace {

constexpr Colour black{0, 0, 0};
constexpr Colour white{255, 255, 255};
constexpr Colour oledBlue{64, 192, 255};
constexpr Colour oledYellow{255, 216, 0};
// A reflective LCD's dark pixels on its grey-green, and an e-paper's black on its paper.
constexpr Colour lcdGreen{154, 176, 140};
constexpr Colour lcdDark{32, 40, 32};
constexpr Colour paper{238, 238, 230};
constexpr Colour ink{24, 24, 24};
// Fills the frame around the panel; being lighter than black, it keeps the edge of an unlit OLED
// visible.
constexpr Colour glass{40, 40, 48};

}  // namespace

// The 96 columns in the middle of 128 (an SH1106 shows 128 of its 132, from column 2, so its
// column 18 is the one shown at 16); the top rows where a panel is less tall; the middle of the
// Nokia's smaller one and of the e-paper's larger.
constexpr auto panelRows = std::to_array<Panel>({
    {"ssd1306-128x64", "SSD1306, 128 x 64, white", 128, 64, 16, 0, black, white, 0, white},
    {"ssd1306-128x64-blue", "SSD1306, 128 x 64, blue", 128, 64, 16, 0, black, oledBlue, 0, oledBlue},
    {"ssd1306-128x64-yellow-blue", "SSD1306, 128 x 64, yellow rows 0-15, blue below", 128, 64, 16, 0, black,
     oledBlue, 16, oledYellow},
    {"ssd1306-128x32", "SSD1306, 128 x 32, white: pages 0 to 3", 128, 32, 16, 0, black, white, 0, white},
    {"sh1106-128x64", "SH1106, 128 x 64 of its 132 columns, white", 128, 64, 16, 0, black, white, 0, white},
    {"nokia5110", "Nokia 5110 (PCD8544), 84 x 48 LCD", 84, 48, -6, -8, lcdGreen, lcdDark, 0, lcdDark},
    {"epaper-2.13", "2.13-inch e-paper, 250 x 122, black on white", 250, 122, 77, 29, paper, ink, 0, ink},
});
constinit const std::span<const Panel> panels{panelRows};

// The match is exact, case included; the result points into the constant table, or is null for an
// unknown name.
const Panel* panelNamed(std::string_view name) {
    for (const Panel& panel : panels) {
        if (panel.name == name) return &panel;
    }
    return nullptr;
}

std::string previewPng(const Bitmap& bitmap, const Panel& panel) {
    // The frame counts on both sides: a 128 x 64 panel gives (128 + 4) * 4 = 528 by (64 + 4) * 4 =
    // 272 pixels.
    const int width = (panel.width + 2 * previewFrame) * previewScale;
    const int height = (panel.height + 2 * previewFrame) * previewScale;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Dividing before subtracting keeps the frame negative: x from 0 to 7 gives columns -2
            // and -1, and x = 8 gives column 0. Subtracting first would round x = 5 up to column
            // 0.
            const int column = x / previewScale - previewFrame;
            const int row = y / previewScale - previewFrame;
            Colour colour = glass;
            if (column >= 0 && column < panel.width && row >= 0 && row < panel.height) {
                const int px = column - panel.left;
                const int py = row - panel.top;
                // The range tests come first, so bitmapPixel is never asked for a pixel outside
                // the picture; panel pixels beyond it stay unlit.
                const bool lit = px >= 0 && px < pictureWidth && py >= 0 && py < pictureHeight &&
                                 bitmapPixel(bitmap, px, py);
                // The band goes by panel row, not picture row: with bandRows 16, row 15 is lit in
                // the band's colour and row 16 in the normal one. With 0 no row qualifies.
                colour = !lit ? panel.unlit : row < panel.bandRows ? panel.band : panel.lit;
            }
            // Three bytes a pixel, row after row: at width 528, pixel (1, 1) starts at (528 + 1) *
            // 3 = 1587.
            std::uint8_t* to = rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                             static_cast<std::size_t>(x)) *
                                                3;
            to[0] = colour.red;
            to[1] = colour.green;
            to[2] = colour.blue;
        }
    }
    return writeRgbPng(width, height, rgb);
}

std::string placeOnPanel(const Panel& panel) {
    std::string text = "on " + std::string(panel.name) + " (" + std::to_string(panel.width) + " x " +
                       std::to_string(panel.height) + ") the picture's top left pixel is at column " +
                       std::to_string(panel.left) + ", row " + std::to_string(panel.top);
    // The visible range in picture coordinates, both ends included. For the 84 x 48 panel at -6,
    // -8 it is columns 6 to min(96, 90) - 1 = 89 and rows 8 to min(64, 56) - 1 = 55.
    const int firstColumn = std::max(0, -panel.left);
    const int lastColumn = std::min(pictureWidth, panel.width - panel.left) - 1;
    const int firstRow = std::max(0, -panel.top);
    const int lastRow = std::min(pictureHeight, panel.height - panel.top) - 1;
    // Added only when something is cut off; a picture that fits whole gets the position alone.
    if (firstColumn > 0 || lastColumn < pictureWidth - 1 || firstRow > 0 || lastRow < pictureHeight - 1)
        text += "; it shows columns " + std::to_string(firstColumn) + " to " + std::to_string(lastColumn) +
                " and rows " + std::to_string(firstRow) + " to " + std::to_string(lastRow) +
                " of the picture";
    return text;
}

}  // namespace nubrix::convert
