/*
 * Works out how the graphics page is placed in a host window, what title the window carries and
 * where its grid lines run. windowView picks the page area, scale and margins; viewTitle and
 * gridLines only read the view it returns, so a resized window needs a new view first. windowView
 * does not call zoomAllowed, so a caller has to ask that separately before passing zoomed as true.
 */
#include "host/window_view.h"

#include <algorithm>

namespace nubrix::host {

bool zoomAllowed(const PagePixels& page) {
    const auto inside = [](int x, int y) {
        return x >= zoomArea.x && x < zoomArea.x + zoomArea.width && y >= zoomArea.y &&
               y < zoomArea.y + zoomArea.height;
    };
    for (int y = 0; y < pageHeight; ++y)
        for (int x = 0; x < pageWidth; ++x)
            if (!inside(x, y) && page[static_cast<std::size_t>(y * pageWidth + x)] != 0) return false;
    return true;
}

WindowView windowView(bool zoomed, int width, int height) {
    WindowView view;
    view.shown = zoomed ? zoomArea : wholePage;
    // Whole division rounds down: 1200 x 800 zoomed gives min(10, 10) = 10 and left = 40. A window
    // smaller than the area still gets scale 1, and left or top can then be negative.
    view.scale = std::max(1, std::min(width / view.shown.width, height / view.shown.height));
    view.left = (width - view.shown.width * view.scale) / 2;
    view.top = (height - view.shown.height * view.scale) / 2;
    return view;
}

std::string viewTitle(const WindowView& view) {
    if (!view.zoomed()) return "NUBRIX";
    return "NUBRIX (zoom " + std::to_string(view.scale) + "x)";
}

std::vector<Area> gridLines(const WindowView& view) {
    if (view.scale < gridFromScale) return {};
    const int s = view.scale;
    const Area canvas{view.left + (canvasArea.x - view.shown.x) * s,
                      view.top + (canvasArea.y - view.shown.y) * s, canvasArea.width * s,
                      canvasArea.height * s};
    std::vector<Area> lines;
    lines.reserve(canvasArea.width + canvasArea.height - 2);
    for (int column = 1; column < canvasArea.width; ++column)
        lines.push_back({canvas.x + column * s, canvas.y, 1, canvas.height});
    for (int row = 1; row < canvasArea.height; ++row)
        lines.push_back({canvas.x, canvas.y + row * s, canvas.width, 1});
    return lines;
}

}  // namespace nubrix::host
