#include "linux/linux_display.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "layout/window_view.h"
#include "linux/frame_extents.h"
#include "linux/linux_host.h"
#include "linux/linux_streams.h"
#include "linux/terminal.h"
#include "linux/window_events.h"
#include "pc/font.h"
#include "pc/host_commands.h"
#include "pc/palette.h"

namespace nubrix::linux_host {
namespace {

constexpr int largestFirstScale = 4;

constexpr const char* noDisplay =
    "there is no display to open the window on: set DISPLAY, or SDL_VIDEODRIVER=dummy for runs "
    "without a window";

// Standard error sent to /dev/null for as long as it lives.
class QuietErrors {
public:
    QuietErrors() : saved_(dup(STDERR_FILENO)) {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietErrors() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    int saved_;
};

// A window manager that answers the request for the frame does so at once; a slower answer
// brings a refit when it comes.
constexpr int frameWaitMilliseconds = 1000;

WindowFrame frameOf(SDL_Window* window) {
    WindowFrame frame;
    if (SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0)
        frame = WindowFrame{};
    return frame;
}

// The largest whole factor, up to 4, whose window with this frame fits the display's usable area;
// at least 1.
int firstScale(SDL_Window* window, const WindowFrame& frame) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window), &usable) != 0) return largestFirstScale;
    for (int scale = largestFirstScale; scale > 1; --scale) {
        if (host::pageWidth * scale + frame.left + frame.right <= usable.w &&
            host::pageHeight * scale + frame.top + frame.bottom <= usable.h)
            return scale;
    }
    return 1;
}

// The drivers that give no window to see; the program accepts them only when asked for by name.
bool windowlessDriver(std::string_view driver) {
    return driver == "dummy" || driver == "evdev" || driver == "offscreen";
}

// SDL_VIDEODRIVER holds one driver name or a comma-separated list of them.
bool driverRequested(std::string_view driver) {
    const char* variable = SDL_getenv("SDL_VIDEODRIVER");
    if (variable == nullptr) return false;
    std::string_view names = variable;
    while (!names.empty()) {
        const std::size_t comma = names.find(',');
        const std::string_view name = names.substr(0, comma);
        if (name.size() == driver.size() && SDL_strncasecmp(name.data(), driver.data(), name.size()) == 0)
            return true;
        if (comma == std::string_view::npos) break;
        names.remove_prefix(comma + 1);
    }
    return false;
}

std::uint32_t argb(pc::Rgb colour) {
    return 0xFF000000u | (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) | colour.blue;
}

// The preview's clock.
std::int64_t clockNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

LinuxDisplay::LinuxDisplay(LinuxStreams& streams, RawTerminal& terminal)
    : streams_(streams), terminal_(terminal) {}

LinuxDisplay::~LinuxDisplay() { closeWindow(); }

