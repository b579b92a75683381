#pragma once
// The display on Linux: the graphics page in an SDL window, the text screen on the terminal that
// standard output is.
#include <cstdint>

#include "host/display.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace nubrix::host {

class LinuxConsole;
class RawTerminal;

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    bool operator==(const Rgb&) const = default;
};

// The colours 0-3 of the graphics page.
Rgb paletteColour(std::uint8_t colour);

class LinuxDisplay : public Display {
public:
    // Draws text screens through the console's standard output; restoreStartup() puts the
    // terminal's input mode back.
    LinuxDisplay(LinuxConsole& console, RawTerminal& terminal);
    ~LinuxDisplay() override;
    LinuxDisplay(const LinuxDisplay&) = delete;
    LinuxDisplay& operator=(const LinuxDisplay&) = delete;

    bool openWindow() override;
    void closeWindow() override;
    void showPage(const PagePixels& page) override;
    void showText(const TextScreen& text) override;
    void restoreStartup() override;

    // A window that the user sees and types into is open (not so with the dummy and offscreen
    // drivers).
    bool showsWindow() const { return window_ != nullptr && !windowless_; }
    // Draws the last page again, after the window was uncovered or resized.
    void redraw();
    void toggleFullScreen();

private:
    LinuxConsole& console_;
    RawTerminal& terminal_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool windowless_ = false;
    bool pageShown_ = false;
    TextScreen shownText_{};  // what the terminal shows; no cells before the first text
};

}  // namespace nubrix::host
