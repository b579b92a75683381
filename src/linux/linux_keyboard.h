#pragma once
// The keyboard on Linux: the SDL window's key events while a window is shown, otherwise the
// terminal on standard input, read in raw mode.
#include <cstdint>
#include <deque>
#include <optional>
#include <functional>
#include <string>
#include <string_view>

#include "host/keyboard.h"
#include "layout/pointer_keys.h"

union SDL_Event;
struct SDL_Keysym;

namespace nubrix::linux_host {

class LinuxDisplay;
class RawTerminal;

class LinuxKeyboard : public host::Keyboard {
public:
    LinuxKeyboard(LinuxDisplay& display, RawTerminal& terminal);

    std::optional<pc::BiosKey> takeBiosKey() override;
    void waitForInput(int milliseconds) override;
    bool endRequested() override;
    void pauseDiscardingKeys(int milliseconds) override;

    // One event of the window, in the order SDL reports them.
    void takeWindowEvent(const SDL_Event& event);
    // Esc L NAME Enter once the edit loop waits (NAME in code page 437).
    void loadAtStart(const std::string& name) { queue_.load(name); }
    // A picture typed onto the canvas once the edit loop waits.
    void drawAtStart(const layout::CanvasPixels& lit) { queue_.draw(lit); }
    // The picture's name, which Ctrl+S saves under.
    void setPictureName(const std::string& name) { queue_.setPictureName(name); }
    // The commands the host carries out itself (an animation's frames).
    void setActions(std::function<layout::HostAction(pc::HostCommand)> actions) {
        queue_.setActions(std::move(actions));
    }

private:
    // A Right Alt key press until the text input after it tells whether it was AltGr.
    struct HeldKey {
        std::optional<pc::BiosKey> key;
        std::int32_t ownCharacter;  // what the key types without a modifier
    };

    void takeWaiting();  // the events or bytes that have arrived, as key presses
    void takeKeyDown(const SDL_Keysym& key);
    void takePointer(layout::PointerEvent::Kind kind, int windowX, int windowY, bool erase);
    void takeText(std::string_view text);
    void deliverHeldKey();
    void takeTerminalBytes();
    void readTerminal(int milliseconds);

    LinuxDisplay& display_;
    RawTerminal& terminal_;
    layout::KeyQueue queue_;     // the key presses, and the keys of the pointer and Ctrl+S
    std::string terminalBytes_;  // the start of an escape sequence or character still to come
    bool textHidden_ = false;    // the last event was a key-down whose text input is not typing
    std::optional<HeldKey> held_;
    unsigned overlayVersion_ = 0;  // the tools' state and the page that the overlay shown was for
    unsigned overlayPage_ = 0;
    bool closed_ = false;         // the window's close button
    bool terminalEnded_ = false;  // the terminal hung up: the end of the keys, as a stop request
};

}  // namespace nubrix::linux_host
