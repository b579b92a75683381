/*
 * Turns pointer events, commands and typed keys into the keys a PC program polls for, reading what
 * it needs to know back from the page that program shows. Requests line up in entries_, prepare
 * works through them in order and fills typing_, and take hands out one key at a time. Work that
 * reads the page waits for pageShown_, which take sets when it has no key to give and clears when
 * it gives one. A gesture types pen strokes while the pointer moves; other tools compute a target
 * canvas and type the difference. overlay draws previews from the same state.
 */
#include "layout/pointer_keys.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "layout/window_view.h"
#include "pc/font.h"

namespace nubrix::layout {
namespace {

constexpr pc::BiosKey upKey{0, 72};
constexpr pc::BiosKey downKey{0, 80};
constexpr pc::BiosKey leftKey{0, 75};
constexpr pc::BiosKey rightKey{0, 77};
constexpr pc::BiosKey enterKey{13, 28};
constexpr pc::BiosKey spaceKey{' ', 57};
constexpr pc::BiosKey escKey{27, 1};
constexpr pc::BiosKey fillKey{'F', 33};
constexpr int cursorColour = 3;

// The order is that of the rows on the screen: overlay draws by this index and startPointer finds
// the clicked command by it, so both follow a change here. The mirror is the one entry that is not
// a tool.
constexpr std::array paletteRows{
    pc::HostCommand::pencil,
    pc::HostCommand::eraser,
    pc::HostCommand::line,
    pc::HostCommand::rectangle,
    pc::HostCommand::filledRectangle,
    pc::HostCommand::ellipse,
    pc::HostCommand::filledEllipse,
    pc::HostCommand::fill,
    pc::HostCommand::text,
    pc::HostCommand::select,
    pc::HostCommand::mirror,
};

// Empty for a command that is not a tool. perform dereferences the result without a test, so each
// command in its tool group needs a case here.
std::optional<Tool> toolOf(pc::HostCommand command) {
    switch (command) {
    case pc::HostCommand::pencil:
        return Tool::pencil;
    case pc::HostCommand::eraser:
        return Tool::eraser;
    case pc::HostCommand::line:
        return Tool::line;
    case pc::HostCommand::rectangle:
        return Tool::rectangle;
    case pc::HostCommand::filledRectangle:
        return Tool::filledRectangle;
    case pc::HostCommand::ellipse:
        return Tool::ellipse;
    case pc::HostCommand::filledEllipse:
        return Tool::filledEllipse;
    case pc::HostCommand::fill:
        return Tool::fill;
    case pc::HostCommand::text:
        return Tool::text;
    case pc::HostCommand::select:
        return Tool::select;
    default:
        return std::nullopt;
    }
}

// As with toolOf, perform dereferences the result unchecked: a command added to its transform
// group must be added here too.
std::optional<Transform> transformOf(pc::HostCommand command) {
    switch (command) {
    case pc::HostCommand::flipHorizontal:
        return Transform::flipHorizontal;
    case pc::HostCommand::flipVertical:
        return Transform::flipVertical;
    case pc::HostCommand::rotate180:
        return Transform::rotate180;
    case pc::HostCommand::rotate90:
        return Transform::rotate90;
    case pc::HostCommand::invert:
        return Transform::invert;
    case pc::HostCommand::shiftUp:
        return Transform::shiftUp;
    case pc::HostCommand::shiftDown:
        return Transform::shiftDown;
    case pc::HostCommand::shiftLeft:
        return Transform::shiftLeft;
    case pc::HostCommand::shiftRight:
        return Transform::shiftRight;
    case pc::HostCommand::clearSelection:
        return Transform::clear;
    default:
        return std::nullopt;
    }
}

std::uint8_t pageAt(const host::PagePixels& page, int x, int y) {
    return page[static_cast<std::size_t>(y * host::pageWidth + x)];
}

std::uint8_t canvasAt(const host::PagePixels& page, CanvasPoint p) {
    return pageAt(page, canvas.x + p.column, canvas.y + p.row);
}

// The text cell at a 1-based text position holds the character's glyph in the cursor's colour.
bool cellShows(const host::PagePixels& page, int row, int column, std::uint8_t character) {
    const auto glyph = pc::glyphRows(character);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool ink = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
            // Positions count from 1, so row 1, column 1 covers pixels 0 to 7 both ways. The dark
            // pixels are compared as well, so a cell with stray pixels does not match.
            if (pageAt(page, (column - 1) * 8 + x, (row - 1) * 8 + y) != (ink ? cursorColour : 0))
                return false;
        }
    }
    return true;
}

bool statusShows(const host::PagePixels& page, const char* text) {
    // Reads three characters, so text must have at least that many; three blanks match a dark
    // status field.
    for (int i = 0; i < 3; ++i) {
        if (!cellShows(page, statusRow, penColumn + i, static_cast<std::uint8_t>(text[i]))) return false;
    }
    return true;
}

// A position outside gives the nearest edge pixel, so a drag that leaves the canvas runs on along
// its border: far to the right, the column stays at 95.
CanvasPoint onCanvas(int x, int y) {
    const auto clamp = [](int value, int last) { return value < 0 ? 0 : (value > last ? last : value); };
    return {clamp(x - canvas.x, canvas.width - 1), clamp(y - canvas.y, canvas.height - 1)};
}

// The canvas as the page shows it; the cursor's pixel reads as dark.
CanvasBits canvasBits(const host::PagePixels& page) {
    CanvasBits bits;
    for (int row = 0; row < canvas.height; ++row) {
        for (int column = 0; column < canvas.width; ++column)
            bits.set({column, row}, canvasAt(page, {column, row}) == 1);
    }
    return bits;
}

