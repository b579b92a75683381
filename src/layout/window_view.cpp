#include "layout/window_view.h"

#include <algorithm>

#include "pc/code_page_437.h"

namespace nubrix::layout {

bool zoomAllowed(const host::PagePixels& page) {
    // Right of the zoomed area only the end of a long name's echo can stay: the editor puts the
    // frame and the canvas back, but not what the echo wrote beyond them. Every menu, prompt and
    // report begins at the left.
    const int right = zoomArea.x + zoomArea.width;
    for (int y = 0; y < host::pageHeight; ++y)
        for (int x = 0; x < right; ++x)
            if (!zoomArea.contains(x, y) && page[static_cast<std::size_t>(y * host::pageWidth + x)] != 0)
                return false;
    return true;
}

WindowView windowView(bool zoomed, int width, int height) {
    WindowView view;
    view.shown = zoomed ? zoomArea : wholePage;
    view.scale = std::max(1, std::min(width / view.shown.width, height / view.shown.height));
    view.left = (width - view.shown.width * view.scale) / 2;
    view.top = (height - view.shown.height * view.scale) / 2;
    return view;
}

PagePixel pagePixelAt(const WindowView& view, int x, int y) {
    const auto down = [&](int offset) {  // rounded down, also left of and above the view
        return offset >= 0 ? offset / view.scale : -((-offset + view.scale - 1) / view.scale);
    };
    return {view.shown.x + down(x - view.left), view.shown.y + down(y - view.top)};
}

std::string viewTitle(const WindowView& view, const PictureName& picture) {
    std::string title;
    if (!picture.name.empty()) {
        for (const char c : picture.name)
            pc::appendUtf8(title, pc::cp437ToUnicode(static_cast<std::uint8_t>(c)));
        title += picture.modified ? "* - " : " - ";
    }
    title += "NUBRIX";
    if (view.zoomed()) title += " (zoom " + std::to_string(view.scale) + "x)";
    return title;
}

std::vector<Area> gridLines(const WindowView& view) {
    if (view.scale < gridFromScale) return {};
    const int s = view.scale;
    const Area shownCanvas{view.left + (canvas.x - view.shown.x) * s,
                           view.top + (canvas.y - view.shown.y) * s, canvas.width * s, canvas.height * s};
    std::vector<Area> lines;
    lines.reserve(canvas.width + canvas.height - 2);
    for (int column = 1; column < canvas.width; ++column)
        lines.push_back({shownCanvas.x + column * s, shownCanvas.y, 1, shownCanvas.height});
    for (int row = 1; row < canvas.height; ++row)
        lines.push_back({shownCanvas.x, shownCanvas.y + row * s, shownCanvas.width, 1});
    return lines;
}

int nextZoomScale(int scale) {
    for (const int step : zoomScales)
        if (step > scale) return step;
    return zoomScales.back();
}

int previousZoomScale(int scale) {
    for (auto step = zoomScales.rbegin(); step != zoomScales.rend(); ++step)
        if (*step < scale) return *step;
    return zoomScales.front();
}

Area zoomStepArea(int scale, int cursorX, int cursorY) {
    const int s = std::max(1, scale);
    const int width = (canvas.width + s - 1) / s;
    const int height = (canvas.height + s - 1) / s;
    return {std::clamp(cursorX - width / 2, 0, canvas.width - width),
            std::clamp(cursorY - height / 2, 0, canvas.height - height), width, height};
}

}  // namespace nubrix::layout
