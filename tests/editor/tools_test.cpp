// The drawing tools on the in-memory host, as a window types them: for random pictures, cursors,
// pens and gestures of every tool, the canvas after the keys is the tool's, the cursor and the pen
// end where its rule says, one Undo gives the picture before the gesture back and one Redo the one
// after, and the program gets only PC keys and the host's keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "layout/drawing.h"
#include "queue_fixture.h"

namespace nubrix {
namespace {

using layout::CanvasBits;
using layout::CanvasRegion;
using pc::HostCommand;

// The picture as bits of the model.
CanvasBits bitsOf(const Bitmap& bitmap) {
    CanvasBits bits;
    for (int row = 0; row < 64; ++row)
        for (int column = 0; column < 96; ++column) bits.set({column, row}, bitmapPixel(bitmap, column, row));
    return bits;
}

// What a tool gesture is meant to do, worked out here from the canvas before it.
struct Expected {
    std::function<CanvasBits(const CanvasBits&)> canvas;
    std::optional<CanvasPoint> cursor;  // none: the cursor stays where it was
};

// The model's own transforms of a region, pixel by pixel.
CanvasBits transformed(const CanvasBits& now, CanvasRegion r, HostCommand command) {
    CanvasBits out = now;
    const int w = r.width(), h = r.height();
    for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column) {
            const auto from = [&](int c, int rr) { return now.at({r.left + c, r.top + rr}); };
            bool value = from(column, row);
            switch (command) {
            case HostCommand::flipHorizontal:
                value = from(w - 1 - column, row);
                break;
            case HostCommand::flipVertical:
                value = from(column, h - 1 - row);
                break;
            case HostCommand::rotate180:
                value = from(w - 1 - column, h - 1 - row);
                break;
            case HostCommand::rotate90:  // clockwise: the left column becomes the top row
                if (w == h) value = from(row, h - 1 - column);
                break;
            case HostCommand::invert:
                value = !value;
                break;
            case HostCommand::shiftUp:
                value = from(column, (row + 1) % h);
                break;
            case HostCommand::shiftDown:
                value = from(column, (row + h - 1) % h);
                break;
            case HostCommand::shiftLeft:
                value = from((column + 1) % w, row);
                break;
            case HostCommand::shiftRight:
                value = from((column + w - 1) % w, row);
                break;
            case HostCommand::clearSelection:
                value = false;
                break;
            default:
                ADD_FAILURE() << "no transform";
            }
            out.set({r.left + column, r.top + row}, value);
        }
    }
    return out;
}

class ToolRun : public PointerFixture {
public:
    // Loads the start picture, puts the cursor at cursor and the pen as asked.
    void setUp(const std::string& start, CanvasPoint cursor, bool pen) {
        files.addFile("C:\\START.BIN", start);
        queued.type("\x1BLSTART\r");
        queued.type(std::string(static_cast<std::size_t>(cursor.column), 'M') +
                    std::string(static_cast<std::size_t>(cursor.row), 'P'));
        if (pen) queued.type("\r");
    }
    void press(HostCommand command) {
        // The shortcut's PC key: what a window queues with the command.
        const auto& row = pc::hostCommandRow(command);
        const pc::Shortcut& s = row.window.front();
        const auto key = pc::pcKey(s.make, s.alt     ? pc::Modifier::alt
                                           : s.ctrl  ? pc::Modifier::ctrl
                                           : s.shift ? pc::Modifier::shift
                                                     : pc::Modifier::none);
        queued.queue.command(command, key);
    }
    void drag(CanvasPoint from, CanvasPoint to, bool square = false) {
        queued.queue.pointer({PointerEvent::Kind::press, 112 + from.column, 68 + from.row, false, square});
        queued.queue.pointer({PointerEvent::Kind::move, 112 + (from.column + to.column) / 2,
                              68 + (from.row + to.row) / 2, false, square});
        queued.queue.pointer({PointerEvent::Kind::move, 112 + to.column, 68 + to.row, false, square});
        queued.queue.pointer({PointerEvent::Kind::release, 112 + to.column, 68 + to.row, false, square});
    }
};