void addCanvasPixels(std::vector<OverlayPixel>& overlay, const std::vector<CanvasPoint>& points,
                     pc::Rgb colour) {
    for (const CanvasPoint& p : points) {
        if (CanvasBits::inside(p)) overlay.push_back({canvas.x + p.column, canvas.y + p.row, colour});
    }
}

// Every other pixel of the region's edge.
std::vector<CanvasPoint> dashedOutline(CanvasRegion r) {
    std::vector<CanvasPoint> points;
    for (const CanvasPoint& p : rectanglePixels({r.left, r.top}, {r.right, r.bottom}, false)) {
        // The parity of column plus row alternates along an edge and carries on round the corners.
        if ((p.column + p.row) % 2 == 0) points.push_back(p);
    }
    return points;
}

// The palette row's text: its label, and the mirror mode's state.
std::string paletteText(pc::HostCommand command, Mirror mirror) {
    std::string text(pc::hostCommandRow(command).label);
    if (command == pc::HostCommand::mirror) {
        // Indexed by the Mirror value, so the order must stay none, vertical, horizontal, both.
        constexpr const char* states[] = {" off", " L-R", " T-B", " both"};
        text += states[static_cast<int>(mirror)];
    }
    // Cut to the panel's width in 8-pixel cells. startPointer measures the clickable part of a row
    // with this same text.
    return text.substr(0, static_cast<std::size_t>(sidePanel.width / 8));
}

}  // namespace

// Tells whether the program is waiting in its edit loop, judged from the pixels alone: one cursor
// pixel on the canvas, and a status field that reads PEN or is blank. An empty result means that
// edit keys must not be typed now.
std::optional<EditLoopView> editLoopView(const host::PagePixels& page) {
    if (!zoomAllowed(page)) return std::nullopt;
    std::optional<CanvasPoint> cursor;
    for (int row = 0; row < canvas.height; ++row) {
        for (int column = 0; column < canvas.width; ++column) {
            if (canvasAt(page, {column, row}) != cursorColour) continue;
            // A second pixel in the cursor's colour means that this is not the edit screen.
            if (cursor) return std::nullopt;
            cursor = CanvasPoint{column, row};
        }
    }
    if (!cursor) return std::nullopt;
    if (statusShows(page, "PEN")) return EditLoopView{*cursor, true};
    if (statusShows(page, "   ")) return EditLoopView{*cursor, false};
    return std::nullopt;
}

bool namePromptShown(const host::PagePixels& page) {
    const std::string_view text = namePromptText;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!cellShows(page, namePromptRow, static_cast<int>(i) + 1, static_cast<std::uint8_t>(text[i])))
            return false;
    }
    return true;
}

// Each step changes one coordinate, as an arrow key does. The start is left out and the end is
// included, so equal points give an empty list. From (0,0) to (2,1) the steps are (1,0), (1,1) and
// (2,1).
std::vector<CanvasPoint> fourConnectedSteps(CanvasPoint from, CanvasPoint to) {
    const int dx = std::abs(to.column - from.column);
    const int dy = std::abs(to.row - from.row);
    const int sx = to.column > from.column ? 1 : -1;
    const int sy = to.row > from.row ? 1 : -1;
    std::vector<CanvasPoint> steps;
    CanvasPoint at = from;
    // Each step goes the way whose next half-step lies nearer the straight line.
    for (int ix = 0, iy = 0; ix < dx || iy < dy;) {
        if (static_cast<long>(1 + 2 * ix) * dy < static_cast<long>(1 + 2 * iy) * dx) {
            at.column += sx;
            ++ix;
        } else {
            at.row += sy;
            ++iy;
        }
        steps.push_back(at);
    }
    return steps;
}

// Draws each horizontal run as Enter, arrows, Enter: a run from column 5 to 8 takes the pen on,
// three arrows and the pen off. Pixels that are not in lit are left as they are, and cursor and
// pen end as they began.
std::vector<pc::BiosKey> drawingKeys(const EditLoopView& view, const CanvasPixels& lit) {
    std::vector<pc::BiosKey> keys;
    CanvasPoint at = view.cursor;
    const auto moveTo = [&](CanvasPoint target) {
        for (; at.column < target.column; ++at.column) keys.push_back(rightKey);
        for (; at.column > target.column; --at.column) keys.push_back(leftKey);
        for (; at.row < target.row; ++at.row) keys.push_back(downKey);
        for (; at.row > target.row; --at.row) keys.push_back(upKey);
    };
    // The pen off first; that key lights the pixel under the cursor, as the pen does.
    if (view.penOn) keys.push_back(enterKey);
    keys.push_back(pc::changeStartKey);  // one change, for Undo
    bool rightwards = true;
    for (int row = 0; row < canvas.height; ++row) {
        const auto litAt = [&](int column) {
            return lit[static_cast<std::size_t>(row * canvas.width + column)];
        };
        bool any = false;
        for (int k = 0; k < canvas.width; ++k) {
            // The runs in the row's direction, so that each row goes one way.
            const int column = rightwards ? k : canvas.width - 1 - k;
            if (!litAt(column)) continue;
            const int step = rightwards ? 1 : -1;
            int last = column;
            while (last + step >= 0 && last + step < canvas.width && litAt(last + step)) last += step;
            moveTo({column, row});
            keys.push_back(enterKey);
            moveTo({last, row});
            keys.push_back(enterKey);
            // k counts in the row's direction, whichever that is: a leftward run from column 90 to
            // 87 adds (87 - 90) * -1 = 3, and the loop's own increment moves past the run.
            k += (last - column) * step;
            any = true;
        }
        // The direction turns after a row that had pixels, so the cursor starts the next one near
        // where it stopped; empty rows do not count.
        if (any) rightwards = !rightwards;
    }
    moveTo(view.cursor);
    keys.push_back(pc::changeEndKey);
    if (view.penOn) keys.push_back(enterKey);
    return keys;
}