bool LinuxDisplay::openWindow() {
    if (window_ != nullptr) return true;
    // SIGINT, SIGTERM and SIGHUP are the program's own (installSignalHandlers).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A 320 x 200 page that changes only on keys takes the software renderer a few milliseconds
    // a frame, without the memory and start-up time of a GL stack (without graphics hardware,
    // Mesa's LLVM). SDL_RENDER_DRIVER in the environment still chooses another.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    bool videoStarted = false;
    {
        // The video drivers that try and fail (no display, no XDG_RUNTIME_DIR) say so on standard
        // error; the program says it once, in its own words.
        const QuietErrors quiet;
        videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    if (!videoStarted) {
        tellWindowFailure(noDisplay);
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    windowless_ = driver == nullptr || windowlessDriver(driver);
    if (windowless_ && (driver == nullptr || !driverRequested(driver))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        tellWindowFailure(noDisplay);
        return false;
    }

    // Hidden until it has the size that fits with the window manager's frame.
    window_ = SDL_CreateWindow("NUBRIX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, host::pageWidth,
                               host::pageHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
        tellWindowFailure(std::string("the window could not be opened: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_SetWindowMinimumSize(window_, host::pageWidth, host::pageHeight);
    if (awaitFrameExtents(window_, frameWaitMilliseconds)) SDL_PumpEvents();  // SDL reads the frame
    frame_ = frameOf(window_);
    fitToFrame();
    SDL_ShowWindow(window_);
    eventDescriptor_ = windowEventDescriptor(window_);
    // After SDL's own set-up, whose handlers would replace it.
    if (windowLost_) onDisplayLost(&LinuxDisplay::onWindowLost, this);
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ != nullptr)
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     host::pageWidth, host::pageHeight);
    if (texture_ == nullptr) {
        tellWindowFailure(std::string("the window could not be drawn: ") + SDL_GetError());
        closeWindow();
        return false;
    }
    // Square and sharp pixels; redraw() places them.
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    // The frame view over the page: where it is transparent the page shows.
    overlayTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        animation::overlayWidth, animation::overlayHeight);
    if (overlayTexture_ != nullptr) {
        SDL_SetTextureBlendMode(overlayTexture_, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(overlayTexture_, SDL_ScaleModeNearest);
    }
    SDL_StartTextInput();
    pageShown_ = false;
    title_ = "NUBRIX";
    redraw();
    if (showsWindow()) {
        showedWindow_ = true;
        windowTakesKeys(true);
    }
    return true;
}

void LinuxDisplay::onWindowLost(void* display) {
    static_cast<LinuxDisplay*>(display)->windowLost_();
    _exit(windowLostExitCode);  // in case it returns
}

void LinuxDisplay::windowTakesKeys(bool on) {
    // Ctrl+C in the terminal that started the program is its way out while the window has the keys.
    if (!terminal_.active()) return;
    terminal_.passInterrupt(on);
    interruptStops(on);
}

void LinuxDisplay::fitToFrame() {
    const int scale = firstScale(window_, frame_);
    fittedWidth_ = host::pageWidth * scale;
    fittedHeight_ = host::pageHeight * scale;
    SDL_SetWindowSize(window_, fittedWidth_, fittedHeight_);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void LinuxDisplay::followFrame() {
    if (window_ == nullptr) return;
    const WindowFrame frame = frameOf(window_);
    if (frame == frame_) return;
    frame_ = frame;
    // A size the user gave the window, full screen and maximised stay as they are.
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    const bool chosen = (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) != 0;
    if (chosen || width != fittedWidth_ || height != fittedHeight_) return;
    if (host::pageWidth * firstScale(window_, frame_) != fittedWidth_) fitToFrame();
}

void LinuxDisplay::closeWindow() {
    if (window_ == nullptr) return;
    if (showsWindow()) windowTakesKeys(false);
    eventDescriptor_ = -1;
    // A server that does not answer (stopped, or hung) would hold the teardown for ever: its
    // window is left to it, and the end of the process closes the connection.
    constexpr int answerMilliseconds = 3000;
    const bool answers = displayAnswers(window_, answerMilliseconds);
    if (answers) {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
    } else {
        tellWindowFailure("the X server did not answer within 3 seconds; its window is left to it");
    }
    texture_ = nullptr;
    overlayTexture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    page_.reset();
    if (answers) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void LinuxDisplay::showPage(const host::PagePixels& page) {
    if (texture_ == nullptr) return;
    page_ = page;
    std::array<std::uint32_t, 4> colours{};
    for (std::size_t c = 0; c < colours.size(); ++c)
        colours[c] = argb(pc::paletteColour(static_cast<std::uint8_t>(c)));
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < host::pageHeight; ++y) {
        auto* row = static_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch;
        for (int x = 0; x < host::pageWidth; ++x) {
            const std::uint32_t colour = colours.at(page[static_cast<std::size_t>(y * host::pageWidth + x)]);
            std::memcpy(row + x * 4, &colour, sizeof colour);
        }
    }
    SDL_UnlockTexture(texture_);
    pageShown_ = true;
    ++pageVersion_;
    zoom_.showPage(page);
    redraw();
}

layout::WindowView LinuxDisplay::renderView() {
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return {};
    const layout::WindowView view = zoom_.view(width, height);
    view_ = view;
    // Whole multiples of the page, centred on black, the grid drawn over them.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (pageShown_) {
        const SDL_Rect source{view.shown.x, view.shown.y, view.shown.width, view.shown.height};
        const SDL_Rect target{view.left, view.top, view.shown.width * view.scale,
                              view.shown.height * view.scale};
        SDL_RenderCopy(renderer_, texture_, &source, &target);
        if (overlayTexture_ != nullptr && frameView_.hasFrames() && page_) {
            const std::int64_t now = clockNow();
            frameView_.draw(*page_, now, overlay_);
            previewShown_ = frameView_.previewFrame(now);
            SDL_UpdateTexture(overlayTexture_, nullptr, overlay_.data(), animation::overlayWidth * 4);
            const SDL_Rect fineSource{source.x * animation::fine, source.y * animation::fine,
                                      source.w * animation::fine, source.h * animation::fine};
            SDL_RenderCopy(renderer_, overlayTexture_, &fineSource, &target);
        }
        std::vector<SDL_Rect> lines;
        for (const layout::Area& line : layout::gridLines(view))
            lines.push_back({line.x, line.y, line.width, line.height});
        if (!lines.empty()) {
            SDL_SetRenderDrawColor(renderer_, layout::gridColour.red, layout::gridColour.green,
                                   layout::gridColour.blue, 255);
            SDL_RenderFillRects(renderer_, lines.data(), static_cast<int>(lines.size()));
        }
        // The tools' palette and previews, one batch of cells a colour.
        std::vector<SDL_Rect> cells;
        for (std::size_t first = 0; first < toolOverlay_.size();) {
            const pc::Rgb colour = toolOverlay_[first].colour;
            cells.clear();
            std::size_t next = first;
            for (; next < toolOverlay_.size() && toolOverlay_[next].colour == colour; ++next) {
                const layout::OverlayPixel& pixel = toolOverlay_[next];
                if (view.shown.contains(pixel.x, pixel.y))
                    cells.push_back({view.left + (pixel.x - view.shown.x) * view.scale,
                                     view.top + (pixel.y - view.shown.y) * view.scale, view.scale,
                                     view.scale});
            }
            SDL_SetRenderDrawColor(renderer_, colour.red, colour.green, colour.blue, 255);
            SDL_RenderFillRects(renderer_, cells.data(), static_cast<int>(cells.size()));
            first = next;
        }
    }
    return view;
}

void LinuxDisplay::redraw() {
    if (renderer_ == nullptr) return;
    const layout::WindowView view = renderView();
    SDL_RenderPresent(renderer_);
    // After the present, so that whoever sees the new title sees the new picture too.
    std::string title = layout::viewTitle(view, picture_);
    // Until a picture has a name, the title tells the key of the keys card.
    if (picture_.name.empty()) title += " - F1: keys";
    if (!startFolder_.empty()) title += " - C: is " + startFolder_;
    if (title != title_) {
        title_ = std::move(title);
        SDL_SetWindowTitle(window_, title_.c_str());
    }
}

void LinuxDisplay::renderCard(const std::vector<std::string>& lines, const layout::WindowView& view) {
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return;
    std::size_t columns = 0;
    for (const std::string& line : lines) columns = std::max(columns, line.size());
    // In the page's own cells, one blank cell round the text, at the view's scale while it fits.
    const int cardWidth = static_cast<int>(columns + 2) * 8;
    const int cardHeight = static_cast<int>(lines.size() + 2) * 8;
    const int scale = std::max(1, std::min({view.scale, width / cardWidth, height / cardHeight}));
    const int left = (width - cardWidth * scale) / 2;
    const int top = (height - cardHeight * scale) / 2;
    const auto colour = [this](std::uint8_t c) {
        const pc::Rgb rgb = pc::paletteColour(c);
        SDL_SetRenderDrawColor(renderer_, rgb.red, rgb.green, rgb.blue, 255);
    };
    const SDL_Rect card{left, top, cardWidth * scale, cardHeight * scale};
    colour(0);
    SDL_RenderFillRect(renderer_, &card);
    colour(1);
    for (int ring = 0; ring < scale; ++ring) {
        const SDL_Rect border{card.x + ring, card.y + ring, card.w - 2 * ring, card.h - 2 * ring};
        SDL_RenderDrawRect(renderer_, &border);
    }
    std::vector<SDL_Rect> ink;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        for (std::size_t column = 0; column < lines[row].size(); ++column) {
            const auto glyph = pc::glyphRows(static_cast<std::uint8_t>(lines[row][column]));
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    if ((glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) == 0) continue;
                    ink.push_back({left + (static_cast<int>(column + 1) * 8 + x) * scale,
                                   top + (static_cast<int>(row + 1) * 8 + y) * scale, scale, scale});
                }
            }
        }
    }
    colour(3);
    if (!ink.empty()) SDL_RenderFillRects(renderer_, ink.data(), static_cast<int>(ink.size()));
}

