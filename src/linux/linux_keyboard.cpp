#include "linux/linux_keyboard.h"

#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <string_view>

#include "linux/sdl_keys.h"
#include "layout/window_view.h"
#include "pc/code_page_437.h"
#include "pc/host_commands.h"
#include "linux/linux_display.h"
#include "linux/linux_host.h"
#include "linux/terminal.h"
#include "linux/window_events.h"

namespace nubrix::linux_host {
namespace {

// A terminal sends an escape sequence in one piece; an ESC that nothing follows this soon is
// the Esc key.
constexpr int escapeWaitMilliseconds = 50;

}  // namespace

LinuxKeyboard::LinuxKeyboard(LinuxDisplay& display, RawTerminal& terminal)
    : display_(display), terminal_(terminal) {}

std::optional<pc::BiosKey> LinuxKeyboard::takeBiosKey() {
    takeWaiting();
    const auto key = queue_.take(display_.shownPage());
    // The palette and the previews, drawn anew when the tools or the page changed.
    if (!key && (queue_.overlayVersion() != overlayVersion_ || display_.pageVersion() != overlayPage_)) {
        overlayVersion_ = queue_.overlayVersion();
        overlayPage_ = display_.pageVersion();
        display_.showOverlay(queue_.overlay(display_.shownPage(), true));
    }
    if (queue_.takeKeysCard() && !display_.showKeysCard()) closed_ = true;
    return key;
}

void LinuxKeyboard::waitForInput(int milliseconds) {
    // What the last look took (a key, a closed window, the terminal's end) is there to be seen.
    if (queue_.waiting() || endRequested()) return;
    if (display_.showsWindow()) {
        waitForWindowEvent(display_.eventDescriptor(), stopDescriptor(), display_.previewWait(milliseconds));
        display_.showPreview();
        return;
    }
    // A descriptor of -1 is left out: without a terminal only a stop or the time ends the wait.
    pollfd input[] = {{terminal_.active() && !terminalEnded_ ? terminal_.fd() : -1, POLLIN, 0},
                      {stopDescriptor(), POLLIN, 0}};
    poll(input, 2, milliseconds < 0 ? -1 : milliseconds);
}

bool LinuxKeyboard::endRequested() { return closed_ || terminalEnded_ || stopSignalled(); }

void LinuxKeyboard::pauseDiscardingKeys(int milliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!endRequested()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) break;
        waitForInput(static_cast<int>(left));
        takeWaiting();
        queue_.clear();
    }
    takeWaiting();
    queue_.clear();
}

void LinuxKeyboard::takeWaiting() {
    if (display_.showsWindow()) {
        SDL_Event event;
        while (SDL_PollEvent(&event) == 1) takeWindowEvent(event);
        display_.followFrame();
    } else if (terminal_.active()) {
        takeTerminalBytes();
    }
    // SDL queues a key's text input together with its key-down: none came.
    deliverHeldKey();
}

void LinuxKeyboard::takeWindowEvent(const SDL_Event& event) {
    if (event.type == SDL_TEXTINPUT) {
        takeText(event.text.text);
        return;
    }
    deliverHeldKey();
    switch (event.type) {
    case SDL_QUIT:
        closed_ = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            display_.redraw();
        break;
    case SDL_KEYDOWN:
        takeKeyDown(event.key.keysym);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // The left button draws, the right one erases; the others are not the editor's.
        if (event.button.button == SDL_BUTTON_LEFT || event.button.button == SDL_BUTTON_RIGHT)
            takePointer(event.type == SDL_MOUSEBUTTONDOWN ? layout::PointerEvent::Kind::press
                                                          : layout::PointerEvent::Kind::release,
                        event.button.x, event.button.y, event.button.button == SDL_BUTTON_RIGHT);
        break;
    case SDL_MOUSEMOTION:
        takePointer((event.motion.state & (SDL_BUTTON_LMASK | SDL_BUTTON_RMASK)) != 0
                        ? layout::PointerEvent::Kind::move
                        : layout::PointerEvent::Kind::hover,
                    event.motion.x, event.motion.y, false);
        break;
    case SDL_MOUSEWHEEL: {
        // A notch up zooms in, one down out, as the zoom commands do: in the edit loop alone.
        const int up = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        const int notches = std::min(std::abs(up), static_cast<int>(layout::zoomScales.size()));
        for (int notch = 0; notch < notches; ++notch)
            queue_.command(up > 0 ? pc::HostCommand::zoomIn : pc::HostCommand::zoomOut);
        break;
    }
    default:
        break;
    }
}

