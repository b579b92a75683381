#pragma once
// The PC's services in a browser page: the display paints a canvas, the keyboard takes the key
// events the page has queued, the console writes to the browser's console, and drive C: is a
// folder of Emscripten's file system that the page keeps in IndexedDB.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "animation/frame_view.h"
#include "host/streams.h"
#include "host/display.h"
#include "host/file_system.h"
#include "host/keyboard.h"
#include "layout/pointer_keys.h"
#include "layout/window_view.h"
#include "picture/picture_format.h"
#include "posix/posix_file_system.h"

namespace nubrix::web {

class WebDisplay : public host::Display {
public:
    bool openWindow() override { return true; }  // the canvas is always there
    void closeWindow() override {}
    void showPage(const host::PagePixels& page) override;
    void showText(const host::TextScreen& text) override;
    // The program has ended: the last screen stays, without its cursor.
    void restoreStartup() override;

    // The zoom step shown (layout/window_view.h); redraw() after a change.
    layout::Zoom& zoom() { return zoom_; }
    // On a touch screen: the first zoom step at which a canvas pixel is at least a finger's
    // pixel, drawn at once.
    void zoomForTouch();
    // Draws the last page again, for a new window size.
    void redraw();
    // The graphics page shown, or nullptr while none is.
    const host::PagePixels* shownPage() const { return page_ ? &*page_ : nullptr; }
    // The page pixel at a pixel of the canvas element's own picture, in the view shown.
    layout::PagePixel pagePixelAt(int x, int y) const;
    // The picture's name and state, for the page's title.
    void showPictureName(const layout::PictureName& picture);
    // Counts the pages shown.
    unsigned pageVersion() const { return pageVersion_; }
    // What the canvas shows over the page: the tools' previews. Shown at once.
    void showOverlay(std::vector<layout::OverlayPixel> overlay);
    // The animation's strip, onion skin and preview drawn over the page; redraw() after a change.
    animation::FrameView& frameView() { return frameView_; }
    // How long the wait for a key may last so that the preview's next frame is shown in time
    // (-1: as long as it takes). Neither is inlined into the wait, which the wait's rewriting
    // would then rewrite with them.
    [[gnu::noinline]] int previewWait() const;
    // After a wait: the preview's frame shown anew when its time has come.
    [[gnu::noinline]] void showPreview();

private:
    void drawText(const host::TextScreen& text, bool withCursor);
    // `fitWidth` x `fitHeight` is the size the page scales it by: the page's, for a picture drawn
    // finer than the page.
    void paint(int width, int height, int fitWidth, int fitHeight);
    // The screen's text to the page's live region, when it changed.
    void tellText(std::string text);

    std::vector<std::uint8_t> frame_;  // RGBA, row by row
    // The page drawn fine x fine with the frame view over it: RGBA as words (the page's memory is
    // little-endian: red first), kept from one redraw to the next.
    std::vector<std::uint32_t> fineFrame_;
    std::optional<host::TextScreen> shownText_;
    std::optional<host::PagePixels> page_;  // the last page shown, while the graphics mode lasts
    layout::Zoom zoom_;
    layout::WindowView view_;  // of the page last drawn, at its own pixels' origin
    layout::PictureName picture_;
    bool promptShown_ = false;
    std::string spokenText_;
    unsigned pageVersion_ = 0;
    std::vector<layout::OverlayPixel> toolOverlay_;
    animation::FrameView frameView_;
    animation::Overlay overlay_;
    std::optional<std::size_t> previewShown_;
};

class WebKeyboard : public host::Keyboard {
public:
    // The page's view events go to the display.
    // Each clip a copy or a cut makes goes to the page's clipboard.
    explicit WebKeyboard(WebDisplay& display);

    std::optional<pc::BiosKey> takeBiosKey() override;
    // Waits for the page's next key event however long it takes: the page wakes it at once,
    // and an idle page has no timer running.
    void waitForInput(int milliseconds) override;
    // A page that goes away keeps what would be lost itself; nothing asks the program to end.
    bool endRequested() override { return false; }
    void pauseDiscardingKeys(int milliseconds) override;

    // A picture typed onto the canvas once the edit loop waits: the page's last session.
    void drawAtStart(const layout::CanvasPixels& lit) { queue_.draw(lit); }
    // The picture's name, which Ctrl+S saves under.
    void setPictureName(const std::string& name) { queue_.setPictureName(name); }
    // The commands the host carries out itself (an animation's frames).
    void setActions(std::function<layout::HostAction(pc::HostCommand)> actions) {
        queue_.setActions(std::move(actions));
    }
    // The way to ask what an ending would keep; before each wait the page hears it when it
    // changed, so that a page that goes away between two keys can keep it.
    void watchUnsaved(std::function<std::optional<Bitmap>()> unsaved);

private:
    void takeWaiting();
    bool takePageEvent(std::string_view text);
    void tellUnsaved();

    WebDisplay& display_;
    layout::KeyQueue queue_;  // the key presses, and the keys of the pointer, the pad and Ctrl+S
    bool toolBarDefined_ = false;
    unsigned overlayVersion_ = 0;  // the tools' state and the page that the overlay shown was for
    unsigned overlayPage_ = 0;
    std::function<std::optional<Bitmap>()> unsaved_;
    std::optional<Bitmap> told_;
};

class WebStreams : public host::Streams {
public:
    bool inputIsTerminal() override { return true; }
    bool outputIsTerminal() override { return true; }
    std::optional<std::uint8_t> readInputByte() override { return std::nullopt; }
    bool inputReady() override { return false; }
    void writeOutput(std::string_view bytes) override { output_ += bytes; }
    void flushOutput() override;
    void bell() override;

private:
    std::string output_;
};

// The POSIX file system on Emscripten's. The page keeps each file of drive C:'s root that the
// program made, or wrote and closed, in the browser's storage, and brings in other tabs' files
// between keys.
class WebFileSystem : public host::FileSystem {
public:
    explicit WebFileSystem(const std::string& rootFolder) : files_(rootFolder) {}

    char currentDrive() const override { return files_.currentDrive(); }
    std::optional<std::string> currentDirectory(char drive) const override {
        return files_.currentDirectory(drive);
    }
    host::OpenResult open(std::string_view path, host::FileAccess access) override;
    std::optional<host::FileFailure> create(std::string_view path) override;
    host::ReadResult read(host::FileHandle handle, int count) override { return files_.read(handle, count); }
    host::WriteResult write(host::FileHandle handle, std::string_view bytes) override;
    std::optional<host::FileFailure> seek(host::FileHandle handle, std::int64_t offset) override {
        return files_.seek(handle, offset);
    }
    std::optional<host::FileFailure> truncate(host::FileHandle handle) override;
    std::optional<host::FileFailure> close(host::FileHandle handle) override;
    std::optional<host::FileFailure> remove(std::string_view path) override;
    host::FileStatus stat(host::FileHandle handle) override { return files_.stat(handle); }
    std::optional<host::FileFailure> lockForOutput(host::FileHandle handle) override {
        return files_.lockForOutput(handle);
    }

private:
    struct OpenFile {
        std::string path;
        bool written = false;
    };

    posix::PosixFileSystem files_;
    std::map<host::FileHandle, OpenFile> open_;
};

// A command the host carries out itself: a frame command of the animation, or one of what the
// page shows of it, drawn again at once.
layout::HostAction hostAction(pc::HostCommand command, animation::Animation& animation, WebDisplay& display);

}  // namespace nubrix::web