bool LinuxDisplay::showKeysCard() {
    if (!showsWindow() || renderer_ == nullptr) return true;
    // Drawn from the help's own lists: the program's keys, then the table of host commands.
    std::vector<std::string> lines{"Keys of the edit loop", ""};
    // The keys in a column as wide as the widest up to keysColumns; wider keys have a line of
    // their own, their text under it.
    constexpr std::size_t keysColumns = 24;
    std::size_t keysWidth = 0;
    const auto widen = [&](std::size_t width) {
        if (width + 2 <= keysColumns) keysWidth = std::max(keysWidth, width + 2);
    };
    for (const pc::ProgramKeysRow& row : pc::programKeys()) widen(row.keys.size());
    for (const pc::HostCommandRow& row : pc::hostCommandTable()) widen(pc::shortcutText(row.window).size());
    // As wide as the text screen; a long line goes on under its text.
    constexpr std::size_t cardColumns = 78;
    const auto add = [&](std::string keys, std::string_view does) {
        if (keys.size() + 1 > keysWidth) {
            lines.push_back(keys);
            keys.clear();
        }
        keys.resize(keysWidth, ' ');
        std::string line = keys + std::string(does);
        while (line.size() > cardColumns) {
            std::size_t cut = line.rfind(' ', cardColumns);
            if (cut == std::string::npos || cut <= keysWidth) cut = cardColumns;
            lines.push_back(line.substr(0, cut));
            line = std::string(keysWidth, ' ') + line.substr(line[cut] == ' ' ? cut + 1 : cut);
        }
        lines.push_back(line);
    };
    for (const pc::ProgramKeysRow& row : pc::programKeys()) add(std::string(row.keys), row.does);
    for (const pc::HostCommandRow& row : pc::hostCommandTable()) add(pc::shortcutText(row.window), row.help);
    add("Mouse", "click: toggle; drag: draw; right drag: erase; wheel: zoom");
    lines.insert(lines.end(), {"", "Any key closes this card."});
    const auto draw = [&] {
        renderCard(lines, renderView());
        SDL_RenderPresent(renderer_);
    };
    draw();
    std::optional<SDL_Scancode> closing;
    while (!stopSignalled() && !closing) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 100) != 1) continue;
        if (event.type == SDL_QUIT) return false;
        if (event.type == SDL_WINDOWEVENT) draw();
        if (event.type == SDL_KEYDOWN) closing = event.key.keysym.scancode;
    }
    redraw();
    // The key that closed the card is not typed: the text input that comes with it goes too, up to
    // its release (a key held longer types again after that, as key repeat would).
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(500);
    while (closing && !stopSignalled()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        SDL_Event event;
        if (left <= 0 || SDL_WaitEventTimeout(&event, static_cast<int>(left)) != 1) break;
        if (event.type == SDL_QUIT) return false;
        if (event.type == SDL_KEYUP && event.key.keysym.scancode == *closing) break;
        if (event.type != SDL_TEXTINPUT && event.type != SDL_KEYUP) {
            SDL_PushEvent(&event);  // anything else is the program's, and ends the wait
            break;
        }
    }
    return true;
}

