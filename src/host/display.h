#pragma once
// The display as the PC's video firmware offered it: a graphics page shown in a window, and a
// text screen shown on the terminal. The screen code owns the page and the text grid; a Display
// is only a view of them.
#include <array>
#include <cstdint>
#include <vector>

namespace nubrix::host {

inline constexpr int pageWidth = 320;
inline constexpr int pageHeight = 200;
using PagePixels = std::array<std::uint8_t, pageWidth * pageHeight>;  // colour indices 0-3

enum class CursorShape : std::uint8_t { hidden, underline, lowerHalf };

struct TextCell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 7;  // light grey on black
    bool operator==(const TextCell&) const = default;
};

struct TextScreen {
    int columns = 80;
    int rows = 25;
    std::vector<TextCell> cells;  // rows * columns, row by row
    CursorShape cursor = CursorShape::hidden;
    int cursorRow = 1;  // 1-based
    int cursorColumn = 1;
    int clears = 0;            // how often the whole screen was cleared: a terminal clears its whole window
    bool keyRowShown = false;  // the last row holds the function-key labels, no text
};

class Display {
public:
    virtual ~Display() = default;
    // Opens the window of the graphics mode; false when this host can show no window.
    virtual bool openWindow() = 0;
    virtual void closeWindow() = 0;
    virtual void showPage(const PagePixels& page) = 0;
    virtual void showText(const TextScreen& text) = 0;
    // Puts back the display the program found at start: no window, the terminal as it was.
    virtual void restoreStartup() = 0;
};

}  // namespace nubrix::host