// Whatever arrives during a drag is held back, since its keys would otherwise land among the
// drag's own keys. Once a press is known to have started no drag, entries join the queue directly.
void KeyQueue::add(Entry entry) {
    if (buttonDown_ && !pressIgnored_) {
        held_.push_back(std::move(entry));
    } else {
        entries_.push_back(std::move(entry));
    }
}

void KeyQueue::press(pc::BiosKey key) {
    // Esc cancels a shape being dragged: it is decided at the drag's turn, and the Esc itself is
    // held for after the drag like any key, unless it did.
    if (buttonDown_ && key.character == 27) entries_.push_back(CancelRequest{});
    add(key);
}

// pcKey is the key the shortcut would be in the program itself; it is typed when the edit loop is
// not there, or given to a text being entered.
void KeyQueue::command(pc::HostCommand command, std::optional<pc::BiosKey> pcKey) {
    add(CommandRequest{command, pcKey});
}

void KeyQueue::load(const std::string& name) { add(LoadRequest{name}); }

void KeyQueue::draw(const CanvasPixels& lit) { add(DrawRequest{lit}); }

// The clip goes through the queue too, so commands already waiting still use the earlier one.
void KeyQueue::setClip(Clip clip) { add(ClipRequest{std::move(clip)}); }

void KeyQueue::pointer(const PointerEvent& event) {
    switch (event.kind) {
    case PointerEvent::Kind::press:
        // A second press during a drag is dropped, as are moves and releases without a press, so
        // prepare sees press, moves and release in that order.
        if (buttonDown_) return;
        entries_.push_back(event);
        buttonDown_ = true;
        pressIgnored_ = false;
        return;
    case PointerEvent::Kind::move:
        if (buttonDown_) entries_.push_back(event);
        return;
    case PointerEvent::Kind::release:
        if (!buttonDown_) return;
        entries_.push_back(event);
        buttonDown_ = false;
        // Follows the release in the queue, so the held entries run after the drag has typed its
        // last key.
        while (!held_.empty()) {
            entries_.push_back(std::move(held_.front()));
            held_.pop_front();
        }
        return;
    case PointerEvent::Kind::hover:
        // Only shown: a paste follows the pointer.
        hover_ = canvas.contains(event.x, event.y) ? std::optional(onCanvas(event.x, event.y)) : std::nullopt;
        // Moving the pointer changes the overlay just while a paste waits to be placed; at other
        // times no redraw is asked for.
        if (pasteOpaque_) changed();
        return;
    }
}

// Drops the queued work and the operations under way. The tool, the mirror mode, the selection,
// the clip and the state of the button stay.
void KeyQueue::clear() {
    entries_.clear();
    held_.clear();
    typing_.clear();
    gesture_.reset();
    cursorProbe_.reset();
    shape_.reset();
    text_.reset();
    pasteOpaque_.reset();
    pendingRun_.reset();
    dropNextEsc_ = false;
    changed();
}

// An empty result ends the program's turn: the page passed in at the next call counts as current.
// After a key the page is out of date, as the program has yet to act on it.
std::optional<pc::BiosKey> KeyQueue::take(const host::PagePixels* page) {
    if (!prepare(page) || typing_.empty()) {
        pageShown_ = true;  // the program shows its page before it polls again
        return std::nullopt;
    }
    const pc::BiosKey key = typing_.front();
    typing_.pop_front();
    pageShown_ = false;
    return key;
}