CanvasPoint clamped(CanvasPoint p) { return {std::clamp(p.column, 0, 95), std::clamp(p.row, 0, 63)}; }

// Only PC keys (as a keyboard or the key table gives them, or a typed character) and the host's
// own keys reach the program.
void expectOnlyPcAndHostKeys(const std::vector<pc::BiosKey>& keys) {
    for (const pc::BiosKey key : keys) {
        if (pc::isHostKey(key) || key.scan == 0) continue;
        bool found = false;
        for (const pc::PcKeyRow& row : pc::pcKeyTable()) {
            for (const auto& form : {row.plain, row.shift, row.ctrl, row.alt}) found = found || form == key;
        }
        EXPECT_TRUE(found) << int(key.character) << "/" << int(key.scan);
    }
}

TEST(DrawingTools, RandomGesturesOfEveryToolGiveTheModelsPixelsAndOneUndo) {
    std::mt19937 random(32);
    std::uniform_int_distribution<int> column(0, 95), row(0, 63), beyond(-30, 130), byte(0, 255);
    const HostCommand transforms[] = {HostCommand::flipHorizontal, HostCommand::flipVertical,
                                      HostCommand::rotate180,      HostCommand::rotate90,
                                      HostCommand::invert,         HostCommand::shiftUp,
                                      HostCommand::shiftDown,      HostCommand::shiftLeft,
                                      HostCommand::shiftRight,     HostCommand::clearSelection};
    const HostCommand shapes[] = {HostCommand::line, HostCommand::rectangle, HostCommand::filledRectangle,
                                  HostCommand::ellipse, HostCommand::filledEllipse};
    for (int trial = 0; trial < 40; ++trial) {
        std::string start(768, '\0');
        for (char& c : start) c = static_cast<char>(byte(random) & byte(random));
        const CanvasPoint cursor{column(random), row(random)};
        const bool pen = random() % 3 == 0;
        const int kind = static_cast<int>(random() % 6);
        const bool mirror = random() % 4 == 0;
        const CanvasPoint a{column(random), row(random)};
        const CanvasPoint b = random() % 3 == 0 ? CanvasPoint{beyond(random), beyond(random)}
                                                : CanvasPoint{column(random), row(random)};
        const bool square = random() % 3 == 0;
        const HostCommand shape = shapes[random() % std::size(shapes)];
        const HostCommand how = transforms[random() % std::size(transforms)];
        // A square selection now and then, for the quarter turn.
        const int side = static_cast<int>(random() % 20);
        const CanvasPoint c{std::min(a.column, 95 - side), std::min(a.row, 63 - side)};
        const CanvasPoint d = random() % 2 == 0 ? CanvasPoint{c.column + side, c.row + side} : clamped(b);
        const std::string text = "Hi" + std::string(1, static_cast<char>(' ' + random() % 95));

        // The gesture, typed into a run of its own; undo and redo after it as asked.
        const auto gesture = [&](ToolRun& run) {
            switch (kind) {
            case 0:  // a shape, its far end off the canvas now and then
                run.press(shape);
                if (mirror) run.press(HostCommand::mirror);
                run.drag(a, b, square);
                break;
            case 1:  // a transform of the whole picture
                run.press(how);
                break;
            case 2:  // a transform of a selection
                run.press(HostCommand::select);
                run.drag(c, d);
                run.press(how);
                break;
            case 3:  // a copy pasted elsewhere, opaque or not
                run.press(HostCommand::select);
                run.drag(c, d);
                run.press(HostCommand::copy);
                run.press(mirror ? HostCommand::pasteOpaque : HostCommand::paste);
                run.queued.click(a);
                break;
            case 4:  // a text at the cursor
                run.press(HostCommand::text);
                run.queued.type(text + "\r");
                break;
            default:  // the pencil in the mirror mode
                run.press(HostCommand::mirror);
                run.drag(a, b);
                break;
            }
        };
        const Expected expected = [&]() -> Expected {
            // A click with no drag selects nothing: the whole picture then.
            const CanvasRegion selection = c == d ? layout::wholeCanvas : layout::regionBetween(c, d);
            switch (kind) {
            case 0:
                return {[&](const CanvasBits& now) {
                            CanvasBits out = now;
                            const CanvasPoint end = clamped(b);
                            const CanvasPoint corner = square ? layout::squareCorner(a, end) : end;
                            std::vector<CanvasPoint> pixels;
                            if (shape == HostCommand::line) pixels = layout::linePixels(a, end);
                            if (shape == HostCommand::rectangle || shape == HostCommand::filledRectangle)
                                pixels =
                                    layout::rectanglePixels(a, corner, shape == HostCommand::filledRectangle);
                            if (shape == HostCommand::ellipse || shape == HostCommand::filledEllipse)
                                pixels =
                                    layout::ellipsePixels(a, corner, shape == HostCommand::filledEllipse);
                            for (const CanvasPoint& p : pixels) {
                                for (const CanvasPoint& q :
                                     {p, CanvasPoint{95 - p.column, p.row}}) {  // the mirror, left to right
                                    if (CanvasBits::inside(q) && (q == p || mirror)) out.set(q, true);
                                }
                            }
                            return out;
                        },
                        clamped(b)};
            case 1:
                return {[&](const CanvasBits& now) { return transformed(now, layout::wholeCanvas, how); },
                        std::nullopt};
            case 2:
                return {[&, selection](const CanvasBits& now) { return transformed(now, selection, how); },
                        std::nullopt};
            case 3:
                return {[&, selection](const CanvasBits& now) {
                            CanvasBits out = now;
                            for (int y = 0; y < selection.height(); ++y) {
                                for (int x = 0; x < selection.width(); ++x) {
                                    const CanvasPoint to{a.column + x, a.row + y};
                                    if (!CanvasBits::inside(to)) continue;
                                    const bool lit = now.at({selection.left + x, selection.top + y});
                                    if (lit || mirror) out.set(to, lit);
                                }
                            }
                            return out;
                        },
                        a};
            case 4:
                return {[&](const CanvasBits& now) {
                            CanvasBits out = now;
                            out.light(layout::textPixels(cursor, text));
                            return out;
                        },
                        std::nullopt};
            default:
                return {[&](const CanvasBits& now) {
                            // The path through the drag's points, and its mirror left to right.
                            const CanvasPoint mid =
                                clamped({112 + (a.column + b.column) / 2 - 112, (a.row + b.row) / 2});
                            std::vector<CanvasPoint> path = layout::linePixels(a, mid);
                            for (const CanvasPoint& p : layout::linePixels(mid, clamped(b)))
                                path.push_back(p);
                            CanvasBits out = now;
                            out.light(path);
                            for (CanvasPoint& p : path) p.column = 95 - p.column;
                            out.light(path);
                            return out;
                        },
                        clamped(b)};
            }
        }();

        // The picture before the gesture: the start, and the pen's pixel once any key arrives.
        Bitmap startBits{};
        for (std::size_t i = 0; i < startBits.size(); ++i) startBits[i] = static_cast<std::uint8_t>(start[i]);
        CanvasBits before = bitsOf(startBits);
        if (pen) before.set(cursor, true);
        const CanvasBits after = expected.canvas(before);
        const CanvasPoint end = expected.cursor.value_or(cursor);
        const std::string where = "trial " + std::to_string(trial) + " kind " + std::to_string(kind) +
                                  (pen ? " pen" : "") + " command " + std::to_string(static_cast<int>(how)) +
                                  " cursor " + std::to_string(cursor.column) + "," +
                                  std::to_string(cursor.row);

        // A gesture that changes nothing is no change: Undo would take back the load.
        for (const int undos : {0, after == before ? 0 : 1}) {
            ToolRun run;
            run.setUp(start, cursor, pen);
            gesture(run);
            if (undos == 1) run.press(HostCommand::undo);
            run.queued.type("\x1B");
            EXPECT_EQ(run.runQueued(), 0) << where;
            EXPECT_TRUE(bitsOf(run.canvasBits()) == (undos == 0 ? after : before))
                << where << " undo " << undos;
            char position[8];
            std::snprintf(position, sizeof position, "(%2d/%2d)", end.column, end.row);
            EXPECT_EQ(run.row(18, 20, 26), position) << where;
            EXPECT_EQ(run.row(18, 15, 17), "   ") << where << ": the tools leave the pen off";
            expectOnlyPcAndHostKeys(run.queued.taken);
        }
        ToolRun redone;
        redone.setUp(start, cursor, pen);
        gesture(redone);
        redone.press(HostCommand::undo);
        redone.press(HostCommand::redo);
        redone.queued.type("\x1B");
        redone.runQueued();
        EXPECT_TRUE(bitsOf(redone.canvasBits()) == after) << where << " redo";
    }
}

