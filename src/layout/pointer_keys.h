#pragma once
// The keys a host types for the program besides the user's own: a click or a drag of the pointer
// on the canvas, the host's commands (pc/host_commands.h), and the picture named at start. They
// are given one at a time as the program takes them, only while the edit loop waits, and the
// user's key presses keep their order with them: a host keeps every key press here.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "host/display.h"
#include "layout/drawing.h"
#include "layout/screen_layout.h"
#include "pc/host_commands.h"
#include "pc/keyboard.h"
#include "pc/palette.h"

namespace nubrix::layout {

// The edit loop as the page shows it while it waits for a key: the cursor, the canvas's only
// colour-3 pixel, and the pen, "PEN" on the status line.
struct EditLoopView {
    CanvasPoint cursor;
    bool penOn = false;
};
// Nothing while the edit loop does not wait: a menu, a prompt or a report is on the page (the
// zoomed view's rule), or the canvas shows no single cursor.
std::optional<EditLoopView> editLoopView(const host::PagePixels& page);

// The name prompt is on the page: the program waits for a typed name.
bool namePromptShown(const host::PagePixels& page);

// The lit pixels of a picture on the canvas, row by row, canvas.width of them a row.
using CanvasPixels = std::array<bool, canvas.width * canvas.height>;

// The keys that light every pixel of `lit` from the edit loop as `view` shows it: a pen stroke
// (Enter, the moves, Enter) along each run of lit pixels of a row, row after row, the pen off on
// the way between; then the cursor and the pen as they were. The pen never clears a pixel, so
// what the canvas held stays lit, as a load merges onto it. The strokes are one change.
std::vector<pc::BiosKey> drawingKeys(const EditLoopView& view, const CanvasPixels& lit);

// The canvas positions after from on the way to to, one step up, down, left or right each: a
// straight line made 4-connected. Empty when the two are the same.
std::vector<CanvasPoint> fourConnectedSteps(CanvasPoint from, CanvasPoint to);

// A step of a host command that the host carries out itself (an animation's frames), run while
// the edit loop waits with the page it shows: the keys to type, and the step to run once the edit
// loop waits again after them, if the command goes on.
struct HostStep;
using HostAction = std::function<HostStep(const host::PagePixels& page)>;
struct HostStep {
    std::vector<pc::BiosKey> keys;
    HostAction next;
};

struct PointerEvent {
    // hover: the pointer moved with no button down (a paste waiting for its click follows it)
    enum class Kind : std::uint8_t { press, move, release, hover };
    Kind kind = Kind::press;
    int x = 0;  // a page pixel; a drag that leaves the canvas goes on along its edge
    int y = 0;
    bool erase = false;   // at a press: the secondary button, or the page's Erase switch
    bool square = false;  // Shift held: the rectangle a square, the ellipse a circle
};

// What a click or a drag on the canvas does.
enum class Tool : std::uint8_t {
    pencil,
    eraser,
    line,
    rectangle,
    filledRectangle,
    ellipse,
    filledEllipse,
    fill,
    text,
    select,
};

// The command that chooses a tool.
pc::HostCommand toolCommand(Tool tool);

// A pixel a host draws over its view of the page in a colour of its own, never on the page: the
// tool palette in the side panel while the edit loop waits (the panel is blank then), and the
// preview of a shape, a selection, a paste or a text being placed.
struct OverlayPixel {
    int x = 0;  // a page pixel
    int y = 0;
    pc::Rgb colour;
    bool operator==(const OverlayPixel&) const = default;
};
inline constexpr pc::Rgb previewColour{255, 170, 0};
inline constexpr pc::Rgb toolPaletteColour{120, 120, 120};

// The palette: one command a text row of the side panel from paletteRow on, the tools and the
// mirror mode.
inline constexpr int paletteRow = 2;
std::span<const pc::HostCommand> paletteCommands();

class KeyQueue {
public:
    // A key press of the user's. One that comes while a pointer button is down on the canvas in
    // the edit loop waits for the keys of that click or drag; a press anywhere else delays none.
    void press(pc::BiosKey key);
    // A click (press and release on one canvas pixel) moves the cursor there and toggles the
    // pixel: the arrows, then Space. A drag draws its path: Enter, the moves, Enter, so that the
    // pen ends as it was. With erase, both turn the lit pixels of the path off instead. Either is
    // one change: its keys come between the change keys. A press off the canvas, or while the edit
    // loop does not wait, is ignored with its drag.
    void pointer(const PointerEvent& event);
    // A host command, decided when the program takes it: while the edit loop waits, the command
    // (save: Esc S NAME Enter with the picture's name, or Esc S, the prompt, while it has none);
    // anywhere else the PC key of its shortcut, or nothing for a button.
    void command(pc::HostCommand command, std::optional<pc::BiosKey> pcKey = std::nullopt);
    // The tools' commands (pc/host_commands.h) in the edit loop: a tool is chosen; a transform,
    // a clear, a cut or a paste's click, and a shape at the end of its drag, are typed as the
    // keys that turn the canvas the page shows into the tool's: moves with the pen off and Space
    // on each pixel that changes, between the change keys, so that they are one change. They end
    // with the pen off, the cursor where the drag ended or, for a command, where it was.
    Tool tool() const { return tool_; }
    Mirror mirror() const { return mirror_; }
    std::optional<CanvasRegion> selection() const { return selection_; }
    // What the host draws over its view, for the page it shows (nullptr: none), with the palette
    // or without (the page has a tool bar of its own). It changes only with overlayVersion() and
    // with the page.
    std::vector<OverlayPixel> overlay(const host::PagePixels* page, bool palette) const;
    unsigned overlayVersion() const { return overlayVersion_; }
    // Esc L NAME Enter, once the edit loop waits.
    void load(const std::string& name);
    // The drawingKeys of a picture, once the edit loop waits.
    void draw(const CanvasPixels& lit);
    // The commands the host carries out itself: the first step of each, or nothing for one it
    // does not carry out. Without them those commands do nothing.
    void setActions(std::function<HostAction(pc::HostCommand)> actions) { actions_ = std::move(actions); }
    // The clip the pastes after it take, from outside the editor (a host's clipboard), in its
    // turn among the keys.
    void setClip(Clip clip);
    // Told each clip a copy or a cut makes, as it is made (a host's clipboard).
    void setCopied(std::function<void(const Clip&)> copied) { copied_ = std::move(copied); }
    // The picture's name that Ctrl+S saves under (code page 437).
    void setPictureName(const std::string& name) { pictureName_ = name; }