// Works until there is a key to give or nothing is left to do. False means that the front entry
// must wait for a page; it stays in the queue and is tried again from the start, so a branch that
// returns false must leave nothing behind that a second try would double.
bool KeyQueue::prepare(const host::PagePixels* page) {
    while (typing_.empty()) {
        // An open question about the pixel under the cursor is settled before the queue goes on,
        // since the drag's moves behind it need the answer.
        if (cursorProbe_) {
            if (!pageShown_) return false;
            if (page == nullptr || !editLoopView(*page)) {
                // The edit loop is gone, so the change that startGesture opened is closed and the
                // drag given up.
                type(pc::changeEndKey);
                gesture_.reset();
            } else {
                // The cursor has stepped aside, so the page now shows the pixel's own colour.
                gesture_->litAt(*cursorProbe_) = canvasAt(*page, *cursorProbe_) != 0;
                approach();
            }
            cursorProbe_.reset();
            continue;
        }
        // The same wait for startRun. Because it comes before the entries, a paste queued after a
        // copy finds the clip already filled.
        if (pendingRun_) {
            if (!pageShown_) return false;
            if (page == nullptr || !editLoopView(*page)) {
                type(pc::changeEndKey);
            } else {
                pendingRun_->now.set(pendingRun_->probed, canvasAt(*page, pendingRun_->probed) == 1);
                finishRun(*pendingRun_);
            }
            pendingRun_.reset();
            continue;
        }
        if (entries_.empty()) return true;
        Entry& entry = entries_.front();
        HostAction next;
        const auto* key = std::get_if<pc::BiosKey>(&entry);
        const auto* request = std::get_if<CommandRequest>(&entry);
        if (text_ && (key != nullptr || (request != nullptr && request->pcKey))) {
            // A text being typed takes the keys, the shortcuts as the keys they are.
            if (!takeTextKey(key != nullptr ? *key : *request->pcKey, page)) return false;
        } else if (key != nullptr) {
            // This Esc has already cancelled a shape, so it is swallowed once instead of reaching
            // the program.
            if (key->character == 27 && dropNextEsc_) {
                dropNextEsc_ = false;
            } else if (key->character == 27 && pasteOpaque_) {
                pasteOpaque_.reset();  // the paste is not placed
                changed();
            } else {
                type(*key);
            }
        } else if (const auto* event = std::get_if<PointerEvent>(&entry)) {
            if (event->kind == PointerEvent::Kind::press) {
                // Where a press leads depends on the cursor and the pen at that moment, so it
                // needs a page that reflects the keys given before it.
                if (!pageShown_) return false;
                startPointer(*event, page);
                if (!gesture_ && !shape_ && buttonDown_) {
                    // No drag: the keys that came since the press are due at once, and so are
                    // those that come until the release.
                    pressIgnored_ = true;
                    // Put right behind the press, ahead of moves already queued. The insertion
                    // invalidates entry and event, so neither may be used after it; the press
                    // itself is still in front for the pop below.
                    entries_.insert(entries_.begin() + 1, held_.begin(), held_.end());
                    held_.clear();
                }
            } else if (shape_) {
                const CanvasPoint point = onCanvas(event->x, event->y);
                // Besides skipping events that stay on one pixel, this keeps a release that is
                // tried again from adding its stretch of path twice.
                if (shape_->path.empty() || shape_->path.back() != point) {
                    for (const CanvasPoint& p : linePixels(shape_->point, point)) shape_->path.push_back(p);
                }
                shape_->point = point;
                shape_->square = event->square;
                changed();
                if (event->kind == PointerEvent::Kind::release && !endShape(page)) return false;
            } else if (gesture_) {
                const CanvasPoint point = onCanvas(event->x, event->y);
                // Leaving the start pixel turns a click into a drag. The cursor already stands on
                // the start, so the pen goes on there and the first pixel is drawn too; an erasing
                // drag leaves the pen off and works with Space.
                if (!gesture_->dragging && point != gesture_->start) {
                    gesture_->dragging = true;
                    if (!gesture_->erase) type(enterKey);  // the pen on
                }
                if (gesture_->dragging) stepTo(point);
                if (event->kind == PointerEvent::Kind::release) endGesture();
            }
        } else if (auto* clip = std::get_if<ClipRequest>(&entry)) {
            clip_ = std::move(clip->clip);
        } else if (std::holds_alternative<CancelRequest>(entry)) {
            // With no shape in hand this does nothing, and the Esc queued after it acts as an
            // ordinary key.
            if (shape_) {
                shape_.reset();
                dropNextEsc_ = true;
                changed();
            }
        } else {
            if (!pageShown_) return false;
            const auto view = page != nullptr ? editLoopView(*page) : std::nullopt;
            if (const auto* load = std::get_if<LoadRequest>(&entry)) {
                // Returning here keeps the load in front and holds back what is queued behind it.
                if (!view) return false;  // the start's load waits for the edit loop
                typeName('L', load->name);
            } else if (const auto* draw = std::get_if<DrawRequest>(&entry)) {
                if (!view) return false;  // so does the start's picture
                for (const pc::BiosKey key : drawingKeys(*view, draw->lit)) type(key);
            } else if (request != nullptr) {
                // In the edit loop the command is carried out here; elsewhere its PC key is passed
                // on, and a command without one is dropped.
                if (view) {
                    next = perform(request->command, *view, *page);
                } else if (request->pcKey) {
                    type(*request->pcKey);
                }
            } else if (const auto* step = std::get_if<StepRequest>(&entry)) {
                // Dropped, with the rest of its command, once the edit loop no longer waits.
                if (view) next = runStep(step->step, *page);
            }
        }
        // Popped before the next step is pushed, so that the step takes its command's place at the
        // front.
        entries_.pop_front();
        // A command's next step comes before the entries after it.
        if (next) entries_.push_front(StepRequest{std::move(next)});
    }
    return true;
}

void KeyQueue::startGesture(const PointerEvent& event, const host::PagePixels* page) {
    gesture_.reset();
    const auto view = page != nullptr ? editLoopView(*page) : std::nullopt;
    // Leaving without a gesture is how prepare learns that the press started no drag.
    if (!view || !canvas.contains(event.x, event.y)) return;
    Gesture gesture;
    gesture.erase = event.erase;
    gesture.penOn = view->penOn;
    gesture.start = onCanvas(event.x, event.y);
    gesture.cursor = view->cursor;
    for (int row = 0; row < canvas.height; ++row) {
        for (int column = 0; column < canvas.width; ++column)
            gesture.litAt({column, row}) = canvasAt(*page, {column, row}) == 1;
    }
    gesture_ = gesture;
    Gesture& g = *gesture_;
    if (g.penOn) {
        // The pen off for the way to the start, which ends the stroke under way as a change of its
        // own; the key lights the pixel it leaves, as any key does.
        type(enterKey);
        g.litAt(g.cursor) = true;
    }
    type(pc::changeStartKey);
    // Just erasing needs to know whether the pixel under the cursor is lit, and the page shows the
    // cursor's colour there. Here the cursor steps aside, to the left in the last column, and
    // prepare goes on with approach once the page shows the pixel.
    if (!g.penOn && g.erase) {
        const CanvasPoint probed = g.cursor;
        moveTo({probed.column < canvas.width - 1 ? probed.column + 1 : probed.column - 1, probed.row});
        cursorProbe_ = probed;
        return;
    }
    approach();
}