TEST(DrawingTools, AFillAtAClickIsFOnThatPixelAndEscCancelsAShapeAndIsNotTyped) {
    ToolRun run;
    run.queued.type("\r" + std::string(10, 'M') + "\r");  // a stroke across row 0
    run.press(HostCommand::rectangle);
    run.drag({0, 5}, {20, 9});  // a box from (0, 5) to (20, 9)
    run.press(HostCommand::fill);
    run.queued.click({3, 7});  // inside the box
    run.press(HostCommand::line);
    run.queued.queue.pointer({PointerEvent::Kind::press, 112 + 40, 68 + 40});
    run.queued.queue.pointer({PointerEvent::Kind::move, 112 + 60, 68 + 50});
    run.queued.queue.press({27, 1});  // Esc: no line, no menu
    run.queued.queue.pointer({PointerEvent::Kind::release, 112 + 60, 68 + 50});
    run.queued.type(" \x1B");  // the cursor stayed at (3, 7)
    run.runQueued();
    const CanvasBits bits = bitsOf(run.canvasBits());
    int lit = 0;
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 96; ++c) lit += bits.at({c, r});
    EXPECT_EQ(lit, 11 + 21 * 5 - 1);  // the stroke, the box filled, less the Space at (3, 7)
    EXPECT_FALSE(bits.at({3, 7}));
    EXPECT_FALSE(bits.at({50, 45}));
    EXPECT_EQ(run.row(18, 20, 26), "( 3/ 7)");
}

