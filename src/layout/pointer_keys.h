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
#include <string>
#include <variant>
#include <vector>

#include "host/display.h"
#include "layout/screen_layout.h"
#include "pc/host_commands.h"
#include "pc/keyboard.h"

namespace nubrix::layout {

// A canvas position: column 0 to 95, row 0 to 63.
struct CanvasPoint {
    int column = 0;
    int row = 0;
    bool operator==(const CanvasPoint&) const = default;
};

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
    enum class Kind : std::uint8_t { press, move, release };
    Kind kind = Kind::press;
    int x = 0;  // a page pixel; a drag that leaves the canvas goes on along its edge
    int y = 0;
    bool erase = false;  // at a press: the secondary button, or the page's Erase switch
};

class KeyQueue {
public:
    // A key press of the user's. One that comes while a pointer button is down waits for the
    // keys of that click or drag.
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
    // Esc L NAME Enter, once the edit loop waits.
    void load(const std::string& name);
    // The commands the host carries out itself: the first step of each, or nothing for one it
    // does not carry out. Without them those commands do nothing.
    void setActions(std::function<HostAction(pc::HostCommand)> actions) { actions_ = std::move(actions); }
    // The picture's name that Ctrl+S saves under (code page 437).
    void setPictureName(const std::string& name) { pictureName_ = name; }

    // The next key for the program, if one is due. page: the graphics page the host shows, or
    // nullptr while it shows none. The host must show the program's page whenever a call comes
    // back empty (the program's poll that finds no key does so), as the page is read then.
    std::optional<pc::BiosKey> take(const host::PagePixels* page);
    // Something is queued: a wait for input must not sleep.
    bool waiting() const { return !typing_.empty() || !entries_.empty() || cursorProbe_; }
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
    struct StepRequest {
        HostAction step;
    };
    using Entry = std::variant<pc::BiosKey, PointerEvent, CommandRequest, LoadRequest, StepRequest>;
    struct Gesture {
        bool erase = false;
        bool penOn = false;  // as it was at the press
        bool dragging = false;
        CanvasPoint start;
        CanvasPoint cursor;  // where the keys typed so far leave the cursor
        std::array<bool, canvas.width * canvas.height> lit{};
        bool& litAt(CanvasPoint p) { return lit[static_cast<std::size_t>(p.row * canvas.width + p.column)]; }
    };

    void add(Entry entry);
    // Works through the queued entries until keys are due; false when the page must be shown first.
    bool prepare(const host::PagePixels* page);
    void startGesture(const PointerEvent& event, const host::PagePixels* page);
    void approach();                  // to the press's pixel, the pen off; an erase erases it
    void moveTo(CanvasPoint target);  // the arrows from the cursor, straight, the pen off
    void stepTo(CanvasPoint target);  // along the 4-connected path, erasing or drawing
    void endGesture();
    // In the edit loop; the next step of a command the host carries out, if it goes on.
    HostAction perform(pc::HostCommand command, const host::PagePixels& page);
    HostAction runStep(const HostAction& step, const host::PagePixels& page);
    void type(pc::BiosKey key) { typing_.push_back(key); }
    void typeName(char command, const std::string& name);

    std::deque<Entry> entries_;
    std::deque<Entry> held_;  // came while a pointer button was down
    bool buttonDown_ = false;
    std::deque<pc::BiosKey> typing_;
    std::optional<Gesture> gesture_;  // the click or drag being typed; none while ignored
    // The pixel under the cursor cannot be seen on the page: an erase moves the cursor off it and
    // reads it from the next page.
    std::optional<CanvasPoint> cursorProbe_;
    bool pageShown_ = false;  // the program found no key since it took the last: its page is shown
    std::string pictureName_;
    std::function<HostAction(pc::HostCommand)> actions_;
};

}  // namespace nubrix::layout
