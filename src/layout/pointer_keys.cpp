#include "layout/pointer_keys.h"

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
constexpr int cursorColour = 3;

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
            if (pageAt(page, (column - 1) * 8 + x, (row - 1) * 8 + y) != (ink ? cursorColour : 0))
                return false;
        }
    }
    return true;
}

bool statusShows(const host::PagePixels& page, const char* text) {
    for (int i = 0; i < 3; ++i) {
        if (!cellShows(page, statusRow, penColumn + i, static_cast<std::uint8_t>(text[i]))) return false;
    }
    return true;
}

CanvasPoint onCanvas(int x, int y) {
    const auto clamp = [](int value, int last) { return value < 0 ? 0 : (value > last ? last : value); };
    return {clamp(x - canvas.x, canvas.width - 1), clamp(y - canvas.y, canvas.height - 1)};
}

}  // namespace

std::optional<EditLoopView> editLoopView(const host::PagePixels& page) {
    if (!zoomAllowed(page)) return std::nullopt;
    std::optional<CanvasPoint> cursor;
    for (int row = 0; row < canvas.height; ++row) {
        for (int column = 0; column < canvas.width; ++column) {
            if (canvasAt(page, {column, row}) != cursorColour) continue;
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

void KeyQueue::add(Entry entry) {
    if (buttonDown_) {
        held_.push_back(std::move(entry));
    } else {
        entries_.push_back(std::move(entry));
    }
}

void KeyQueue::press(pc::BiosKey key) { add(key); }

void KeyQueue::command(pc::HostCommand command, std::optional<pc::BiosKey> pcKey) {
    add(CommandRequest{command, pcKey});
}

void KeyQueue::load(const std::string& name) { add(LoadRequest{name}); }

void KeyQueue::pointer(const PointerEvent& event) {
    switch (event.kind) {
    case PointerEvent::Kind::press:
        if (buttonDown_) return;
        entries_.push_back(event);
        buttonDown_ = true;
        return;
    case PointerEvent::Kind::move:
        if (buttonDown_) entries_.push_back(event);
        return;
    case PointerEvent::Kind::release:
        if (!buttonDown_) return;
        entries_.push_back(event);
        buttonDown_ = false;
        while (!held_.empty()) {
            entries_.push_back(std::move(held_.front()));
            held_.pop_front();
        }
        return;
    }
}

void KeyQueue::clear() {
    entries_.clear();
    held_.clear();
    typing_.clear();
    gesture_.reset();
    cursorProbe_.reset();
}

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

bool KeyQueue::prepare(const host::PagePixels* page) {
    while (typing_.empty()) {
        if (cursorProbe_) {
            if (!pageShown_) return false;
            if (page == nullptr || !editLoopView(*page)) {
                type(pc::changeEndKey);
                gesture_.reset();
            } else {
                gesture_->litAt(*cursorProbe_) = canvasAt(*page, *cursorProbe_) != 0;
                approach();
            }
            cursorProbe_.reset();
            continue;
        }
        if (entries_.empty()) return true;
        Entry& entry = entries_.front();
        HostAction next;
        if (const auto* key = std::get_if<pc::BiosKey>(&entry)) {
            type(*key);
        } else if (const auto* event = std::get_if<PointerEvent>(&entry)) {
            if (event->kind == PointerEvent::Kind::press) {
                if (!pageShown_) return false;
                startGesture(*event, page);
            } else if (gesture_) {
                const CanvasPoint point = onCanvas(event->x, event->y);
                if (!gesture_->dragging && point != gesture_->start) {
                    gesture_->dragging = true;
                    if (!gesture_->erase) type(enterKey);  // the pen on
                }
                if (gesture_->dragging) stepTo(point);
                if (event->kind == PointerEvent::Kind::release) endGesture();
            }
        } else {
            if (!pageShown_) return false;
            const bool editing = page != nullptr && editLoopView(*page);
            if (const auto* load = std::get_if<LoadRequest>(&entry)) {
                if (!editing) return false;  // the start's load waits for the edit loop
                typeName('L', load->name);
            } else if (const auto* request = std::get_if<CommandRequest>(&entry)) {
                if (editing) {
                    next = perform(request->command, *page);
                } else if (request->pcKey) {
                    type(*request->pcKey);
                }
            } else if (const auto* step = std::get_if<StepRequest>(&entry)) {
                // Dropped, with the rest of its command, once the edit loop no longer waits.
                if (editing) next = runStep(step->step, *page);
            }
        }
        entries_.pop_front();
        // A command's next step comes before the entries after it.
        if (next) entries_.push_front(StepRequest{std::move(next)});
    }
    return true;
}

void KeyQueue::startGesture(const PointerEvent& event, const host::PagePixels* page) {
    gesture_.reset();
    const auto view = page != nullptr ? editLoopView(*page) : std::nullopt;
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
    if (!g.penOn && g.erase) {
        const CanvasPoint probed = g.cursor;
        moveTo({probed.column < canvas.width - 1 ? probed.column + 1 : probed.column - 1, probed.row});
        cursorProbe_ = probed;
        return;
    }
    approach();
}

void KeyQueue::approach() {
    moveTo(gesture_->start);
    if (gesture_->erase) stepTo(gesture_->start);
}

void KeyQueue::moveTo(CanvasPoint target) {
    CanvasPoint& at = gesture_->cursor;
    for (; at.column < target.column; ++at.column) type(rightKey);
    for (; at.column > target.column; --at.column) type(leftKey);
    for (; at.row < target.row; ++at.row) type(downKey);
    for (; at.row > target.row; --at.row) type(upKey);
}

void KeyQueue::stepTo(CanvasPoint target) {
    Gesture& g = *gesture_;
    std::vector<CanvasPoint> path = fourConnectedSteps(g.cursor, target);
    if (path.empty()) path.push_back(target);  // the first pixel of an erase
    for (const CanvasPoint& p : path) {
        if (p != g.cursor) moveTo(p);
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
    if (penOnNow != g.penOn) type(enterKey);
    type(pc::changeEndKey);
    gesture_.reset();
}

HostAction KeyQueue::perform(pc::HostCommand command, const host::PagePixels& page) {
    switch (command) {
    case pc::HostCommand::undo:
    case pc::HostCommand::redo:
        type(pc::biosKey(*pc::hostKey(command)));
        return {};
    case pc::HostCommand::save:
        typeName('S', pictureName_);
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
        return actions_ ? runStep(actions_(command), page) : HostAction{};
    }
    return {};
}

HostAction KeyQueue::runStep(const HostAction& step, const host::PagePixels& page) {
    if (!step) return {};
    HostStep done = step(page);
    for (const pc::BiosKey key : done.keys) type(key);
    return std::move(done.next);
}

void KeyQueue::typeName(char command, const std::string& name) {
    type(escKey);
    type({static_cast<std::uint8_t>(command), 0});
    if (name.empty()) return;  // the prompt waits for a name
    for (const char c : name) type({static_cast<std::uint8_t>(c), 0});
    type(enterKey);
}

}  // namespace nubrix::layout
