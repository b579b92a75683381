/*
 * Connects the program's display, keyboard, console output and files to the web page it runs in.
 * Pages and text screens become RGBA pixels in frame_, which the page paints on its canvas. Input
 * comes back as strings: takeWaiting() fetches them one by one, acts on page events, translates
 * key events and fills queue_, from which takeBiosKey() serves the program. The display counts the
 * pages it is given, and the keyboard compares that count to know when the tool overlay is out of
 * date. File calls pass through to files_, and the page hears the name of a root file when it is
 * created, removed, or closed after a change.
 */
#include "web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/code_page_437.h"
#include "pc/host_commands.h"
#include "pc/palette.h"
#include "pc/font.h"
#include "layout/page_text.h"
#include "layout/window_view.h"
#include "posix/host_file_names.h"
#include "web/web_keys.h"

namespace nubrix::web {
namespace {

// The page's side of the host: the object Module.page of web/page.js.
// clang-format off
EM_JS(void, paintCanvas, (const std::uint8_t* pixels, int width, int height, int fitWidth, int fitHeight), {
    Module.page.paint(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height, fitWidth,
                      fitHeight);
});
// HEAP32 is indexed in 4-byte elements, so the byte address `grid` is shifted right by 2; each
// grid line takes four ints. `subarray` gives views into the module's memory, not copies, so they
// hold only until the buffers are filled again.
EM_JS(void, paintZoomed, (const std::uint8_t* pixels, int x, int y, int width, int height, int step,
                          int scale, const int* grid, int gridCount), {
    Module.page.paintZoomed(HEAPU8.subarray(pixels, pixels + width * height * 4), x, y, width, height,
                            step, scale, HEAP32.subarray(grid >> 2, (grid >> 2) + gridCount * 4));
});
EM_JS(int, viewWidth, (), {
    return Module.page.viewWidth();
});
EM_JS(int, viewHeight, (), {
    return Module.page.viewHeight();
});
EM_JS(void, setTitle, (const char* title), {
    document.title = UTF8ToString(title);
});
EM_JS(void, tellScreenText, (const char* text), {
    Module.page.screenText(UTF8ToString(text));
});
EM_JS(void, showNameField, (int shown), {
    Module.page.namePrompt(shown !== 0);
});
// Zero means that no event waits, which ends the loop in takeWaiting(). Otherwise stringToUTF8
// writes a closing zero too, but leaves it out of the length it returns.
EM_JS(int, takeKeyEvent, (char* buffer, int size), {
    const event = Module.page.takeKeyEvent();
    if (!event) return 0;
    return stringToUTF8(event, buffer, size);
});
// A clip a copy made, one byte a pixel (1: lit), row by row, for the system clipboard.
EM_JS(void, clipCopied, (int width, int height, const std::uint8_t* lit), {
    Module.page.clipCopied(width, height, HEAPU8.slice(lit, lit + width * height));
});
// The C++ caller is suspended until the page's promise settles, so the browser can handle its
// events and paint in the meantime.
EM_ASYNC_JS(void, waitForKeyEvent, (int milliseconds), {
    await Module.page.keyEventArrived(milliseconds);
});
EM_ASYNC_JS(void, pauseOnPage, (int milliseconds), {
    await Module.page.pause(milliseconds);
});
EM_JS(void, toggleFullScreen, (), {
    Module.page.toggleFullScreen();
});
// UTF8ToString reads at most `length` bytes and stops earlier at a zero byte.
EM_JS(void, writeConsole, (const char* text, int length), {
    Module.page.consoleOutput(UTF8ToString(text, length));
});
EM_JS(void, ringBell, (), {
    Module.page.bell();
});
// Copies both with `slice`, because the bitmap and the listing are locals of tellUnsaved() and
// gone soon after the call.
EM_JS(void, unsavedNow, (const std::uint8_t* bitmap, const char* listing, int length), {
    Module.page.unsavedNow(HEAPU8.slice(bitmap, bitmap + 768), HEAPU8.slice(listing, listing + length));
});
EM_JS(void, nothingUnsaved, (), {
    Module.page.unsavedNow(null, null);
});
EM_JS(void, showHelp, (), {
    Module.page.showHelp();
});
EM_JS(void, defineTools, (const char* rows), {
    Module.page.defineTools(JSON.parse(UTF8ToString(rows)));
});
EM_JS(void, showTool, (const char* event, const char* mirror), {
    Module.page.showTool(UTF8ToString(event), UTF8ToString(mirror));
});
EM_JS(void, fileWritten, (const char* name), {
    Module.page.fileWritten(UTF8ToString(name));
});
// clang-format on

constexpr int textCell = 8;
// The page pixels a canvas pixel takes at least on a touch screen, so that a finger finds it.
constexpr int touchPixel = 4;

// The preview's clock.
std::int64_t clockNow() {
    // A steady clock does not jump when the system time is set. Its values mean something only in
    // comparison with each other.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A key event as the page queues it: its flags (Shift, Ctrl, Alt, Meta, AltGraph, NumLock as
// 0 or 1), KeyboardEvent.code, KeyboardEvent.key and the key's own character, split by 0x1F.
std::optional<WebKeyDown> parseKeyEvent(std::string_view text) {
    std::vector<std::string_view> fields;
    // Empty fields are kept, so n separators give n + 1 fields, and a key without a character of
    // its own still yields four. For the last field `split` is npos, and substr then takes the
    // whole rest.
    while (true) {
        const std::size_t split = text.find('\x1f');
        fields.push_back(text.substr(0, split));
        if (split == std::string_view::npos) break;
        text.remove_prefix(split + 1);
    }
    // The length of the flags is tested along with the number of fields, since `flag` reads six
    // characters without a check. takeWaiting() drops an event that gives nothing here.
    if (fields.size() != 4 || fields[0].size() != 6) return std::nullopt;
    const auto flag = [&](std::size_t i) { return fields[0][i] == '1'; };
    WebKeyDown event;
    event.shift = flag(0);
    event.ctrl = flag(1);
    event.alt = flag(2);
    event.meta = flag(3);
    event.altGraph = flag(4);
    event.numLock = flag(5);
    event.code = fields[1];
    event.key = fields[2];
    event.ownKey = fields[3];
    return event;
}

// The tool bar's buttons: the tools and the edits of the host commands' table, as JSON.
std::string toolRows() {
    const auto quoted = [](std::string_view text) {
        std::string out = "\"";
        for (const char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    };
    std::string json = "[";
    for (const pc::HostCommandRow& row : pc::hostCommandTable()) {
        if (!row.event.starts_with("tool:") && !row.event.starts_with("edit:")) continue;
        // A size of 1 is the open bracket alone, so the first row written takes no comma even when
        // rows before it were skipped.
        if (json.size() > 1) json += ",";
        json += "{\"event\":" + quoted(row.event) + ",\"label\":" + quoted(row.label) +
                ",\"keys\":" + quoted(pc::shortcutText(row.page)) + ",\"help\":" + quoted(row.help) + "}";
    }
    return json + "]";
}

// `at` counts pixels, not bytes: pixel 3 fills bytes 12 to 15. The caller must have sized the
// frame for it.
void setPixel(std::vector<std::uint8_t>& frame, std::size_t at, pc::Rgb colour) {
    frame[at * 4] = colour.red;
    frame[at * 4 + 1] = colour.green;
    frame[at * 4 + 2] = colour.blue;
    frame[at * 4 + 3] = 255;
}

}  // namespace

// Forgets the text screen, so that restoreStartup() cannot draw it over the page, and raises the
// page version, which makes takeBiosKey() fetch a new tool overlay. Until then redraw() still lays
// the previous overlay over the new page. The name field is switched only when its state flips.
void WebDisplay::showPage(const host::PagePixels& page) {
    shownText_.reset();
    page_ = page;
    zoom_.showPage(page);
    ++pageVersion_;
    redraw();
    const bool prompt = layout::namePromptShown(page);
    if (prompt != promptShown_) showNameField(prompt ? 1 : 0);
    promptShown_ = prompt;
    tellText(layout::spokenText(layout::pageTextRows(page)));
}

// The text is kept before it is sent, so that showing the same words again tells the page nothing.
void WebDisplay::tellText(std::string text) {
    if (text == spokenText_) return;
    spokenText_ = std::move(text);
    tellScreenText(spokenText_.c_str());
}

// Relies on view_ as the last redraw() left it, with its corner at 0, because pointer positions
// count from the canvas element's own corner.
layout::PagePixel WebDisplay::pagePixelAt(int x, int y) const { return layout::pagePixelAt(view_, x, y); }

// Needs a redraw because the window title, which holds the name, is set there.
void WebDisplay::showPictureName(const layout::PictureName& picture) {
    if (picture == picture_) return;
    picture_ = picture;
    redraw();
}

// Takes the first zoom step that makes a page pixel at least touchPixel wide: at a page scale of 1
// the step must be 4 or more, at a page scale of 2 it must be 2 or more. When none reaches that,
// the last step is used, so the order of zoomScales matters.
void WebDisplay::zoomForTouch() {
    const int pageScale = layout::windowView(viewWidth(), viewHeight()).scale;
    const auto* step = std::find_if(layout::zoomScales.begin(), layout::zoomScales.end(),
                                    [&](int s) { return s * pageScale >= touchPixel; });
    zoom_.choose(step != layout::zoomScales.end() ? *step : layout::zoomScales.back());
    redraw();
}

// The whole page at the page's own size, which the page scales; or a zoom step at the window's
// own size, with its grid.
void WebDisplay::redraw() {
    // While a text screen is up there is no page, and a resize or a new picture name leaves the
    // canvas as it is.
    if (!page_) return;
    const layout::WindowView view = zoom_.view(viewWidth(), viewHeight());
    setTitle(layout::viewTitle(view, picture_).c_str());
    // The canvas element holds the shown part at the view's scale from its own top-left corner.
    view_ = view;
    view_.left = 0;
    view_.top = 0;
    // Unzoomed, one canvas pixel is one page pixel, so pointer positions need no division.
    if (!view.zoomed()) view_.scale = 1;
    const layout::Area& shown = view.shown;
    frame_.resize(static_cast<std::size_t>(shown.width * shown.height * 4));
    // Only the shown part is copied: with its corner at x 10 and y 5, the frame's first pixel is
    // page pixel 5 * pageWidth + 10.
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const auto colour =
                (*page_)[static_cast<std::size_t>((shown.y + y) * host::pageWidth + shown.x + x)];
            setPixel(frame_, static_cast<std::size_t>(y * shown.width + x), pc::paletteColour(colour));
        }
    }
    // The overlay is in page coordinates. Pixels outside the shown part must be skipped, since
    // taking its corner away would give them an index in another row or outside the frame.
    for (const layout::OverlayPixel& pixel : toolOverlay_) {
        if (shown.contains(pixel.x, pixel.y))
            setPixel(frame_, static_cast<std::size_t>((pixel.y - shown.y) * shown.width + pixel.x - shown.x),
                     pixel.colour);
    }
    if (!view.zoomed() && frameView_.hasFrames()) {
        // The frame view is finer than the page: the page drawn fine x fine, the view over it.
        const std::int64_t now = clockNow();
        frameView_.draw(*page_, now, overlay_);
        // Gets the same `now` as the drawing, so that previewShown_ is the frame really on the
        // canvas; showPreview() compares against it.
        previewShown_ = frameView_.previewFrame(now);
        constexpr int fine = animation::fine;
        fineFrame_.resize(static_cast<std::size_t>(animation::overlayWidth * animation::overlayHeight));
        std::array<std::uint32_t, host::pageWidth> under{};
        for (int y = 0; y < animation::overlayHeight; ++y) {
            // One page row serves `fine` rows of the finer picture, so it is fetched only at the
            // first of them. The offset counts rows of pageWidth pixels, which takes for granted
            // that the unzoomed view shows the page at its full width. memcpy turns four bytes
            // into one 32-bit pixel without an aliasing problem.
            if (y % fine == 0) {
                std::memcpy(under.data(),
                            frame_.data() + static_cast<std::size_t>((y / fine) * host::pageWidth) * 4,
                            sizeof under);
            }
            const auto row = static_cast<std::size_t>(y * animation::overlayWidth);
            for (int x = 0; x < animation::overlayWidth; ++x) {
                // Zero lets the page show through. Another value holds red, green and blue from
                // the high byte down, while the canvas wants red first in memory, which on this
                // little-endian platform is the low byte: 0x123456 becomes 0xFF563412, stored as
                // 12 34 56 FF.
                const std::uint32_t over = overlay_[row + static_cast<std::size_t>(x)];
                fineFrame_[row + static_cast<std::size_t>(x)] =
                    over == 0 ? under[static_cast<std::size_t>(x / fine)]
                              : 0xFF000000U | (over >> 16 & 0xFFU) | (over & 0xFF00U) | (over & 0xFFU) << 16;
            }
        }
        // The canvas now has `fine` pixels to a page pixel, so the pointer's scale must follow.
        // The size to fit stays that of the page.
        view_.scale = fine;
        paintCanvas(reinterpret_cast<const std::uint8_t*>(fineFrame_.data()), animation::overlayWidth,
                    animation::overlayHeight, shown.width, shown.height);
        return;
    }
    if (!view.zoomed()) {
        paint(shown.width, shown.height, shown.width, shown.height);
        return;
    }
    std::vector<int> grid;
    // The grid lines are in the window's coordinates, so the view's corner is taken off. This must
    // use `view`, since the corner of view_ was set to 0 above.
    for (const layout::Area& line : layout::gridLines(view))
        grid.insert(grid.end(), {line.x - view.left, line.y - view.top, line.width, line.height});
    paintZoomed(frame_.data(), shown.x, shown.y, shown.width, shown.height, view.step, view.scale,
                grid.data(), static_cast<int>(grid.size() / 4));
}

// The comparison spares a full redraw when the tools give the same pixels again.
void WebDisplay::showOverlay(std::vector<layout::OverlayPixel> overlay) {
    if (overlay == toolOverlay_) return;
    toolOverlay_ = std::move(overlay);
    redraw();
}

// Drops the page, so that redraw() and the previews have nothing to do until the next showPage(),
// and closes a name field left open. The text is kept for restoreStartup().
void WebDisplay::showText(const host::TextScreen& text) {
    page_.reset();
    if (promptShown_) showNameField(0);
    promptShown_ = false;
    setTitle("NUBRIX");
    shownText_ = text;
    drawText(text, true);
    tellText(layout::spokenText(layout::textScreenRows(text)));
}

// Draws the last text screen again without its cursor; once a page has been shown there is none,
// and nothing happens.
void WebDisplay::restoreStartup() {
    if (shownText_) drawText(*shownText_, false);
}

void WebDisplay::drawText(const host::TextScreen& text, bool withCursor) {
    const int width = text.columns * textCell;
    const int height = text.rows * textCell;
    frame_.resize(static_cast<std::size_t>(width * height * 4));
    for (int row = 0; row < text.rows; ++row) {
        for (int column = 0; column < text.columns; ++column) {
            const host::TextCell& cell = text.cells.at(static_cast<std::size_t>(row * text.columns + column));
            const auto glyph = pc::glyphRows(cell.character);
            // The cursor's row and column count from 1, the loops from 0.
            const bool cursorHere = withCursor && text.cursor != host::CursorShape::hidden &&
                                    row + 1 == text.cursorRow && column + 1 == text.cursorColumn;
            // In a cell of 8 rows the lower half is rows 4 to 7; another visible shape gets row 7
            // alone.
            const int cursorTop = text.cursor == host::CursorShape::lowerHalf ? textCell / 2 : textCell - 1;
            for (int y = 0; y < textCell; ++y) {
                for (int x = 0; x < textCell; ++x) {
                    // The highest bit is the leftmost pixel: a glyph row of 0x81 lights x = 0 and
                    // x = 7.
                    const bool lit = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0 ||
                                     (cursorHere && y >= cursorTop);
                    const auto at =
                        static_cast<std::size_t>((row * textCell + y) * width + column * textCell + x);
                    setPixel(frame_, at, lit ? pc::textForeground : pc::textBackground);
                }
            }
        }
    }
    paint(width, height, width, height);
}

void WebDisplay::paint(int width, int height, int fitWidth, int fitHeight) {
    paintCanvas(frame_.data(), width, height, fitWidth, fitHeight);
}

// Milliseconds to the next change of a preview, or -1 when none is due or no page is shown. An
// overdue change gives 0, so that a negative difference cannot be taken for -1.
int WebDisplay::previewWait() const {
    const std::int64_t now = clockNow();
    const auto change = frameView_.nextPreviewChange(now);
    if (!change || !page_) return -1;
    return static_cast<int>(std::max<std::int64_t>(*change - now, 0));
}

// Runs after each wait, whether time or an event ended it, so it redraws only when the frame due
// now differs from the one last drawn.
void WebDisplay::showPreview() {
    if (!page_ || frameView_.previewFrame(clockNow()) == previewShown_) return;
    redraw();
}

// The animation is asked first. Otherwise the returned action tries the frame view and then the
// zoom, and a command that the frame view takes does not reach the zoom. The action holds a
// reference to `display`, which must outlive it.
layout::HostAction hostAction(pc::HostCommand command, animation::Animation& animation, WebDisplay& display) {
    if (layout::HostAction frames = animation.action(command)) return frames;
    return [command, &display](const host::PagePixels& page) {
        if (display.frameView().take(command, clockNow()) || display.zoom().take(command, page))
            display.redraw();
        return layout::HostStep{};
    };
}

// The page copies the clip's pixels during the call, so the clip need not outlive the callback.
WebKeyboard::WebKeyboard(WebDisplay& display) : display_(display) {
    queue_.setCopied([](const layout::Clip& clip) { clipCopied(clip.width, clip.height, clip.lit.data()); });
}

// Brings in the page's waiting events before it asks the queue, so that a key that has just
// arrived is returned in the same call. The overlay is renewed only in a call that returns no key;
// until then the stored versions stay behind and keep the change noted.
std::optional<pc::BiosKey> WebKeyboard::takeBiosKey() {
    if (!toolBarDefined_) {
        defineTools(toolRows().c_str());
        toolBarDefined_ = true;
        // One off the queue's own version, so the comparison below sees a difference, and shows
        // the current tool, even when no command has changed the tools yet.
        overlayVersion_ = queue_.overlayVersion() + 1;
    }
    takeWaiting();
    const auto key = queue_.take(display_.shownPage());
    if (queue_.takeKeysCard()) showHelp();
    // The previews, and the tool bar's current tool, anew when the tools or the page changed.
    if (!key && (queue_.overlayVersion() != overlayVersion_ || display_.pageVersion() != overlayPage_)) {
        // A new page alone needs only a new overlay; the tool bar is told when the tools
        // themselves changed.
        if (queue_.overlayVersion() != overlayVersion_) {
            // Indexed by the value of queue_.mirror(), so the words must stay in the order of its
            // enumeration.
            constexpr const char* mirrors[] = {"off", "L-R", "T-B", "both"};
            // data() passes no length, so the event's text must be followed by a zero byte, as a
            // string literal is.
            showTool(pc::hostCommandRow(layout::toolCommand(queue_.tool())).event.data(),
                     mirrors[static_cast<int>(queue_.mirror())]);
        }
        overlayVersion_ = queue_.overlayVersion();
        overlayPage_ = display_.pageVersion();
        display_.showOverlay(queue_.overlay(display_.shownPage(), false));
    }
    return key;
}

// The page's own events: a touch screen's first zoom, a new window size, the
// pointer on the canvas (x and y in the canvas element's pixels), the buttons of the host commands and
// the name field's text.
bool WebKeyboard::takePageEvent(std::string_view text) {
    if (text == "zoom:touch") {
        display_.zoomForTouch();
    } else if (text == "view:resize") {
        display_.redraw();
    } else if (const auto command = pc::eventCommand(text)) {
        queue_.command(*command);
    } else if (text.starts_with("name:")) {
        text.remove_prefix(5);
        // The name enters the queue as if typed, a key for each character. One without a usable
        // code page 437 code is left out, but its bytes are still removed, so the loop moves on.
        while (const auto character = pc::decodeUtf8(text)) {
            const auto code = character->character ? pc::unicodeToCp437(*character->character) : std::nullopt;
            if (code && *code != 0) queue_.press({*code, 0});
            text.remove_prefix(character->length);
        }
        // Character 13 with scan code 28 is the Enter key, which ends the name.
        queue_.press({13, 28});
    } else if (text.starts_with("clip:")) {
        // clip:W:H:BITS, the next paste's clip from the page's clipboard, one 0 or 1 a pixel
        text.remove_prefix(5);
        const std::size_t first = text.find(':');
        // A missing first colon is passed on as npos, so the one test below covers both
        // separators.
        const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
        // A malformed clip is still a page event: returning true drops it, where false would have
        // it parsed as a key.
        if (second == std::string_view::npos) return true;
        layout::Clip clip;
        clip.width = std::atoi(std::string(text.substr(0, first)).c_str());
        clip.height = std::atoi(std::string(text.substr(first + 1, second - first - 1)).c_str());
        const std::string_view bits = text.substr(second + 1);
        // atoi gives 0 for text that is no number, which the lower limits refuse. The sides are
        // tested before they are multiplied, so the product stays within the canvas:
        // clip:3:2:101010 passes with 3 * 2 = 6 pixels.
        if (clip.width < 1 || clip.height < 1 || clip.width > layout::canvas.width ||
            clip.height > layout::canvas.height ||
            bits.size() != static_cast<std::size_t>(clip.width * clip.height))
            return true;
        for (const char bit : bits) clip.lit.push_back(bit == '1' ? 1 : 0);
        queue_.setClip(std::move(clip));
    } else if (text.starts_with("pointer:")) {
        // pointer:down|move|up|hover:X:Y, and :erase after a press of the secondary button or with
        // the page's Erase switch on, :square with Shift held
        std::vector<std::string> fields;
        // The prefix stays in as field 0: pointer:down:12:30:erase puts the kind at 1, the
        // position at 2 and 3, and the switches from 4 on.
        for (std::string_view rest = text;;) {
            const std::size_t split = rest.find(':');
            fields.emplace_back(rest.substr(0, split));
            if (split == std::string_view::npos) break;
            rest.remove_prefix(split + 1);
        }
        // Four fields are needed for the position and for the search that starts at begin() + 4.
        if (fields.size() < 4) return true;
        // A word that is none of the three tested here counts as a move.
        const auto kind = fields[1] == "down"    ? layout::PointerEvent::Kind::press
                          : fields[1] == "up"    ? layout::PointerEvent::Kind::release
                          : fields[1] == "hover" ? layout::PointerEvent::Kind::hover
                                                 : layout::PointerEvent::Kind::move;
        const layout::PagePixel pixel =
            display_.pagePixelAt(std::atoi(fields[2].c_str()), std::atoi(fields[3].c_str()));
        const auto flag = [&](std::string_view name) {
            return std::find(fields.begin() + 4, fields.end(), name) != fields.end();
        };
        queue_.pointer({kind, pixel.x, pixel.y, flag("erase"), flag("square")});
    } else {
        // Tells takeWaiting() to try the text as a key event.
        return false;
    }
    return true;
}

void WebKeyboard::takeWaiting() {
    // The longest event is a whole canvas's clip.
    static char buffer[8192];
    // Empties the page's list in order of arrival, reusing one buffer, so each text must be dealt
    // with before the next is fetched.
    while (true) {
        const int length = takeKeyEvent(buffer, sizeof buffer);
        if (length == 0) return;
        const std::string_view text(buffer, static_cast<std::size_t>(length));
        if (takePageEvent(text)) continue;
        const auto event = parseKeyEvent(text);
        if (!event) continue;
        const WebKeyPress press = translateWebKey(*event);
        // Full screen does not end the handling: a command or keys in the same press are still
        // passed on.
        if (press.fullScreen) toggleFullScreen();
        // The command takes the press's first key along, if there is one, and leaves the choice
        // between them to the queue. Without the `continue` that key would be queued a second
        // time.
        if (press.command) {
            queue_.command(*press.command, press.keys.empty()
                                               ? std::nullopt
                                               : std::optional<pc::BiosKey>(press.keys.front()));
            continue;
        }
        for (const pc::BiosKey key : press.keys) queue_.press(key);
    }
}

// Forgets what the page was last told, so that unsaved work from the new source is sent even when
// it equals the bitmap sent before.
void WebKeyboard::watchUnsaved(std::function<std::optional<Bitmap>()> unsaved) {
    unsaved_ = std::move(unsaved);
    told_.reset();
}

// Runs before each wait, so the comparison with told_ limits messages to real changes. Having no
// source counts as having nothing unsaved.
void WebKeyboard::tellUnsaved() {
    const std::optional<Bitmap> unsaved = unsaved_ ? unsaved_() : std::nullopt;
    if (unsaved == told_) return;
    told_ = unsaved;
    if (!unsaved) {
        nothingUnsaved();
        return;
    }
    const std::string listing = listingText(*unsaved);
    unsavedNow(unsaved->data(), listing.data(), static_cast<int>(listing.size()));
}

// Does not wait while the queue still holds input. The unsaved work is reported before the wait,
// so the page has it while the program is suspended, and the preview comes after, since its time
// may be what ended the wait. The argument is ignored: previewWait() sets the length.
void WebKeyboard::waitForInput(int) {
    if (queue_.waiting()) return;
    tellUnsaved();
    waitForKeyEvent(display_.previewWait());
    display_.showPreview();
}

// What arrived during the pause is still with the page, so it has to be moved into the queue
// before clear() can drop it. Events handled on the way, such as a resize, still take effect.
void WebKeyboard::pauseDiscardingKeys(int milliseconds) {
    pauseOnPage(milliseconds);
    takeWaiting();
    queue_.clear();
}

// Cleared only after the call, which reads the text straight from output_.
void WebStreams::flushOutput() {
    if (output_.empty()) return;
    writeConsole(output_.data(), static_cast<int>(output_.size()));
    output_.clear();
}

void WebStreams::bell() { ringBell(); }

namespace {

// The host name of a file in drive C:'s root, as the page keeps it; nothing for a file in a
// folder (the page makes none).
std::optional<std::string> rootFileName(std::string_view path) {
    const host::PathParts parts = host::splitPath(path);
    if (!parts.directories.empty() || parts.name.empty()) return std::nullopt;
    return posix::hostFileName(parts.name);
}

}  // namespace

// close() gets only a handle, so the path is kept here under it. A failed open has no usable
// handle and leaves no entry.
host::OpenResult WebFileSystem::open(std::string_view path, host::FileAccess access) {
    const host::OpenResult result = files_.open(path, access);
    if (!result.failure) open_[result.handle] = OpenFile{std::string(path)};
    return result;
}

std::optional<host::FileFailure> WebFileSystem::create(std::string_view path) {
    const auto failure = files_.create(path);
    if (!failure) {
        // Told at once, so the page learns of a new file even if nothing is ever written to it.
        if (const auto name = rootFileName(path)) fileWritten(name->c_str());
    }
    return failure;
}

// The page stores the change, which for a file no longer there is its removal.
std::optional<host::FileFailure> WebFileSystem::remove(std::string_view path) {
    const auto failure = files_.remove(path);
    if (!failure) {
        if (const auto name = rootFileName(path)) fileWritten(name->c_str());
    }
    return failure;
}

host::WriteResult WebFileSystem::write(host::FileHandle handle, std::string_view bytes) {
    // Marked whatever the write returns, so close() also reports a file after a write that failed.
    if (const auto file = open_.find(handle); file != open_.end()) file->second.written = true;
    return files_.write(handle, bytes);
}

std::optional<host::FileFailure> WebFileSystem::truncate(host::FileHandle handle) {
    // Cutting a file changes its contents as a write does, so close() must report it too.
    if (const auto file = open_.find(handle); file != open_.end()) file->second.written = true;
    return files_.truncate(handle);
}

// The file is closed first, so the page is told only after the last write has gone through. A
// failed close still reports a changed file and drops the entry; a file that was only read is not
// reported.
std::optional<host::FileFailure> WebFileSystem::close(host::FileHandle handle) {
    const auto failure = files_.close(handle);
    const auto file = open_.find(handle);
    if (file == open_.end()) return failure;
    if (file->second.written) {
        if (const auto name = rootFileName(file->second.path)) fileWritten(name->c_str());
    }
    open_.erase(file);
    return failure;
}

}  // namespace nubrix::web