TEST(DrawingTools, ToolsAndTheirKeysAreCommandsOnlyInTheEditLoop) {
    // At the menu X, I and Ctrl+Left are the PC keys they are: the menu prints itself again. At
    // the name prompt S and T are letters of the name.
    ToolRun run;
    run.queued.type(" \x1B");
    run.press(HostCommand::flipHorizontal);
    run.press(HostCommand::invert);
    run.press(HostCommand::shiftLeft);
    run.queued.type("S");
    run.press(HostCommand::select);
    run.press(HostCommand::text);
    run.queued.type("\r");
    EXPECT_EQ(run.runQueued(), 0);
    std::string expected(768, '\0');
    expected[0] = '\x80';
    EXPECT_EQ(run.file("C:\\ST.BIN"), expected);
}

}  // namespace
}  // namespace nubrix

namespace nubrix {
namespace {

TEST(DrawingTools, ThePaletteChoosesAndThePreviewIsDrawnOverTheViewNeverOnThePage) {
    ToolRun run;
    // A click on the palette's third row, the line, then a drag still under way.
    const int lineRow = layout::paletteRow + 2;
    run.queued.queue.pointer({PointerEvent::Kind::press, 4, (lineRow - 1) * 8 + 3});
    run.queued.queue.pointer({PointerEvent::Kind::release, 4, (lineRow - 1) * 8 + 3});
    run.queued.queue.pointer({PointerEvent::Kind::press, 112 + 10, 68 + 10});
    run.queued.queue.pointer({PointerEvent::Kind::move, 112 + 20, 68 + 10});
    run.runQueued();  // ends in the edit loop, the drag not let go
    EXPECT_EQ(run.queued.queue.tool(), layout::Tool::line);
    const host::PagePixels& page = run.snapshotPage();
    EXPECT_EQ(run.count(1, 112, 68, 207, 131), 0);  // the page has no line
    const auto overlay = run.queued.queue.overlay(&page, true);
    int preview = 0, current = 0, others = 0;
    for (const layout::OverlayPixel& pixel : overlay) {
        if (layout::canvas.contains(pixel.x, pixel.y)) {
            EXPECT_EQ(pixel.colour, layout::previewColour);
            EXPECT_EQ(pixel.y, 68 + 10);
            ++preview;
        } else {
            EXPECT_TRUE(layout::sidePanel.contains(pixel.x, pixel.y));
            const bool onLineRow = pixel.y / 8 + 1 == lineRow;
            EXPECT_EQ(pixel.colour, onLineRow ? layout::previewColour : layout::toolPaletteColour);
            (onLineRow ? current : others) += 1;
        }
    }
    EXPECT_EQ(preview, 11);
    EXPECT_GT(current, 0);
    EXPECT_GT(others, current);
    // Without the palette (the page's own), and with no page shown: the preview alone.
    EXPECT_EQ(run.queued.queue.overlay(&page, false).size(), 11u);
    EXPECT_EQ(run.queued.queue.overlay(nullptr, true).size(), 11u);
}

}  // namespace
}  // namespace nubrix