void LinuxKeyboard::takeKeyDown(const SDL_Keysym& key) {
    // Ctrl, Alt and Super make the key a command, and the text SDL also reports for it (the
    // letter of Alt+D) is no typing. Key repeat gives repeated presses.
    textHidden_ = sdlKeyHidesText(key.mod);
    const bool altOnly = (key.mod & KMOD_ALT) != 0 && (key.mod & (KMOD_CTRL | KMOD_GUI)) == 0;
    if (key.scancode == SDL_SCANCODE_RETURN && altOnly) {
        display_.toggleFullScreen();  // a host key: the PC's Alt+Enter is dropped anyway
        return;
    }
    const auto press = translateSdlKey(key.scancode, key.mod);
    if (const auto command = sdlShortcut(key.scancode, key.mod)) {
        queue_.command(*command, press);
        return;
    }
    // Right Alt is AltGr on many layouts, and SDL reports both alike; the text that follows
    // tells them apart.
    const bool rightAltOnly =
        (key.mod & (KMOD_RALT | KMOD_MODE)) != 0 && (key.mod & (KMOD_LALT | KMOD_CTRL | KMOD_GUI)) == 0;
    if (rightAltOnly) {
        held_ = HeldKey{press, key.sym};
        textHidden_ = false;
        return;
    }
    if (press) queue_.press(*press);
}

void LinuxKeyboard::takePointer(layout::PointerEvent::Kind kind, int windowX, int windowY, bool erase) {
    const layout::PagePixel pixel = display_.pagePixelAt(windowX, windowY);
    queue_.pointer({kind, pixel.x, pixel.y, erase, (SDL_GetModState() & KMOD_SHIFT) != 0});
}

void LinuxKeyboard::takeText(std::string_view text) {
    if (held_) {
        // Alt gives the key's own letter as text; AltGr another character, which is typing.
        const auto first = pc::decodeUtf8(text);
        char32_t character = first && first->character ? *first->character : 0;
        if (character >= 'A' && character <= 'Z') character += 'a' - 'A';
        if (character == static_cast<char32_t>(held_->ownCharacter)) {
            deliverHeldKey();
            return;
        }
        held_.reset();
    } else if (textHidden_) {
        textHidden_ = false;
        return;
    }
    textHidden_ = false;
    while (const auto character = pc::decodeUtf8(text)) {
        if (character->character) {
            // Code 0 would read as Break; no key types it.
            const auto code = pc::unicodeToCp437(*character->character);
            if (code && *code != 0) {
                if (const auto command = pc::typedCommand(pc::CommandHost::window, *code)) {
                    queue_.command(*command, pc::BiosKey{*code, 0});
                } else {
                    queue_.press(pc::BiosKey{*code, 0});
                }
            }
        }
        text.remove_prefix(character->length);
    }
}

void LinuxKeyboard::deliverHeldKey() {
    if (held_ && held_->key) queue_.press(*held_->key);
    held_.reset();
}

void LinuxKeyboard::takeTerminalBytes() {
    const auto parse = [this](bool moreMayFollow) {
        std::string_view rest = terminalBytes_;
        while (const auto key = parseTerminalKey(rest, moreMayFollow)) {
            if (key->key) queue_.press(*key->key);
            rest.remove_prefix(key->length);
        }
        terminalBytes_.erase(0, terminalBytes_.size() - rest.size());
    };
    readTerminal(0);
    parse(true);
    if (terminalBytes_.empty()) return;
    readTerminal(escapeWaitMilliseconds);
    parse(true);
    if (!terminalBytes_.empty()) parse(false);
}

void LinuxKeyboard::readTerminal(int milliseconds) {
    if (terminalEnded_) return;
    pollfd input{terminal_.fd(), POLLIN, 0};
    int timeout = milliseconds;
    while (poll(&input, 1, timeout) == 1) {
        char bytes[4096];
        const ssize_t count = read(terminal_.fd(), bytes, sizeof bytes);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (count <= 0) {
            // A hang-up, the end of file or EIO: the terminal's input has ended.
            terminalEnded_ = true;
            return;
        }
        terminalBytes_.append(bytes, static_cast<std::size_t>(count));
        timeout = 0;
    }
}

}  // namespace nubrix::linux_host
