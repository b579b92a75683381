#pragma once
// The display on Linux: the graphics page in an SDL window, the text screen on the terminal that
// standard output is.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "animation/animation.h"
#include "animation/frame_view.h"
#include "host/display.h"
#include "layout/pointer_keys.h"
#include "layout/window_view.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace nubrix::linux_host {

class LinuxStreams;
class RawTerminal;

// The exit code when the window goes away under the program (its X server gone, or the
// connection closed by a window manager's force-quit or xkill).
inline constexpr int windowLostExitCode = 3;

// The window manager's frame around the window, in pixels.
struct WindowFrame {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    bool operator==(const WindowFrame&) const = default;
};

class LinuxDisplay : public host::Display {
public:
    // Draws text screens through the standard output; restoreStartup() puts the
    // terminal's input mode back.
    LinuxDisplay(LinuxStreams& streams, RawTerminal& terminal);
    ~LinuxDisplay() override;
    LinuxDisplay(const LinuxDisplay&) = delete;
    LinuxDisplay& operator=(const LinuxDisplay&) = delete;

    bool openWindow() override;
    void closeWindow() override;
    void showPage(const host::PagePixels& page) override;
    void showText(const host::TextScreen& text) override;
    void restoreStartup() override;

    // A window that the user sees and types into is open (not so with the dummy and offscreen
    // drivers).
    bool showsWindow() const { return window_ != nullptr && !windowless_; }
    // Such a window was open at some time of the run.
    bool showedWindow() const { return showedWindow_; }
    // Draws the last page again, after the window was uncovered or resized.
    void redraw();
    // Called after the window's events: when the window manager's frame has changed (it may come
    // only after the window is shown), a window still at its first size gets the first size
    // that fits with the new frame.
    void followFrame();
    void toggleFullScreen();
    // The zoom step shown (layout/window_view.h); redraw() after a change.
    layout::Zoom& zoom() { return zoom_; }
    // The graphics page last shown in the window, or nullptr while none is.
    const host::PagePixels* shownPage() const { return page_ ? &*page_ : nullptr; }
    // The page pixel under a point of the window, in the view shown.
    layout::PagePixel pagePixelAt(int windowX, int windowY) const;
    // Counts the pages shown.
    unsigned pageVersion() const { return pageVersion_; }
    // What the window draws over the page (layout/pointer_keys.h), shown at once.
    void showOverlay(std::vector<layout::OverlayPixel> overlay);
    // The picture's name and state, for the title from the next page shown on.
    void showPictureName(const layout::PictureName& picture);
    // A card of text lines (code page 437, up to 78 characters) over the view, drawn by the host
    // and never on the page, with `title` as the window's title: for `milliseconds`, or until a
    // key or a click. Nothing without a window.
    void showNote(const std::vector<std::string>& lines, const std::string& title, int milliseconds);
    // The keys card (F1): the program's keys and the host's commands over the view, until the
    // next key, which goes with it. False when the window's close button was pressed meanwhile.
    bool showKeysCard();
    // The folder drive C: is, when it is not the one the program was started in: in the title.
    void showStartFolder(const std::string& folder);
    // The animation's strip, onion skin and preview drawn over the page; redraw() after a change.
    animation::FrameView& frameView() { return frameView_; }
    // How long a wait of `milliseconds` may be so that the preview's next frame is shown in time.
    int previewWait(int milliseconds) const;
    // After a wait: the preview's frame shown anew when its time has come.
    void showPreview();
    // The descriptor the window's X events arrive on, or -1 (see window_events.h).
    int eventDescriptor() const { return eventDescriptor_; }
    // What ends the process when the window's display is lost; it runs inside the failing call,
    // must not return and must not touch the window.
    void whenWindowLost(std::function<void()> lost) { windowLost_ = std::move(lost); }

private:
    // The view of the page as redraw() shows it, not yet presented; gives the view.
    layout::WindowView renderView();
    void renderCard(const std::vector<std::string>& lines, const layout::WindowView& view);
    // The largest scale up to 4x whose window with frame_ fits the display, centred.
    void fitToFrame();
    void windowTakesKeys(bool on);
    // Why no window opened, on standard error at once: before the error report that follows.
    void tellWindowFailure(const std::string& reason);
    static void onWindowLost(void* display);

    LinuxStreams& streams_;
    RawTerminal& terminal_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_Texture* overlayTexture_ = nullptr;  // the frame view's pixels, fine x fine a page pixel
    animation::FrameView frameView_;
    animation::Overlay overlay_;
    std::optional<std::size_t> previewShown_;
    bool windowless_ = false;
    bool showedWindow_ = false;
    bool pageShown_ = false;
    layout::Zoom zoom_;
    layout::WindowView view_;  // as last drawn, in the renderer's pixels
    std::string title_;
    layout::PictureName picture_;
    std::string startFolder_;
    std::optional<host::PagePixels> page_;
    unsigned pageVersion_ = 0;
    std::vector<layout::OverlayPixel> toolOverlay_;
    int eventDescriptor_ = -1;
    WindowFrame frame_{};
    int fittedWidth_ = 0;  // the size fitToFrame() gave the window
    int fittedHeight_ = 0;
    host::TextScreen shownText_{};  // what the terminal shows; no cells before the first text
    std::function<void()> windowLost_;
};

// A command the host carries out itself: a frame command of the animation, or one of what the
// window shows of it, redrawn at once.
layout::HostAction hostAction(pc::HostCommand command, animation::Animation& animation,
                              LinuxDisplay& display);

}  // namespace nubrix::linux_host