namespace nubrix {
namespace {

TEST(DrawingTools, EscDropsAPasteOrATextUntypedAndTheEraserToolErases) {
    ToolRun run;
    run.queued.type(" ");  // (0, 0) lit
    run.press(HostCommand::copy);
    run.press(HostCommand::paste);
    run.queued.type("\x1B");  // the paste dropped; no menu
    run.press(HostCommand::text);
    run.queued.type("ab\b");  // "a" typed, then the entry dropped
    run.queued.type("\x1B");
    run.press(HostCommand::text);
    run.queued.type("I");
    run.queued.queue.press({0, 80});  // Down moves the text a row
    run.queued.type("\r");            // "I" placed at (0, 1)
    run.press(HostCommand::eraser);
    run.queued.click({0, 0});  // off again
    run.queued.type("MM ");    // the edit loop still takes keys: (2, 0) lit
    EXPECT_EQ(run.runQueued(), 0);
    EXPECT_EQ(run.row(18, 20, 26), "( 2/ 0)");
    CanvasBits expected;
    expected.light(layout::textPixels({0, 1}, "I"));
    expected.set({2, 0}, false);  // under the cursor, shown as the cursor
    CanvasBits shown;
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 96; ++c) shown.set({c, r}, run.canvas(c, r) == 1);
    EXPECT_TRUE(shown == expected);
    EXPECT_EQ(run.canvas(2, 0), 3);
}

// A host's clipboard: it is told the clip of each copy, and a clip it gives is pasted by the
// pastes after it, in its turn among the keys (after the copy queued before it).
TEST(DrawingTools, AHostIsToldEachCopysClipAndTheClipItGivesIsPasted) {
    ToolRun run;
    std::vector<layout::Clip> told;
    run.queued.queue.setCopied([&told](const layout::Clip& clip) { told.push_back(clip); });
    run.queued.type("M ");         // (1, 0) lit
    run.press(HostCommand::copy);  // the whole picture
    run.queued.queue.setClip({3, 2, {1, 0, 1, 0, 1, 0}});
    run.press(HostCommand::paste);
    run.queued.click({10, 20});
    EXPECT_EQ(run.runQueued(), 0);
    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(told[0].width, 96);
    EXPECT_EQ(told[0].height, 64);
    EXPECT_TRUE(told[0].at(1, 0));
    EXPECT_FALSE(told[0].at(0, 0));
    EXPECT_FALSE(told[0].at(2, 0));
    EXPECT_EQ(run.canvas(1, 0), 1);
    EXPECT_EQ(run.canvas(10, 20), 3);  // lit, under the cursor where the click left it
    EXPECT_EQ(run.canvas(12, 20), 1);
    EXPECT_EQ(run.canvas(11, 21), 1);
    for (const CanvasPoint dark : {CanvasPoint{11, 20}, CanvasPoint{10, 21}, CanvasPoint{12, 21},
                                   CanvasPoint{11, 1}, CanvasPoint{13, 20}})
        EXPECT_EQ(run.canvas(dark.column, dark.row), 0) << dark.column << "," << dark.row;
}

}  // namespace
}  // namespace nubrix