// An eraser clears the start pixel at once. A pen does nothing yet: the next events decide between
// a click, which toggles the pixel, and a drag.
void KeyQueue::approach() {
    moveTo(gesture_->start);
    if (gesture_->erase) stepTo(gesture_->start);
}

// The gesture's own cursor moves with each key. The page is not read again during the drag, so
// this record must match the keys typed.
void KeyQueue::moveTo(CanvasPoint target) {
    CanvasPoint& at = gesture_->cursor;
    for (; at.column < target.column; ++at.column) type(rightKey);
    for (; at.column > target.column; --at.column) type(leftKey);
    for (; at.row < target.row; ++at.row) type(downKey);
    for (; at.row > target.row; --at.row) type(upKey);
}

void KeyQueue::stepTo(CanvasPoint target) {
    Gesture& g = *gesture_;
    // One-axis steps make the pen pass over every pixel between two pointer events, even when the
    // pointer jumps.
    std::vector<CanvasPoint> path = fourConnectedSteps(g.cursor, target);
    if (path.empty()) path.push_back(target);  // the first pixel of an erase
    for (const CanvasPoint& p : path) {
        if (p != g.cursor) moveTo(p);
        // Space toggles, so on a dark pixel it would light it. Recording the pixel as dark keeps a
        // drag that crosses its own path from lighting it again.
        if (g.erase && g.litAt(p)) {
            type(spaceKey);
            g.litAt(p) = false;
        }
    }
}

void KeyQueue::endGesture() {
    const Gesture& g = *gesture_;
    if (!g.erase && !g.dragging) type(spaceKey);  // a click toggles
    // The pen as it was: a drag switched it on (or kept it on), anything else switched it off.
    const bool penOnNow = !g.erase && g.dragging;
    // After a drag that began with the pen off, penOnNow is true and one Enter takes it off; after
    // a click that began with the pen on, one Enter puts it back. The change is closed last, so
    // this key belongs to it.
    if (penOnNow != g.penOn) type(enterKey);
    type(pc::changeEndKey);
    gesture_.reset();
}

// Carries out a command in the edit loop. The result is a further step for prepare to queue, and
// is empty for commands that are finished or have left their work to a pending run.
HostAction KeyQueue::perform(pc::HostCommand command, const EditLoopView& view,
                             const host::PagePixels& page) {
    const auto transformRegion = [&](Transform how) {
        const CanvasRegion region = targetRegion();
        // Leaves before startRun, so a rotation that cannot be done types no keys and opens no
        // change.
        if (how == Transform::rotate90 && region.width() != region.height()) return;
        startRun({[region, how](const CanvasBits& now) {
                      CanvasBits target = now;
                      transform(target, region, how);
                      return target;
                  },
                  std::nullopt},
                 view, page);
    };
    switch (command) {
    case pc::HostCommand::undo:
    case pc::HostCommand::redo:
        type(pc::biosKey(*pc::hostKey(command)));
        return {};
    case pc::HostCommand::save:
        typeName('S', pictureName_);
        return {};
    case pc::HostCommand::keys:
        keysCardDue_ = true;
        return {};
    case pc::HostCommand::pencil:
    case pc::HostCommand::eraser:
    case pc::HostCommand::line:
    case pc::HostCommand::rectangle:
    case pc::HostCommand::filledRectangle:
    case pc::HostCommand::ellipse:
    case pc::HostCommand::filledEllipse:
    case pc::HostCommand::fill:
    case pc::HostCommand::text:
    case pc::HostCommand::select:
        chooseTool(*toolOf(command), view);
        return {};
    case pc::HostCommand::mirror:
        mirror_ = nextMirror(mirror_);
        changed();
        return {};
    case pc::HostCommand::selectAll:
        selection_ = wholeCanvas;
        changed();
        return {};
    case pc::HostCommand::copy:
    case pc::HostCommand::cut: {
        // The copy reads the canvas from the page; a cut also clears what it copied.
        const CanvasRegion region = targetRegion();
        const bool clear = command == pc::HostCommand::cut;
        // The function runs in finishRun, when the pixel under the cursor is known, so clip_ is
        // not yet filled when perform returns. A plain copy gives the canvas back unchanged, and
        // the keys then just return the cursor.
        startRun({[this, region, clear](const CanvasBits& now) {
                      clip_ = copyRegion(now, region);
                      if (copied_) copied_(*clip_);
                      CanvasBits target = now;
                      if (clear) transform(target, region, Transform::clear);
                      return target;
                  },
                  std::nullopt},
                 view, page);
        return {};
    }
    case pc::HostCommand::paste:
    case pc::HostCommand::pasteOpaque:
        if (!clip_) return {};
        // The optional carries two facts: that it has a value means a paste waits for a click, and
        // the value says whether dark pixels are pasted too.
        pasteOpaque_ = command == pc::HostCommand::pasteOpaque;
        changed();
        return {};
    case pc::HostCommand::clearSelection:
    case pc::HostCommand::flipHorizontal:
    case pc::HostCommand::flipVertical:
    case pc::HostCommand::rotate180:
    case pc::HostCommand::rotate90:
    case pc::HostCommand::invert:
    case pc::HostCommand::shiftUp:
    case pc::HostCommand::shiftDown:
    case pc::HostCommand::shiftLeft:
    case pc::HostCommand::shiftRight:
        transformRegion(*transformOf(command));
        return {};
    case pc::HostCommand::nextFrame:
    case pc::HostCommand::previousFrame:
    case pc::HostCommand::newFrame:
    case pc::HostCommand::copyFrame:
    case pc::HostCommand::deleteFrame:
    case pc::HostCommand::frameLeft:
    case pc::HostCommand::frameRight:
    case pc::HostCommand::onionSkin:
    case pc::HostCommand::preview:
    case pc::HostCommand::previewFaster:
    case pc::HostCommand::previewSlower:
    case pc::HostCommand::zoomIn:
    case pc::HostCommand::zoomOut:
    case pc::HostCommand::zoomReset:
        // These commands are handed to actions_; when it is not set, they do nothing.
        return actions_ ? runStep(actions_(command), page) : HostAction{};
    }
    return {};
}

