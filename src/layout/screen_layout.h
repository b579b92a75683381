#pragma once
// The editor's screen layout, the one place it is written: the frame, the canvas inside it, the
// side panel, the status line under the frame, and the part of the page the zoomed view shows.
// The editor draws it, the passes read the canvas through it, and every host's window and
// pointer find their way on the page by it.
#include "host/display.h"

namespace nubrix::layout {

// A rectangle of page pixels (or of a window's own pixels): its top-left corner and its size.
struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    constexpr int right() const { return x + width - 1; }    // the last column inside
    constexpr int bottom() const { return y + height - 1; }  // the last row inside
    constexpr bool contains(int px, int py) const {
        return px >= x && px <= right() && py >= y && py <= bottom();
    }
    bool operator==(const Area&) const = default;
};

inline constexpr Area wholePage{0, 0, host::pageWidth, host::pageHeight};

// The picture itself: canvas pixel (0, 0) is page pixel (112, 68).
inline constexpr Area canvas{112, 68, 96, 64};
// The two frame rings around the canvas, inner (colour 2) and outer (colour 1).
inline constexpr Area innerFrame{111, 67, 98, 66};
inline constexpr int innerFrameColour = 2;
inline constexpr Area outerFrame{110, 66, 100, 68};
inline constexpr int outerFrameColour = 1;
// Left of the frame: where the menu and the name prompt are printed.
inline constexpr Area sidePanel{0, 0, 110, 200};

// The status line under the frame, in text positions (1-based, 8 x 8 cells): "PEN" while the pen
// is on, then the cursor's canvas position as "(xx/yy)".
inline constexpr int statusRow = 18;
inline constexpr int penColumn = 15;
inline constexpr int positionColumn = 20;

// The name prompt's first line, in the side panel.
inline constexpr int namePromptRow = 9;
inline constexpr const char* namePromptText = "File (first";

// The zoomed view: the frame with the status line under it.
inline constexpr Area zoomArea{104, 64, 112, 80};

}  // namespace nubrix::layout
