#pragma once
// What a window shows of the graphics page: the whole page, or the editor's frame, canvas and
// status line up close, each scaled by the largest whole factor that fits; from 6x up a grid
// between the canvas's pixels. Any host's window uses it; the page itself is never changed.
#include <array>
#include <string>
#include <vector>

#include "host/display.h"
#include "layout/screen_layout.h"
#include "pc/palette.h"

namespace nubrix::layout {

inline constexpr int gridFromScale = 6;
inline constexpr pc::Rgb gridColour{85, 85, 85};

// The zoomed view may be shown: the page is colour 0 everywhere outside zoomArea (right of it
// only the end of a long name's echo can be left), so no menu, prompt or report is drawn that the
// zoomed view would hide.
bool zoomAllowed(const host::PagePixels& page);

struct WindowView {
    Area shown = wholePage;  // the part of the page in the window: wholePage or zoomArea
    int scale = 1;           // window pixels per page pixel
    int left = 0;            // the window pixel of shown's top-left corner, centred
    int top = 0;
    bool zoomed() const { return shown == zoomArea; }
};

// The view of a window of width x height of its own pixels; zoomed picks zoomArea.
WindowView windowView(bool zoomed, int width, int height);

// The page pixel under a pixel of the window; off view.shown on the window's margins.
struct PagePixel {
    int x = 0;
    int y = 0;
};
PagePixel pagePixelAt(const WindowView& view, int x, int y);

// The picture the title names: the base name of the last save or load of this run as it was typed
// (code page 437; empty before the first), and whether the canvas differs from what was saved or
// loaded then.
struct PictureName {
    std::string name;
    bool modified = false;
    bool operator==(const PictureName&) const = default;
};

// The window's title for the view: "NUBRIX" or "NUBRIX (zoom 10x)"; with a picture's name in
// front, "FACE - NUBRIX", and "FACE* - NUBRIX" while it is modified.
std::string viewTitle(const WindowView& view, const PictureName& picture = {});

// The grid's lines in window pixels, one pixel wide, each on the first window pixel of a canvas
// column or row after the first: between the canvas's pixels, never on its edge or the frame.
// None below gridFromScale.
std::vector<Area> gridLines(const WindowView& view);

// The zoom steps of the canvas: its scales in order, 1x (the normal view) first. A step goes to
// the next listed scale up or down and stays at the ends; a scale between two steps goes to the
// nearer listed one in its direction.
inline constexpr auto zoomScales = std::to_array<int>({1, 2, 3, 4, 6, 8, 12, 16});
// From this zoom step up a grid is drawn between the canvas's pixels.
inline constexpr int zoomStepGridFromScale = 4;
int nextZoomScale(int scale);
int previousZoomScale(int scale);
inline bool zoomStepGrid(int scale) { return scale >= zoomStepGridFromScale; }

// The part of the canvas (canvas pixels, (0, 0) its top-left) that a zoom step shows where the
// whole canvas fits at 1x: the canvas's size divided by the scale, rounded up so that the view is
// filled (the last column or row may be cut), centred on the cursor and moved back onto the
// canvas where it would leave it. At 1x, or below, the whole canvas.
Area zoomStepArea(int scale, int cursorX, int cursorY);

}  // namespace nubrix::layout