// Types the keys of one step and returns the step after it, empty at the chain's end. prepare runs
// that one on a later page if keys were typed, as it first waits for the page to be shown.
HostAction KeyQueue::runStep(const HostAction& step, const host::PagePixels& page) {
    if (!step) return {};
    HostStep done = step(page);
    for (const pc::BiosKey key : done.keys) type(key);
    return std::move(done.next);
}

void KeyQueue::chooseTool(Tool tool, const EditLoopView& view) {
    tool_ = tool;
    // A new tool drops the shape and the paste in hand, as both were begun under the old one.
    shape_.reset();
    pasteOpaque_.reset();
    // The text tool starts a text at the cursor; a click puts it elsewhere.
    if (tool == Tool::text) {
        text_ = TextEntry{view.cursor, {}};
    } else {
        text_.reset();
    }
    changed();
}

// Settles what a press means, in this order: palette, outside the canvas, waiting paste, pen or
// eraser, text, shape. A drag leaves gesture_ or shape_ set; if neither is, prepare treats the
// press as done.
void KeyQueue::startPointer(const PointerEvent& event, const host::PagePixels* page) {
    gesture_.reset();
    shape_.reset();
    const auto view = page != nullptr ? editLoopView(*page) : std::nullopt;
    if (!view) return;
    // The palette in the side panel: a click chooses.
    if (sidePanel.contains(event.x, event.y) && !event.erase) {
        // Pixel row to 1-based text row: y = 40 gives 40 / 8 + 1 = 6. Above the palette the
        // difference is negative and wraps to a huge index, which the next test turns away.
        const std::size_t row = static_cast<std::size_t>(event.y / 8 + 1 - paletteRow);
        if (event.y / 8 + 1 >= paletteRow && row < paletteRows.size() &&
            event.x < static_cast<int>(paletteText(paletteRows[row], mirror_).size()) * 8)
            perform(paletteRows[row], *view, *page);
        return;
    }
    if (!canvas.contains(event.x, event.y)) return;
    const CanvasPoint point = onCanvas(event.x, event.y);
    if (pasteOpaque_) {
        const bool opaque = *pasteOpaque_;
        // One click places one paste. The clip is copied into the function below, so a later
        // change of clip_ does not reach a run still pending.
        pasteOpaque_.reset();
        changed();
        startRun({[clip = *clip_, point, opaque](const CanvasBits& now) {
                      CanvasBits target = now;
                      paste(target, clip, point, opaque);
                      return target;
                  },
                  point},
                 *view, *page);
        return;
    }
    // One cursor cannot draw several mirrored strokes while the pointer moves, so a mirrored
    // pencil collects its path as a shape and is typed at the release.
    const bool freehand = tool_ == Tool::pencil && mirror_ != Mirror::none;
    if (event.erase || tool_ == Tool::eraser || (tool_ == Tool::pencil && !freehand)) {
        PointerEvent pen = event;
        // The event's erase flag works whatever the tool; with the eraser chosen, a plain press
        // erases as well.
        pen.erase = event.erase || tool_ == Tool::eraser;
        startGesture(pen, page);
        return;
    }
    if (tool_ == Tool::text) {
        // A click moves the text but keeps the characters typed so far.
        text_ = TextEntry{point, text_ ? text_->text : std::string()};
        changed();
        return;
    }
    // The path begins with the pressed pixel, so a click without a move still draws one point.
    shape_ = ShapeDrag{point, point, event.square, false, {point}};
    shape_->moving = tool_ == Tool::select && selection_ && selection_->contains(point);
    changed();
}

// Both the preview in overlay and the final drawing in endShape come from here, so what is shown
// is what is typed. The square option applies to rectangles and ellipses; a line keeps its own
// end.
std::vector<CanvasPoint> KeyQueue::shapePixels() const {
    const ShapeDrag& d = *shape_;
    const CanvasPoint corner = d.square ? squareCorner(d.anchor, d.point) : d.point;
    switch (tool_) {
    case Tool::pencil:
        return mirrored(d.path, mirror_);
    case Tool::line:
        return mirrored(linePixels(d.anchor, d.point), mirror_);
    case Tool::rectangle:
    case Tool::filledRectangle:
        return mirrored(rectanglePixels(d.anchor, corner, tool_ == Tool::filledRectangle), mirror_);
    case Tool::ellipse:
    case Tool::filledEllipse:
        return mirrored(ellipsePixels(d.anchor, corner, tool_ == Tool::filledEllipse), mirror_);
    case Tool::eraser:
    case Tool::fill:
    case Tool::text:
    case Tool::select:
        break;
    }
    return {};
}