    // The next key for the program, if one is due. page: the graphics page the host shows, or
    // nullptr while it shows none. The host must show the program's page whenever a call comes
    // back empty (the program's poll that finds no key does so), as the page is read then.
    std::optional<pc::BiosKey> take(const host::PagePixels* page);
    // Something is queued: a wait for input must not sleep.
    bool waiting() const {
        return !typing_.empty() || !entries_.empty() || cursorProbe_ || pendingRun_.has_value();
    }
    // The keys card was asked for while the edit loop waited: the host shows it now (over the
    // view, not on the page), until the next key, which it takes. True once for each asking.
    bool takeKeysCard() { return std::exchange(keysCardDue_, false); }
    // Everything queued is thrown away, the rest of a drag under way too.
    void clear();

private:
    struct CommandRequest {
        pc::HostCommand command;
        std::optional<pc::BiosKey> pcKey;
    };
    struct LoadRequest {
        std::string name;
    };
    struct DrawRequest {
        CanvasPixels lit;
    };
    struct CancelRequest {};  // Esc while a pointer button is down
    struct ClipRequest {
        Clip clip;
    };
    struct StepRequest {
        HostAction step;
    };
    using Entry = std::variant<pc::BiosKey, PointerEvent, CommandRequest, LoadRequest, DrawRequest,
                               CancelRequest, StepRequest, ClipRequest>;
    struct Gesture {
        bool erase = false;
        bool penOn = false;  // as it was at the press
        bool dragging = false;
        CanvasPoint start;
        CanvasPoint cursor;  // where the keys typed so far leave the cursor
        std::array<bool, canvas.width * canvas.height> lit{};
        bool& litAt(CanvasPoint p) { return lit[static_cast<std::size_t>(p.row * canvas.width + p.column)]; }
    };