void LinuxDisplay::showNote(const std::vector<std::string>& lines, const std::string& title,
                            int milliseconds) {
    if (!showsWindow() || renderer_ == nullptr) return;
    const auto draw = [&] {
        renderCard(lines, renderView());
        SDL_RenderPresent(renderer_);
    };
    draw();
    SDL_SetWindowTitle(window_, title.c_str());
    title_ = title;
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) break;
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(left)) != 1) continue;
        if (event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN) break;
        if (event.type == SDL_WINDOWEVENT) draw();
    }
}

int LinuxDisplay::previewWait(int milliseconds) const {
    const std::int64_t now = clockNow();
    const auto change = frameView_.nextPreviewChange(now);
    if (!change || !pageShown_) return milliseconds;
    const auto until = static_cast<int>(std::max<std::int64_t>(*change - now, 0));
    return milliseconds < 0 ? until : std::min(milliseconds, until);
}

void LinuxDisplay::showPreview() {
    if (!pageShown_ || frameView_.previewFrame(clockNow()) == previewShown_) return;
    redraw();
}

layout::PagePixel LinuxDisplay::pagePixelAt(int windowX, int windowY) const {
    int width = 0, height = 0, windowWidth = 0, windowHeight = 0;
    if (renderer_ == nullptr || SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return {-1, -1};
    SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
    // The mouse reports window points; on a high-density display the renderer has more pixels.
    const int x = windowWidth > 0 ? windowX * width / windowWidth : windowX;
    const int y = windowHeight > 0 ? windowY * height / windowHeight : windowY;
    return layout::pagePixelAt(view_, x, y);
}

void LinuxDisplay::showOverlay(std::vector<layout::OverlayPixel> overlay) {
    if (overlay == toolOverlay_) return;
    toolOverlay_ = std::move(overlay);
    redraw();
}

void LinuxDisplay::showPictureName(const layout::PictureName& picture) {
    // The title goes up with the next frame, after its present: the edit loop presents the page
    // before it waits for a key, and whoever sees the new title must see the picture it tells of.
    // Nothing is drawn for the title alone.
    picture_ = picture;
}

void LinuxDisplay::showStartFolder(const std::string& folder) {
    startFolder_ = folder;
    // The folder as given, without the slash that ends it.
    while (startFolder_.size() > 1 && startFolder_.back() == '/') startFolder_.pop_back();
    redraw();
}

void LinuxDisplay::toggleFullScreen() {
    if (window_ == nullptr) return;
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void LinuxDisplay::showText(const host::TextScreen& text) {
    if (!streams_.outputIsTerminal()) return;
    const std::string update = terminalUpdate(shownText_, text);
    shownText_ = text;
    if (update.empty()) return;
    noteTerminalDrawn(streams_.outputFd(), true);
    streams_.writeOutput(update);
    streams_.flushOutput();
}

void LinuxDisplay::restoreStartup() {
    closeWindow();
    if (!shownText_.cells.empty()) {
        // The shell's prompt follows the last text written.
        streams_.writeOutput(terminalEndPosition(shownText_));
        streams_.writeOutput(terminalCursorRestore());
        streams_.flushOutput();
        noteTerminalDrawn(streams_.outputFd(), false);
        shownText_ = host::TextScreen{};
    }
    terminal_.restore();
}

void LinuxDisplay::tellWindowFailure(const std::string& reason) {
    streams_.writeError("nubrix: " + reason + "\n");
}

layout::HostAction hostAction(pc::HostCommand command, animation::Animation& animation,
                              LinuxDisplay& display) {
    if (layout::HostAction frames = animation.action(command)) return frames;
    return [command, &display](const host::PagePixels& page) {
        if (display.frameView().take(command, clockNow()) || display.zoom().take(command, page))
            display.redraw();
        return layout::HostStep{};
    };
}

}  // namespace nubrix::linux_host