bool KeyQueue::endShape(const host::PagePixels* page) {
    // Comes before any state is changed, so that the release can be tried again. A true result
    // means the shape is finished, even if it was dropped because the edit loop is gone.
    if (!pageShown_) return false;
    const ShapeDrag d = *shape_;
    shape_.reset();
    changed();
    const auto view = page != nullptr ? editLoopView(*page) : std::nullopt;
    if (!view) return true;
    if (tool_ == Tool::fill) {
        // A fill takes a click: released on another pixel, it does nothing.
        if (d.point == d.anchor) fillAt(d.point, *view);
        return true;
    }
    if (tool_ == Tool::select) {
        if (!d.moving) {
            // A click with no drag selects nothing.
            if (d.point == d.anchor) {
                selection_.reset();
            } else {
                selection_ = regionBetween(d.anchor, d.point);
            }
            return true;
        }
        const CanvasRegion from = *selection_;
        const int dx = d.point.column - d.anchor.column, dy = d.point.row - d.anchor.row;
        if (dx == 0 && dy == 0) return true;
        // The selection is cut to the canvas. Columns 90 to 95 moved right by 4 become 94 to 95;
        // moved by 10 they give left 100 and right 95, and the selection is dropped.
        const CanvasRegion to{std::max(from.left + dx, 0), std::max(from.top + dy, 0),
                              std::min(from.right + dx, canvas.width - 1),
                              std::min(from.bottom + dy, canvas.height - 1)};
        selection_ = to.left <= to.right && to.top <= to.bottom ? std::optional(to) : std::nullopt;
        // The clip is taken before the old place is cleared, since the old and new places may
        // overlap. It is pasted opaque, so the dark pixels move as well.
        startRun({[from, dx, dy](const CanvasBits& now) {
                      const Clip clip = copyRegion(now, from);
                      CanvasBits target = now;
                      transform(target, from, Transform::clear);
                      paste(target, clip, {from.left + dx, from.top + dy}, true);
                      return target;
                  },
                  d.point},
                 *view, *page);
        return true;
    }
    // shapePixels reads shape_, which was reset above, so the shape is put back for the length of
    // the call.
    shape_ = d;
    const std::vector<CanvasPoint> pixels = shapePixels();
    shape_.reset();
    startRun({[pixels](const CanvasBits& now) {
                  CanvasBits target = now;
                  target.light(pixels);
                  return target;
              },
              d.point},
             *view, *page);
    return true;
}

// The text exists just in the overlay until Enter turns it into pixels. False is returned for an
// Enter that lacks a current page; other keys are used up at once, including those that have no
// effect.
bool KeyQueue::takeTextKey(pc::BiosKey key, const host::PagePixels* page) {
    TextEntry& entry = *text_;
    // With character 0 or 224 the scan code tells the key, as the arrows below show.
    const bool extended = key.character == 0 || key.character == 224;
    if (key.character == 13) {
        if (!pageShown_) return false;
        const auto view = page != nullptr ? editLoopView(*page) : std::nullopt;
        if (view && !entry.text.empty()) {
            // The pixels are computed now and kept in the function, because the text is cleared
            // right after.
            startRun({[pixels = textPixels(entry.origin, entry.text)](const CanvasBits& now) {
                          CanvasBits target = now;
                          target.light(pixels);
                          return target;
                      },
                      std::nullopt},
                     *view, *page);
        }
        entry.text.clear();
        text_.reset();
    } else if (key.character == 27) {
        text_.reset();
    } else if (key.character == 8) {
        if (!entry.text.empty()) entry.text.pop_back();
    } else if (extended) {
        // The arrows move the text.
        if (key.scan == 72) --entry.origin.row;
        if (key.scan == 80) ++entry.origin.row;
        if (key.scan == 75) --entry.origin.column;
        if (key.scan == 77) ++entry.origin.column;
    } else if (key.character >= 32 && key.character != 127 && entry.text.size() < 40) {
        entry.text += static_cast<char>(key.character);
    }
    changed();
    return true;
}

// Begins a drawing that is computed from the canvas: opens a change and makes sure that the pixel
// hidden by the cursor is known before the target is worked out. The pen ends up off, and
// finishRun does not put it back on.
void KeyQueue::startRun(ToolRun run, const EditLoopView& view, const host::PagePixels& page) {
    PendingRun pending{std::move(run), canvasBits(page), view.cursor, view.cursor};
    if (view.penOn) {
        // The pen off; its key lights the pixel under the cursor, as any key does, and ends the
        // stroke as a change of its own.
        type(enterKey);
        // With the pen on, the pixel under the cursor is known to be lit, so no look at the next
        // page is needed and the run ends in the same call.
        pending.now.set(view.cursor, true);
        type(pc::changeStartKey);
        finishRun(pending);
        return;
    }
    // The cursor hides its pixel: it steps aside, and the next page shows it.
    type(pc::changeStartKey);
    // From column 95 the step goes left to 94, elsewhere to the right. The key typed below must
    // agree with it, as finishRun counts its moves from start.
    pending.start = {view.cursor.column < canvas.width - 1 ? view.cursor.column + 1 : view.cursor.column - 1,
                     view.cursor.row};
    type(view.cursor.column < canvas.width - 1 ? rightKey : leftKey);
    pendingRun_ = std::move(pending);
}