    // A shape, a selection or a freehand stroke in the mirror mode, being dragged: nothing is
    // typed before its release.
    struct ShapeDrag {
        CanvasPoint anchor;
        CanvasPoint point;
        bool square = false;
        bool moving = false;  // a drag inside the selection moves it
        std::vector<CanvasPoint> path;
    };
    struct TextEntry {
        CanvasPoint origin;
        std::string text;  // code page 437
    };
    // What a tool makes of the canvas, and where it leaves the cursor (none: where it was).
    struct ToolRun {
        std::function<CanvasBits(const CanvasBits&)> target;
        std::optional<CanvasPoint> end;
    };
    // A tool run waiting for the pixel under the cursor, which the cursor hides on the page.
    struct PendingRun {
        ToolRun run;
        CanvasBits now;
        CanvasPoint probed;
        CanvasPoint start;
    };

    void add(Entry entry);
    // Works through the queued entries until keys are due; false when the page must be shown first.
    bool prepare(const host::PagePixels* page);
    void startGesture(const PointerEvent& event, const host::PagePixels* page);
    void approach();                  // to the press's pixel, the pen off; an erase erases it
    void moveTo(CanvasPoint target);  // the arrows from the cursor, straight, the pen off
    void stepTo(CanvasPoint target);  // along the 4-connected path, erasing or drawing
    void endGesture();
    // In the edit loop, on the page it shows; the next step of a command the host carries out, if
    // it goes on.
    HostAction perform(pc::HostCommand command, const EditLoopView& view, const host::PagePixels& page);
    HostAction runStep(const HostAction& step, const host::PagePixels& page);
    void chooseTool(Tool tool, const EditLoopView& view);
    void startPointer(const PointerEvent& event, const host::PagePixels* page);
    bool endShape(const host::PagePixels* page);  // false when the page must be shown first
    // A key while a text is being typed: false when the page must be shown first.
    bool takeTextKey(pc::BiosKey key, const host::PagePixels* page);
    void startRun(ToolRun run, const EditLoopView& view, const host::PagePixels& page);
    void finishRun(PendingRun& pending);
    void fillAt(CanvasPoint point, const EditLoopView& view);
    CanvasRegion targetRegion() const { return selection_.value_or(wholeCanvas); }
    std::vector<CanvasPoint> shapePixels() const;
    void changed() { ++overlayVersion_; }
    void type(pc::BiosKey key) { typing_.push_back(key); }
    void typeName(char command, const std::string& name);

    std::deque<Entry> entries_;
    std::deque<Entry> held_;  // came while a pointer button was down on a drag
    bool buttonDown_ = false;
    bool pressIgnored_ = false;
    bool keysCardDue_ = false;  // the button is down, but no drag came of its press
    std::deque<pc::BiosKey> typing_;
    std::optional<Gesture> gesture_;  // the click or drag being typed; none while ignored
    // The pixel under the cursor cannot be seen on the page: an erase moves the cursor off it and
    // reads it from the next page.
    std::optional<CanvasPoint> cursorProbe_;
    bool pageShown_ = false;  // the program found no key since it took the last: its page is shown
    std::string pictureName_;

    Tool tool_ = Tool::pencil;
    Mirror mirror_ = Mirror::none;
    std::optional<ShapeDrag> shape_;
    std::optional<TextEntry> text_;
    std::optional<bool> pasteOpaque_;  // a paste waits for its click: opaque or not
    std::optional<CanvasPoint> hover_;
    std::optional<CanvasRegion> selection_;
    std::optional<Clip> clip_;
    std::optional<PendingRun> pendingRun_;
    bool dropNextEsc_ = false;  // the Esc that cancelled a drag, held for after it
    unsigned overlayVersion_ = 0;
    std::function<HostAction(pc::HostCommand)> actions_;
    std::function<void(const Clip&)> copied_;
};

}  // namespace nubrix::layout
