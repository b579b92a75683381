/*
 * Works out which part of the page a window shows, at what scale and where. windowView gives the
 * whole page, zoomedView a part of the zoomed area. pagePixelAt and gridLines take the resulting
 * WindowView and convert between page and window pixels, so both must be given the view that was
 * drawn. Zoom holds the state between calls: showPage records whether zooming is allowed and where
 * the cursor is, take and choose set the step, and view combines these with the window's size.
 */
#include "layout/window_view.h"

#include <algorithm>

#include "layout/pointer_keys.h"
#include "pc/code_page_437.h"

namespace nubrix::layout {

bool zoomAllowed(const host::PagePixels& page) {
    // Right of the zoomed area only the end of a long name's echo can stay: the editor puts the
    // frame and the canvas back, but not what the echo wrote beyond them. Every menu, prompt and
    // report begins at the left.
    const int right = zoomArea.x + zoomArea.width;
    // With zoomArea starting at column 104 and 112 wide, columns 0 to 215 are looked at in each
    // row, and one pixel that is not colour 0 outside the area is enough to refuse.
    for (int y = 0; y < host::pageHeight; ++y)
        for (int x = 0; x < right; ++x)
            if (!zoomArea.contains(x, y) && page[static_cast<std::size_t>(y * host::pageWidth + x)] != 0)
                return false;
    return true;
}

WindowView windowView(int width, int height) {
    WindowView view;
    // The smaller of the two factors makes both directions fit. In a window smaller than the page
    // the factor stays 1, and left and top become negative, so that the page's middle is shown.
    view.scale = std::max(1, std::min(width / wholePage.width, height / wholePage.height));
    view.left = (width - wholePage.width * view.scale) / 2;
    view.top = (height - wholePage.height * view.scale) / 2;
    return view;
}

namespace {

// Where a part of `size` pixels of one direction of the zoomed area starts: around centre, kept
// inside the area, or with the whole canvas where it fits.
int partStart(int size, int centre, int areaStart, int areaSize, int canvasStart, int canvasSize) {
    // The size must not exceed areaSize, or last would lie before areaStart and std::clamp would
    // have no valid range. Across, 40 pixels around centre 110 would start at 90 and are moved to
    // 104; 100 pixels hold the whole canvas and start at 112 - 2 = 110.
    const int last = areaStart + areaSize - size;
    if (size >= canvasSize) return std::clamp(canvasStart - (size - canvasSize) / 2, areaStart, last);
    return std::clamp(centre - size / 2, areaStart, last);
}

}  // namespace

WindowView zoomedView(int step, PagePixel centre, int width, int height) {
    WindowView view;
    view.step = step;
    view.scale = step * windowView(width, height).scale;
    // The lower bound keeps one page pixel in a window smaller than the scale; the upper bound is
    // what partStart relies on.
    const int shownWidth = std::clamp(width / view.scale, 1, zoomArea.width);
    const int shownHeight = std::clamp(height / view.scale, 1, zoomArea.height);
    view.shown = {partStart(shownWidth, centre.x, zoomArea.x, zoomArea.width, canvas.x, canvas.width),
                  partStart(shownHeight, centre.y, zoomArea.y, zoomArea.height, canvas.y, canvas.height),
                  shownWidth, shownHeight};
    view.left = (width - shownWidth * view.scale) / 2;
    view.top = (height - shownHeight * view.scale) / 2;
    return view;
}

PagePixel pagePixelAt(const WindowView& view, int x, int y) {
    const auto down = [&](int offset) {  // rounded down, also left of and above the view
        // Division alone rounds towards zero and would put offset -1 into the view's first pixel.
        // At scale 4, offsets -1 to -4 give -1, and -5 gives -2.
        return offset >= 0 ? offset / view.scale : -((-offset + view.scale - 1) / view.scale);
    };
    return {view.shown.x + down(x - view.left), view.shown.y + down(y - view.top)};
}

std::string viewTitle(const WindowView& view, const PictureName& picture) {
    std::string title;
    if (!picture.name.empty()) {
        // The cast keeps bytes from 0x80 up from turning negative where char is signed.
        for (const char c : picture.name)
            pc::appendUtf8(title, pc::cp437ToUnicode(static_cast<std::uint8_t>(c)));
        title += picture.modified ? "* - " : " - ";
    }
    title += "NUBRIX";
    if (view.zoomed()) title += " (zoom " + std::to_string(view.step) + "x)";
    return title;
}

std::vector<Area> gridLines(const WindowView& view) {
    if (!zoomStepGrid(view.step)) return {};
    // The canvas's pixels shown, in page pixels.
    const int firstX = std::max(canvas.x, view.shown.x);
    const int lastX = std::min(canvas.right(), view.shown.right());
    const int firstY = std::max(canvas.y, view.shown.y);
    const int lastY = std::min(canvas.bottom(), view.shown.bottom());
    if (firstX > lastX || firstY > lastY) return {};
    const int s = view.scale;
    const auto windowX = [&](int x) { return view.left + (x - view.shown.x) * s; };
    const auto windowY = [&](int y) { return view.top + (y - view.shown.y) * s; };
    const int spanX = (lastX - firstX + 1) * s;
    const int spanY = (lastY - firstY + 1) * s;
    std::vector<Area> lines;
    // Starting at canvas.x + 1 leaves out the canvas's own edge. If the view begins further in,
    // its first column does get a line: with shown.x 120, left 0 and scale 8, the lines stand at
    // 0, 8, 16 and so on.
    for (int x = std::max(firstX, canvas.x + 1); x <= lastX; ++x)
        lines.push_back({windowX(x), windowY(firstY), 1, spanY});
    for (int y = std::max(firstY, canvas.y + 1); y <= lastY; ++y)
        lines.push_back({windowX(firstX), windowY(y), spanX, 1});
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

// A zoom command at either end returns the unchanged step, not nothing, so Zoom::take still counts
// it as handled.
std::optional<int> zoomStepAfter(pc::HostCommand command, int step) {
    if (command == pc::HostCommand::zoomIn) return nextZoomScale(step);
    if (command == pc::HostCommand::zoomOut) return previousZoomScale(step);
    if (command == pc::HostCommand::zoomReset) return zoomScales.front();
    return std::nullopt;
}

void Zoom::showPage(const host::PagePixels& page) {
    allowed_ = zoomAllowed(page);
    // A page without the edit loop leaves the last known cursor in place.
    if (const auto view = editLoopView(page))
        cursor_ = PagePixel{canvas.x + view->cursor.column, canvas.y + view->cursor.row};
}

bool Zoom::take(pc::HostCommand command, const host::PagePixels& page) {
    const auto step = zoomStepAfter(command, step_);
    if (!step) return false;
    // The page comes first, because choose centres on the cursor that showPage reads from it.
    showPage(page);
    choose(*step);
    return true;
}

void Zoom::choose(int step) {
    step_ = step;
    centre_ = cursor();
}

PagePixel Zoom::cursor() const {
    // Until a page has shown a cursor, the canvas's middle, page pixel (160, 100), stands in for
    // it.
    return cursor_.value_or(PagePixel{canvas.x + canvas.width / 2, canvas.y + canvas.height / 2});
}

WindowView Zoom::view(int width, int height) {
    // The step and the centre are left as they are, so the same zoomed view returns once the page
    // allows it.
    if (step_ <= 1 || !allowed_) return windowView(width, height);
    const PagePixel at = cursor();
    WindowView view = zoomedView(step_, centre_.value_or(at), width, height);
    if (!view.shown.contains(at.x, at.y)) {
        centre_ = at;
        view = zoomedView(step_, at, width, height);
    }
    return view;
}

}  // namespace nubrix::layout
