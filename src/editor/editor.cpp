/*
 * Runs the editor as a loop between the edit turns and the command menu, which it leaves only by
 * an exception. The page itself holds the canvas; canvas_ is a packed copy brought up to date by
 * canvasNow, and history_ and the modified mark work from that copy. While a turn waits for a key,
 * the cursor's colour covers one canvas pixel, whose true value is in state_.underColour. That
 * pixel must be put back before the canvas is recorded, saved or kept for the menu.
 */
#include "editor/editor.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "files/channel_table.h"
#include "core/text.h"
#include "layout/screen_layout.h"
#include "passes/picture_passes.h"
#include "pc/keyboard.h"
#include "screen/line_input.h"
#include "screen/screen.h"

namespace nubrix {
namespace {

// Right and bottom belong to the rectangle, so loops over it run with <= and the cursor may stand
// on them.
constexpr PixelRect pixelRect(const layout::Area& area) {
    return {area.x, area.y, area.right(), area.bottom()};
}
constexpr PixelRect canvasArea = pixelRect(layout::canvas);
// The frame rings and the canvas: what a long name typed at the prompt must not change.
constexpr PixelRect framedCanvas = pixelRect(layout::outerFrame);

// A number used as a colour: rounded to the nearest integer, a half to the even neighbour.
int toColour(float value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace

Editor::Editor(Screen& screenService, LineInput& inputService, ChannelTable& channelService,
               FailureSite& site)
    : screen(screenService, site),
      input(inputService, site),
      channels(channelService, site),
      page_(screenService) {}

std::optional<Bitmap> Editor::picture() const {
    // The menu's copy comes first, because a name typed at the prompt can run over the canvas on
    // the page.
    if (menuPicture_) return menuPicture_;
    if (!framed_) return std::nullopt;
    Bitmap bitmap = canvasBitmap(page_);
    if (cursorShown_) {
        setBitmapPixel(bitmap, static_cast<int>(state_.cursorX) - canvasArea.left,
                       static_cast<int>(state_.cursorY) - canvasArea.top, toColour(state_.underColour) != 0);
    }
    return bitmap;
}

void Editor::drawFrame() {
    screen().setScreenMode(1);
    for (const auto& [ring, colour] : {std::pair{layout::innerFrame, layout::innerFrameColour},
                                       std::pair{layout::outerFrame, layout::outerFrameColour}}) {
        const PixelRect box = pixelRect(ring);
        screen().drawBox(box.left, box.top, box.right, box.bottom, colour);
    }
}

void Editor::clearCanvas() {
    state_.cursorX = canvasArea.left;
    state_.cursorY = canvasArea.top;
    screen().fillBox(canvasArea.left, canvasArea.top, canvasArea.right, canvasArea.bottom, 0);
}

void Editor::start() {
    drawFrame();
    Entry entry = Entry::newPicture;
    while (true) {
        if (entry == Entry::newPicture) {
            clearCanvas();
            // After N the clearing is a change of its own, so Undo brings the old picture back. At
            // the first start the canvas equals the history's blank one and nothing is recorded.
            recordChange();
        }
        const PixelRect sidePanel = pixelRect(layout::sidePanel);
        screen().fillBox(sidePanel.left, sidePanel.top, sidePanel.right, sidePanel.bottom, 0);
        framed_ = true;
        // From here picture() reads the page again instead of the menu's copy.
        menuPicture_.reset();
        while (editTurn()) {
        }
        // The last turn has already put the cursor's pixel back, so this copy holds no cursor.
        menuPicture_ = canvasNow();
        entry = commandMenu();
    }
}

bool Editor::editTurn() {
    EditorState& s = state_;
    s.underColour = static_cast<float>(screen().getPixel(s.cursorX, s.cursorY));
    screen().locate(layout::statusRow, layout::penColumn);
    // With the pen on, the pixel under the cursor counts as lit. It is drawn when the cursor is
    // taken away below, so moving the cursor leaves a line.
    if (s.penOn == 1) s.underColour = 1;
    screen().printText(s.penOn == 1 ? "PEN" : "   ");
    screen().locate(layout::statusRow, layout::positionColumn);
    screen().printUsing("(##/##)", {s.cursorX - canvasArea.left, s.cursorY - canvasArea.top});
    screen().setPixel(s.cursorX, s.cursorY, 3);
    cursorShown_ = true;
    showPictureName();
    std::optional<pc::BiosKey> hostKey;
    do {
        const std::string key = screen().pollEditKey(hostKey);
        // Only the last character counts, in upper case: a typed h and a longer key string ending
        // in H both move the cursor up.
        s.keyText = key.empty() ? std::string() : std::string(1, upperCase(key.back()));
    } while (s.keyText.empty() && !hostKey);
    // This must come before any action on the key: a recording would otherwise take in the
    // cursor's colour, and a move would leave it behind.
    screen().setPixel(s.cursorX, s.cursorY, toColour(s.underColour));
    cursorShown_ = false;

    // A host key wins over a character from the same poll. The dereference relies on pollEditKey
    // giving only keys that hostKeyOf knows.
    if (hostKey) {
        takeHostKey(*pc::hostKeyOf(*hostKey));
        return true;
    }
    // One change is one Space, one fill, or the pixels drawn from pen on to pen off; or whatever
    // the keys between the host's change keys did.
    const char key = s.keyText[0];
    const bool change = key == ' ' || key == 'F';
    // The line drawn so far becomes its own change, so that Undo can take back the Space or the
    // fill without it.
    if (change && s.penOn == 1) recordChange();
    if (key == 'H' && s.cursorY > canvasArea.top) s.cursorY -= 1;
    if (key == 'P' && s.cursorY < canvasArea.bottom) s.cursorY += 1;
    if (key == 'K' && s.cursorX > canvasArea.left) s.cursorX -= 1;
    if (key == 'M' && s.cursorX < canvasArea.right) s.cursorX += 1;
    if (key == 27) {
        // Esc closes a change the host left open; otherwise recordChange would stay without effect
        // in the menu and after it.
        changeOpen_ = false;
        recordCanvas();
        return false;
    }
    if (key == ' ') screen().setPixel(s.cursorX, s.cursorY, toColour(1 - s.underColour));
    if (key == 13) s.penOn = 1 - s.penOn;
    // The fill stays inside the canvas: the frame rings are never painted over.
    if (key == 'F') screen().floodFill(s.cursorX, s.cursorY, 1, canvasArea);
    // penOn has already been switched here, so 0 means that Enter has just ended a line.
    if (change || (key == 13 && s.penOn == 0)) recordChange();
    return true;
}

void Editor::takeHostKey(pc::HostKey key) {
    switch (key) {
    case pc::HostKey::changeStart:
        // Edits made before the host's change are recorded first, so that they don't become part
        // of it.
        recordCanvas();
        changeOpen_ = true;
        return;
    case pc::HostKey::changeEnd:
        changeOpen_ = false;
        recordCanvas();
        return;
    case pc::HostKey::newHistory:
        changeOpen_ = false;
        history_.restart(canvasNow());
        // The restarted history already holds this canvas, so no rows are left for it to look at.
        unrecorded_ = 0;
        return;
    case pc::HostKey::undo:
    case pc::HostKey::redo: {
        // Undo and Redo give the canvas back; the cursor and the pen stay as they are.
        changeOpen_ = false;
        const Bitmap& canvas = canvasNow();
        const auto back = key == pc::HostKey::undo ? history_.undo(canvas) : history_.redo(canvas);
        // undo and redo compare all rows, so none are outstanding. The rows that putCanvas writes
        // next will be reported as written, but they equal the history's current canvas and make
        // no new change.
        unrecorded_ = 0;
        if (back) putCanvas(*back);
        return;
    }
    }
}

void Editor::recordChange() {
    if (!changeOpen_) recordCanvas();
}

void Editor::recordCanvas() {
    const Bitmap& canvas = canvasNow();
    history_.record(canvas, unrecorded_);
    unrecorded_ = 0;
}

const Bitmap& Editor::canvasNow() {
    // follow reports a written row once. The rows are therefore gathered here until a recording
    // uses them; a call made only for the name display would otherwise hide them from the history.
    unrecorded_ |= canvas_.follow(screen());
    return canvas_.bitmap();
}

void Editor::putCanvas(const Bitmap& canvas) {
    // This refers to the copy, which setPixel doesn't touch until the next follow, so the
    // comparison stays steady while rows are drawn. Skipping equal rows keeps an Undo of one row
    // to one row of pixels.
    const Bitmap& shown = canvasNow();
    for (int row = 0; row < layout::canvas.height; ++row) {
        const auto start = static_cast<std::ptrdiff_t>(row * bytesPerRow);
        if (std::equal(canvas.begin() + start, canvas.begin() + start + bytesPerRow, shown.begin() + start))
            continue;
        for (int column = 0; column < layout::canvas.width; ++column)
            screen().setPixel(canvasArea.left + column, canvasArea.top + row,
                              bitmapPixel(canvas, column, row) ? 1 : 0);
    }
}

bool Editor::wasFiled(const Bitmap& bitmap) const {
    return std::find(filed_.begin(), filed_.end(), bitmap) != filed_.end();
}

void Editor::filed(const Bitmap& bitmap, const std::string& name) {
    // A picture filed again moves to the end, so that the bound forgets the oldest first.
    if (const auto known = std::find(filed_.begin(), filed_.end(), bitmap); known != filed_.end())
        filed_.erase(known);
    filed_.push_back(bitmap);
    if (filed_.size() > filedLimit) filed_.pop_front();
    filedName_ = name;
    // The copy must catch up with the page first: a load has just changed the canvas, and
    // keepAsFiled takes the copy as it stands.
    canvasNow();
    canvas_.keepAsFiled();
}

void Editor::showPictureName() {
    if (!tellName_) return;
    bool modified = false;
    if (!filedName_.empty()) {
        // The cursor is on the page now, so the copy takes in its colour. Putting the pixel back
        // writes that row again, and the next follow corrects the copy.
        canvasNow();
        // The cursor's pixel as picture() puts it back.
        modified = canvas_.differsFromFiled(static_cast<int>(state_.cursorX) - canvasArea.left,
                                            static_cast<int>(state_.cursorY) - canvasArea.top,
                                            toColour(state_.underColour) != 0);
    }
    layout::PictureName shown{filedName_, modified};
    if (shown == toldName_) return;
    // Remembering what was told keeps the callback from running on every turn; it runs again only
    // when the name or the modified mark changes.
    toldName_ = shown;
    tellName_(shown);
}

Editor::Entry Editor::commandMenu() {
    while (true) {
        screen().locate(1, 1);
        for (const char* line : {"[Q]uit", "[S]ave", "[L]oad", "[N]ew", "[R]eturn", ""})
            screen().printLine(line);
        screen().printText("\x1A");
        screen().printLine("\xDB");
        const std::string key = input().readKeys(1);
        state_.keyText = std::string(1, upperCase(key[0]));
        switch (state_.keyText[0]) {
        case 'S':
            if (const auto name = namePrompt()) {
                // The callback holds this bitmap and the name by reference, so both must outlive
                // savePass.
                const Bitmap written = canvasBitmap(page_);
                std::function<bool(const FoundFiles&)> replacing;
                if (dropWatch_.saving)
                    replacing = [&](const FoundFiles& old) { return dropWatch_.saving(*name, written, old); };
                // An error raised by savePass skips this, so a failed save never counts as filed.
                filed(savePass(screen, channels, *name, replacing), *name);
            }
            return Entry::resume;
        case 'L':
            if (const auto name = namePrompt()) {
                filed(loadPass(screen, channels, *name), *name);
                // The loaded picture is one change, so Undo gives back the canvas it replaced.
                recordChange();
            }
            return Entry::resume;
        case 'N':
            // A refusal raises the error before start() reaches clearCanvas, so the canvas is
            // still whole.
            if (dropWatch_.clearing && menuPicture_ && !dropWatch_.clearing(*menuPicture_))
                screen.raiseHere(ErrorNumber::deviceIoError);
            return Entry::newPicture;
        case 'R':
            return Entry::resume;
        case 'Q':
            // quit never returns, so control can't fall through to the default.
            quit();
        default:
            break;
        }
    }
}

std::optional<std::string> Editor::namePrompt() {
    screen().locate(layout::namePromptRow, 1);
    screen().printLine(layout::namePromptText);
    screen().printLine("8 letters, no");
    screen().printLine("extension):");
    screen().locate(12, 1);
    screen().printText("             ");
    screen().locate(12, 1);

    // A long name's echo runs over the frame and the canvas; the picture is put back afterwards.
    std::vector<int> kept;
    // Pixels are kept row by row from the top left; the loop that restores them must run in the
    // same order.
    for (int y = framedCanvas.top; y <= framedCanvas.bottom; ++y) {
        for (int x = framedCanvas.left; x <= framedCanvas.right; ++x) kept.push_back(screen().getPixel(x, y));
    }
    state_.baseName = input().readLine("");
    auto pixel = kept.begin();
    for (int y = framedCanvas.top; y <= framedCanvas.bottom; ++y) {
        for (int x = framedCanvas.left; x <= framedCanvas.right; ++x) screen().setPixel(x, y, *pixel++);
    }
    // The pixels are back by now, so an empty name cancels the command and leaves the canvas as it
    // was.
    if (state_.baseName.empty()) return std::nullopt;
    return state_.baseName;
}

// Goes back to the text screen, then ends by the exception that endProgram throws.
void Editor::quit() {
    screen().setScreenMode(0);
    screen().setTextWidth(80);
    screen().clearScreen();
    screen().printLine("NUBRIX picture editor");
    endProgram();
}

}  // namespace nubrix
