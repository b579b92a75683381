#pragma once
// What a window shows of the graphics page: the whole page, or the editor's frame, canvas and
// status line up close, each scaled by the largest whole factor that fits; from 6x up a grid
// between the canvas's pixels. Any host's window uses it; the page itself is never changed.
#include <string>
#include <vector>

#include "host/display.h"
#include "pc/palette.h"

namespace nubrix::host {

// A rectangle, in page pixels or in a window's own pixels.
struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Area&) const = default;
};

inline constexpr Area wholePage{0, 0, pageWidth, pageHeight};
// The editor's layout as the window knows it: the outer frame with the status line under it,
// and the canvas inside the frame.
inline constexpr Area zoomArea{104, 64, 112, 80};
inline constexpr Area canvasArea{112, 68, 96, 64};
inline constexpr int gridFromScale = 6;
inline constexpr pc::Rgb gridColour{85, 85, 85};

// The zoomed view may be shown: the page is colour 0 everywhere outside zoomArea, so no menu,
// prompt or report is drawn that the zoomed view would hide.
bool zoomAllowed(const PagePixels& page);

struct WindowView {
    Area shown = wholePage;  // the part of the page in the window: wholePage or zoomArea
    int scale = 1;           // window pixels per page pixel
    int left = 0;            // the window pixel of shown's top-left corner, centred
    int top = 0;
    bool zoomed() const { return shown == zoomArea; }
};

// The view of a window of width x height of its own pixels; zoomed picks zoomArea.
WindowView windowView(bool zoomed, int width, int height);

// The window's title for the view: "NUBRIX" or "NUBRIX (zoom 10x)".
std::string viewTitle(const WindowView& view);

// The grid's lines in window pixels, one pixel wide, each on the first window pixel of a canvas
// column or row after the first: between the canvas's pixels, never on its edge or the frame.
// None below gridFromScale.
std::vector<Area> gridLines(const WindowView& view);

}  // namespace nubrix::host
