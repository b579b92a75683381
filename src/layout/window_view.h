#pragma once
// What a window shows of the graphics page: the whole page at the largest whole factor that fits
// (the 1x view), or a zoom step of the canvas, up close around the cursor, from 4x with a grid
// between the canvas's pixels. Any host's window uses it; the page itself is never changed.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "host/display.h"
#include "layout/screen_layout.h"
#include "pc/host_commands.h"
#include "pc/palette.h"

namespace nubrix::layout {

inline constexpr pc::Rgb gridColour{85, 85, 85};

// The zoomed view may be shown: the page is colour 0 everywhere outside zoomArea (right of it
// only the end of a long name's echo can be left), so no menu, prompt or report is drawn that the
// zoomed view would hide.
bool zoomAllowed(const host::PagePixels& page);

struct WindowView {
    Area shown = wholePage;  // the part of the page in the window: wholePage, or part of zoomArea
    int scale = 1;           // window pixels per page pixel
    int left = 0;            // the window pixel of shown's top-left corner, centred
    int top = 0;
    int step = 1;  // the zoom step: the canvas at step times its size in the 1x view
    bool zoomed() const { return step > 1; }
};

// The 1x view of a window of width x height of its own pixels: the whole page at the largest
// whole factor that fits, at least 1.
WindowView windowView(int width, int height);

struct PagePixel {
    int x = 0;
    int y = 0;
    bool operator==(const PagePixel&) const = default;
};

// The view at a zoom step above 1: the page at step times the 1x view's factor, as much of the
// zoomed area as the window holds in whole pixels. In each direction the part shown is centred on
// `centre` (a page pixel) and kept inside the zoomed area; where the whole canvas fits, it holds
// the whole canvas.
WindowView zoomedView(int step, PagePixel centre, int width, int height);

// The page pixel under a pixel of the window; off view.shown on the window's margins.
PagePixel pagePixelAt(const WindowView& view, int x, int y);

// The picture the title names: the base name of the last save or load of this run as it was typed
// (code page 437; empty before the first), and whether the canvas differs from what was saved or
// loaded then.
struct PictureName {
    std::string name;
    bool modified = false;
    bool operator==(const PictureName&) const = default;
};

// The window's title for the view: "NUBRIX", or "NUBRIX (zoom 4x)" at a zoom step; with a
// picture's name in front, "FACE - NUBRIX", and "FACE* - NUBRIX" while it is modified.
std::string viewTitle(const WindowView& view, const PictureName& picture = {});

// The grid's lines in window pixels, one pixel wide, each on the first window pixel of a canvas
// column or row after the first, across the part of the canvas shown: between the canvas's
// pixels, never on its edge or the frame. Only at the zoom steps with a grid (zoomStepGrid).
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

// The zoom step after a zoom command (in, out, back to 1x) from `step`; nothing for any other
// command.
std::optional<int> zoomStepAfter(pc::HostCommand command, int step);

// The zoom a host's window shows, the same in every host: the step chosen, and where the zoomed
// view stands. A step is shown only while the page is the edit loop's alone (zoomAllowed): a
// menu, a prompt or a report brings the whole page, and the step comes back after it.
class Zoom {
public:
    int step() const { return step_; }
    // The page the window shows from now on.
    void showPage(const host::PagePixels& page);
    // A zoom command, taken while the edit loop waits with `page`: its step, centred on the
    // cursor. False, and nothing changed, for any other command.
    bool take(pc::HostCommand command, const host::PagePixels& page);
    // A step of zoomScales chosen by the host (a phone's first view), centred on the cursor.
    void choose(int step);
    // The view of a window of width x height. The zoomed view stays where it stands while the
    // cursor is in it, so that the pointer's pixels stay put under it, and centres on the cursor
    // again once the cursor has left it.
    WindowView view(int width, int height);

private:
    PagePixel cursor() const;

    int step_ = 1;
    bool allowed_ = false;
    std::optional<PagePixel> cursor_;  // on the last page that showed one
    std::optional<PagePixel> centre_;  // of the zoomed view; none: the cursor
};

}  // namespace nubrix::layout