// Needs a canvas in which the probed pixel has been set right, or the difference would be off by
// that pixel. The cursor goes to the run's end if it has one, otherwise back to where it stood,
// and the change opened in startRun is closed.
void KeyQueue::finishRun(PendingRun& pending) {
    const CanvasBits target = pending.run.target(pending.now);
    CanvasPoint at = pending.start;
    std::vector<pc::BiosKey> keys = keysToTarget(pending.now, target, at);
    movesTo(keys, at, pending.run.end.value_or(pending.probed));
    for (const pc::BiosKey key : keys) type(key);
    type(pc::changeEndKey);
}

void KeyQueue::fillAt(CanvasPoint point, const EditLoopView& view) {
    if (view.penOn) type(enterKey);  // with the pen on, F fills nothing
    type(pc::changeStartKey);
    // The program does the filling itself, so no target canvas is computed; the cursor just has to
    // stand on the clicked pixel, and stays there.
    CanvasPoint at = view.cursor;
    std::vector<pc::BiosKey> keys;
    movesTo(keys, at, point);
    for (const pc::BiosKey key : keys) type(key);
    type(fillKey);
    type(pc::changeEndKey);
}

std::span<const pc::HostCommand> paletteCommands() { return paletteRows; }

// The inverse of toolOf, found by searching the palette, so the two cannot disagree; a tool
// without a row would give the pencil.
pc::HostCommand toolCommand(Tool tool) {
    for (const pc::HostCommand command : paletteRows) {
        if (toolOf(command) == tool) return command;
    }
    return pc::HostCommand::pencil;
}

std::vector<OverlayPixel> KeyQueue::overlay(const host::PagePixels* page, bool palette) const {
    std::vector<OverlayPixel> pixels;
    // The palette appears just while the edit loop waits, the same condition under which
    // startPointer accepts a click on it.
    if (palette && page != nullptr && editLoopView(*page)) {
        for (std::size_t i = 0; i < paletteRows.size(); ++i) {
            const auto tool = toolOf(paletteRows[i]);
            // The mirror's row has no tool, so it keeps the plain palette colour whatever its
            // mode.
            const pc::Rgb colour = tool && *tool == tool_ ? previewColour : toolPaletteColour;
            const std::string text = paletteText(paletteRows[i], mirror_);
            const int top = (paletteRow - 1 + static_cast<int>(i)) * 8;
            for (std::size_t c = 0; c < text.size(); ++c) {
                const auto glyph = pc::glyphRows(static_cast<std::uint8_t>(text[c]));
                for (int y = 0; y < 8; ++y) {
                    for (int x = 0; x < 8; ++x) {
                        if ((glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0)
                            pixels.push_back({static_cast<int>(c) * 8 + x, top + y, colour});
                    }
                }
            }
        }
    }
    if (selection_) addCanvasPixels(pixels, dashedOutline(*selection_), previewColour);
    if (shape_) {
        if (tool_ == Tool::select) {
            // A moving selection is shown at its full shifted size, even partly off the canvas;
            // addCanvasPixels leaves out the pixels beyond the edge.
            const CanvasRegion region =
                shape_->moving
                    ? CanvasRegion{selection_->left + shape_->point.column - shape_->anchor.column,
                                   selection_->top + shape_->point.row - shape_->anchor.row,
                                   selection_->right + shape_->point.column - shape_->anchor.column,
                                   selection_->bottom + shape_->point.row - shape_->anchor.row}
                    : regionBetween(shape_->anchor, shape_->point);
            addCanvasPixels(pixels, dashedOutline(region), previewColour);
        } else {
            addCanvasPixels(pixels, shapePixels(), previewColour);
        }
    }
    if (pasteOpaque_ && clip_) {
        // Until the pointer has been over the canvas, or after it has left, the paste is shown at
        // the top left corner.
        const CanvasPoint at = hover_.value_or(CanvasPoint{});
        std::vector<CanvasPoint> lit;
        for (int row = 0; row < clip_->height; ++row) {
            for (int column = 0; column < clip_->width; ++column) {
                // Just the lit pixels are previewed, for an opaque paste too; the dashed outline
                // shows how far its dark ones reach.
                if (clip_->at(column, row)) lit.push_back({at.column + column, at.row + row});
            }
        }
        addCanvasPixels(pixels, lit, previewColour);
        addCanvasPixels(
            pixels,
            dashedOutline({at.column, at.row, at.column + clip_->width - 1, at.row + clip_->height - 1}),
            previewColour);
    }
    if (text_) {
        std::vector<CanvasPoint> shown = textPixels(text_->origin, text_->text);
        // Where the next character goes: a line under its cell.
        const int next = text_->origin.column + static_cast<int>(text_->text.size()) * 8;
        // Row 7 is the last of the 8-pixel cell that the next character would fill.
        for (int x = 0; x < 8; ++x) shown.push_back({next + x, text_->origin.row + 7});
        addCanvasPixels(pixels, shown, previewColour);
    }
    return pixels;
}

// With 'L' and the name CAT the keys are Esc, L, C, A, T and Enter. The letters carry scan code 0,
// as the character alone identifies them here.
void KeyQueue::typeName(char command, const std::string& name) {
    type(escKey);
    type({static_cast<std::uint8_t>(command), 0});
    if (name.empty()) return;  // the prompt waits for a name
    for (const char c : name) type({static_cast<std::uint8_t>(c), 0});
    type(enterKey);
}

}  // namespace nubrix::layout
