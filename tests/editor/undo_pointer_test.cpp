// Undo and Redo in the edit loop, and the keys the pointer, Ctrl+S and the start's name type, on
// the in-memory host.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <variant>
#include <string>

#include "layout/pointer_keys.h"
#include "layout/window_view.h"
#include "pc/host_commands.h"
#include "pc/keyboard.h"
#include "picture/picture_format.h"
#include "queue_fixture.h"

namespace nubrix {
namespace {

using layout::CanvasPoint;
using layout::PointerEvent;

constexpr pc::BiosKey undo = pc::undoKey;
constexpr pc::BiosKey redo = pc::redoKey;

using UndoTest = SystemFixture;

// Random edits: moves, Space, pen strokes, fills, loads that merge and new pictures. Ends with
// the pen off and in the menu, where the canvas is on the page without the cursor.
std::string randomEdits(std::mt19937& random, bool& loads) {
    std::string keys;
    bool pen = false;
    const char moves[] = "HPKM";
    for (int i = 0; i < 60; ++i) {
        const int choice = static_cast<int>(random() % 20);
        if (choice < 10) {
            keys += std::string(1 + random() % 6, moves[random() % 4]);
        } else if (choice < 14) {
            keys += ' ';
        } else if (choice < 17) {
            keys += '\r';
            pen = !pen;
        } else if (choice == 17) {
            keys += 'F';
        } else if (choice == 18) {
            keys += "\x1BLDOTS\r";
            loads = true;
        } else {
            keys += "\x1BN";
        }
    }
    if (pen) keys += '\r';
    return keys;
}

TEST_F(UndoTest, UndoingEveryChangeGivesTheStartAndRedoingThemTheEnd) {
    std::mt19937 random(23);
    std::string dots(768, '\0');
    for (std::size_t i = 0; i < dots.size(); i += 13) dots[i] = static_cast<char>(0x81);
    for (int trial = 0; trial < 12; ++trial) {
        bool loads = false;
        const std::string edits = randomEdits(random, loads);
        const auto runWith = [&](int undos, int redos) {
            SystemRun fixture;
            fixture.files.addFile("C:\\DOTS.BIN", dots);
            fixture.keyboard.type(edits);
            for (int i = 0; i < undos; ++i) fixture.keyboard.keys.push_back(undo);
            for (int i = 0; i < redos; ++i) fixture.keyboard.keys.push_back(redo);
            fixture.keyboard.type("\x1B");
            fixture.run();
            std::string canvas;
            for (int row = 0; row < 64; ++row)
                for (int column = 0; column < 96; ++column)
                    canvas += static_cast<char>('0' + fixture.canvas(column, row));
            return canvas;
        };
        const std::string end = runWith(0, 0);
        const int enough = static_cast<int>(edits.size());  // no more changes than keys
        EXPECT_EQ(runWith(enough, 0), std::string(96 * 64, '0')) << edits;
        EXPECT_EQ(runWith(enough, enough), end) << edits;
        EXPECT_EQ(runWith(1, 1), end) << edits;
    }
}

TEST_F(UndoTest, OneStrokeOneSpaceOneFillEachAreOneChangeAndTheCursorAndPenStay) {
    // A stroke of three pixels, then a Space beside it, then a fill that the stroke's row bounds.
    keyboard.type("\rMM\rPM ");
    keyboard.keys.push_back(undo);  // the Space
    run();
    EXPECT_EQ(count(1, 112, 68, 207, 131), 3);
    EXPECT_EQ(row(18, 20, 26), "( 3/ 1)");  // the cursor stays
    keyboard.type("\rMM\rPM ");
    keyboard.keys.insert(keyboard.keys.end(), {undo, undo});  // the stroke too
    run();
    EXPECT_EQ(count(1, 112, 68, 207, 131), 0);
    keyboard.type("\rMM\rPM ");
    keyboard.keys.insert(keyboard.keys.end(), {undo, undo, redo});
    keyboard.type("\r");  // the pen on, which undo leaves on: its pixel is a change before the redo
    keyboard.keys.push_back(redo);
    run();
    EXPECT_EQ(row(18, 15, 17), "PEN");
    EXPECT_EQ(count(1, 112, 68, 207, 131), 3);
    EXPECT_EQ(canvas(3, 1), 3);  // the cursor over the pen's pixel
}

TEST_F(UndoTest, ANewChangeAfterUndoEndsTheRedoAndOnlyTheLastThousandAreKept) {
    keyboard.type(" M ");
    keyboard.keys.push_back(undo);
    keyboard.type("M ");
    keyboard.keys.push_back(redo);  // nothing to redo: the second Space was undone before a new one
    run();
    EXPECT_EQ(canvas(0, 0), 1);
    EXPECT_EQ(canvas(1, 0), 0);
    EXPECT_EQ(canvas(2, 0), 3);  // the cursor, over the third Space's pixel

    keyboard.type(std::string(1001, ' '));  // 1,001 changes: the first toggle can no longer be undone
    for (int i = 0; i < 1001; ++i) keyboard.keys.push_back(undo);
    keyboard.type("M");
    run();
    EXPECT_EQ(canvas(0, 0), 1);
}

TEST_F(UndoTest, TheMenuAndTheNamePromptIgnoreUndoAndRedo) {
    const auto withHostKeys = [](host::MemoryKeyboard& keys, std::string_view script) {
        for (const char c : script) {
            keys.keys.push_back({static_cast<std::uint8_t>(c), 0});
            if (c == '\x1B' || c == 'S' || c == 'A') keys.keys.insert(keys.keys.end(), {undo, redo, undo});
        }
    };
    const std::string script = " \x1BSAB\rMM \x1B";
    SystemRun plain;
    plain.keyboard.type(script);
    plain.run();
    withHostKeys(keyboard, script);
    run();
    EXPECT_EQ(page, plain.snapshotPage());
    EXPECT_EQ(console.bells, plain.bells());
    EXPECT_EQ(file("C:\\AB.BIN"), plain.file("C:\\AB.BIN"));
    EXPECT_EQ(file("C:\\AB.BIN")[0], '\x80');
}

using PointerTest = PointerFixture;

TEST_F(PointerTest, OneDragOrOneEraseIsOneChangeHoweverManyKeysItTypes) {
    queued.drag({10, 5}, {30, 5});          // 21 pixels, the pen on and off
    queued.drag({12, 5}, {20, 5}, true);    // nine of them off
    queued.type(" ");                       // the cursor's pixel on: a change of its own
    queued.command(pc::HostCommand::undo);  // the Space
    queued.command(pc::HostCommand::undo);  // the whole erase
    queued.type("\x1B");
    runQueued();
    EXPECT_EQ(count(1, 112, 68, 207, 131), 21);
    for (int column = 10; column <= 30; ++column) EXPECT_EQ(canvas(column, 5), 1) << column;

    PointerFixture twice;
    twice.queued.drag({10, 5}, {30, 5});
    twice.queued.drag({12, 5}, {20, 5}, true);
    twice.queued.command(pc::HostCommand::undo);
    twice.queued.command(pc::HostCommand::undo);  // the drag too
    twice.queued.command(pc::HostCommand::redo);  // the drag again, not a part of it
    twice.queued.type("\x1B");
    twice.runQueued();
    EXPECT_EQ(twice.count(1, 112, 68, 207, 131), 21);
}

TEST_F(PointerTest, APenStrokeBeforeADragStaysAChangeOfItsOwn) {
    queued.type("\rMM");  // a stroke of three pixels, the pen left on
    queued.drag({10, 10}, {14, 10});
    queued.command(pc::HostCommand::undo);  // the drag alone
    queued.type("\r\x1B");                  // the pen off where the drag left the cursor
    runQueued();
    EXPECT_EQ(count(1, 112, 68, 207, 131), 3 + 1);  // the stroke, and the pen's pixel at (14, 10)
    for (const int column : {0, 1, 2}) EXPECT_EQ(canvas(column, 0), 1);
    EXPECT_EQ(canvas(14, 10), 1);
}

// At the menu, the name prompt and the return prompt a shortcut is the PC key it is: Ctrl+S 19,
// Ctrl+Z 26, Ctrl+Y 25, as a key script gives them.
TEST_F(PointerTest, ShortcutsAreCommandsOnlyWhileTheEditLoopWaits) {
    queued.type("\x1B");
    for (const auto command : {pc::HostCommand::save, pc::HostCommand::undo, pc::HostCommand::redo})
        queued.command(command);  // the menu prints itself again at each
    queued.type("Sa");
    queued.command(pc::HostCommand::save);
    queued.type("b\r");
    EXPECT_EQ(runQueued(), 64);
    EXPECT_EQ(files.contents("C:\\AB.BIN"), std::nullopt);

    SystemRun script;
    EXPECT_EQ(script.run("\x1B\x13\x1A\x19Sa\x13"
                         "b\r"),
              64);
    EXPECT_EQ(page, script.snapshotPage());

    // In the edit loop the same keys are the commands; the save's name is the last one filed.
    PointerFixture editing;
    editing.queued.type("\x1BSAB\r ");
    editing.queued.command(pc::HostCommand::undo);
    editing.queued.command(pc::HostCommand::redo);
    editing.queued.command(pc::HostCommand::save);
    editing.queued.type("\x1B");
    EXPECT_EQ(editing.runQueued(), 0);
    EXPECT_EQ(editing.file("C:\\AB.BIN")[0], '\x80');
}

// The model: what the pointer is meant to do to the canvas. The pen lights the pixel under the
// cursor whenever a key arrives, so a pen left on lights the pixel each gesture starts from.
struct Model {
    Bitmap bits{};
    CanvasPoint cursor;
    bool pen = false;
    void lightUnderPen() {
        if (pen) setBitmapPixel(bits, cursor.column, cursor.row, true);
    }
};

CanvasPoint clampToCanvas(int column, int row) { return {std::clamp(column, 0, 95), std::clamp(row, 0, 63)}; }

TEST_F(PointerTest, ClicksAndDragsGiveTheIntendedPixels) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> column(0, 95), row(0, 63), beyond(-20, 120), byte(0, 255);
    for (int trial = 0; trial < 25; ++trial) {
        PointerFixture fixture;
        Model model;
        std::string start(768, '\0');
        for (char& c : start) c = static_cast<char>(byte(random) & byte(random));
        for (std::size_t i = 0; i < start.size(); ++i) model.bits[i] = static_cast<std::uint8_t>(start[i]);
        fixture.files.addFile("C:\\START.BIN", start);
        fixture.queued.type("\x1BLSTART\r");
        model.cursor = {column(random), row(random)};
        fixture.queued.type(std::string(static_cast<std::size_t>(model.cursor.column), 'M') +
                            std::string(static_cast<std::size_t>(model.cursor.row), 'P'));
        model.pen = random() % 2 == 1;
        if (model.pen) fixture.queued.type("\r");
        for (int gesture = 0; gesture < 6; ++gesture) {
            model.lightUnderPen();
            const CanvasPoint pressed{column(random), row(random)};
            const bool erase = random() % 3 == 0;
            const bool drag = random() % 2 == 0;
            fixture.queued.queue.pointer(
                {PointerEvent::Kind::press, 112 + pressed.column, 68 + pressed.row, erase});
            std::vector<CanvasPoint> path{pressed};
            if (drag) {
                for (int move = 0; move < 4; ++move) {
                    const int x = random() % 4 == 0 ? beyond(random) : column(random);
                    const int y = random() % 4 == 0 ? beyond(random) : row(random);
                    fixture.queued.queue.pointer({PointerEvent::Kind::move, 112 + x, 68 + y, false});
                    for (const CanvasPoint& step :
                         layout::fourConnectedSteps(path.back(), clampToCanvas(x, y)))
                        path.push_back(step);
                }
            }
            fixture.queued.queue.pointer(
                {PointerEvent::Kind::release, 112 + path.back().column, 68 + path.back().row, false});
            const bool dragged = path.size() > 1;
            for (const CanvasPoint& p : path) {
                const bool lit = bitmapPixel(model.bits, p.column, p.row);
                setBitmapPixel(model.bits, p.column, p.row, erase ? false : (dragged ? true : !lit));
            }
            model.cursor = path.back();
        }
        model.lightUnderPen();
        fixture.queued.type("\x1B");  // the menu: the canvas without its cursor
        EXPECT_EQ(fixture.runQueued(), 0);
        EXPECT_EQ(fixture.canvasBits(), model.bits) << "trial " << trial;
        EXPECT_EQ(fixture.row(18, 15, 17), model.pen ? "PEN" : "   ") << "trial " << trial;
    }
}

TEST_F(PointerTest, KeysPressedDuringADragWaitAndPointerInputOutsideTheEditLoopIsIgnored) {
    queued.queue.pointer({PointerEvent::Kind::press, 112 + 2, 68 + 2, false});
    queued.type(" ");  // typed during the drag: toggles where the drag ends
    queued.queue.pointer({PointerEvent::Kind::move, 112 + 6, 68 + 2, false});
    queued.queue.pointer({PointerEvent::Kind::release, 112 + 6, 68 + 2, false});
    queued.type("\x1B");
    queued.click({40, 40});  // the menu is open: nothing
    queued.type("R");
    queued.click({0, 300 - 68});  // off the canvas: nothing
    queued.type("\x1B");
    runQueued();
    EXPECT_EQ(count(1, 112, 68, 207, 131), 4);
    for (const int column : {2, 3, 4, 5}) EXPECT_EQ(canvas(column, 2), 1);
    EXPECT_EQ(canvas(6, 2), 0);
    EXPECT_EQ(canvas(40, 40), 0);
    EXPECT_EQ(row(18, 15, 17), "   ");
}

// A button held down where it starts no drag (the menu, the name prompt, off the canvas) does not
// hold up the keys: they act before the release, or without one.
TEST_F(PointerTest, AButtonHeldOutsideADragDelaysNoKey) {
    const struct {
        const char* name;
        const char* before;  // the keys before the press
        int x, y;            // where the button goes down
        const char* during;  // the keys while it is down
    } cases[] = {
        {"the menu", "\x1B", 112 + 40, 68 + 40, "RM "},
        {"the name prompt", "\x1BS", 112 + 40, 68 + 40, "\rM "},
        {"off the canvas", "", 10, 10, "M "},
    };
    for (const auto& c : cases) {
        PointerFixture fixture;
        fixture.queued.type(c.before);
        fixture.queued.queue.pointer({PointerEvent::Kind::press, c.x, c.y, false});
        fixture.queued.type(c.during);
        fixture.queued.type("\x1B");
        EXPECT_EQ(fixture.runQueued(), 0) << c.name;
        EXPECT_EQ(fixture.canvas(1, 0), 1) << c.name;
        EXPECT_EQ(fixture.count(1, 112, 68, 207, 131), 1) << c.name;
    }
}

// A name whose echo runs past the frame (folders in front) leaves its end on the page right of
// the canvas; back in the edit loop, the pointer and Ctrl+S act again, and the view may zoom.
TEST_F(PointerTest, ALongNamesEchoLeavesThePointerAndCtrlSOn) {
    files.addDirectory("C:\\FOLDERAA");
    files.addDirectory("C:\\FOLDERAA\\FOLDERBB");
    files.addDirectory("C:\\FOLDERAA\\FOLDERBB\\FOLDERCC");
    const std::string name = "FOLDERAA\\FOLDERBB\\FOLDERCC\\PIC";  // 30 characters
    queued.type("\x1BS" + name + "\r");
    queued.click({5, 5});
    queued.queue.command(pc::HostCommand::save);
    EXPECT_EQ(runQueued(), 0);
    Bitmap expected{};
    setBitmapPixel(expected, 5, 5, true);
    EXPECT_EQ(file("C:\\" + name + ".BIN"), std::string(expected.begin(), expected.end()));
    // The echo's end is still on the page, right of the frame.
    EXPECT_GT(count(3, 216, 88, 319, 95), 0);
    EXPECT_TRUE(layout::zoomAllowed(snapshotPage()));
    EXPECT_TRUE(layout::editLoopView(snapshotPage()));
}

TEST_F(PointerTest, CtrlSSavesUnderTheLastNameAndTheNameAtStartIsLoaded) {
    files.addFile("C:\\DOTS.BIN", std::string(768, '\x01'));
    queued.queue.command(pc::HostCommand::save);  // no name yet: the S prompt
    queued.type("A\r");
    queued.queue.load("DOTS");
    queued.click({0, 0});
    queued.queue.command(pc::HostCommand::save);
    queued.type("\x1B");
    EXPECT_EQ(runQueued(), 0);
    EXPECT_EQ(file("C:\\A.BIN"), std::string(768, '\0'));
    std::string expected(768, '\x01');
    expected[0] = '\x81';
    EXPECT_EQ(file("C:\\DOTS.BIN"), expected);
    const std::vector<layout::PictureName> told{
        {"", false}, {"A", false}, {"DOTS", false}, {"DOTS", true}, {"DOTS", false}};
    EXPECT_EQ(names, told);
}

// The picture a host types at start: lit where the picture is, over whatever the canvas held, with
// the cursor and the pen put back; each run of a row one pen stroke.
TEST_F(PointerTest, APictureTypedAsKeysLightsItsPixelsAndPutsTheCursorBack) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> byte(0, 255), column(0, 95), row(0, 63);
    const auto randomBits = [&](int sparseness) {
        Bitmap bits{};
        for (auto& b : bits) {
            b = static_cast<std::uint8_t>(byte(random));
            for (int k = 0; k < sparseness; ++k) b &= static_cast<std::uint8_t>(byte(random));
        }
        return bits;
    };
    Bitmap checkers{};
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 96; ++c) setBitmapPixel(checkers, c, r, (r + c) % 2 == 0);
    Bitmap full{};
    full.fill(0xFF);
    Bitmap edges{};
    for (int r = 0; r < 64; ++r) {
        setBitmapPixel(edges, 0, r, true);
        setBitmapPixel(edges, 95, r, true);
    }
    const struct {
        const char* name;
        Bitmap picture;
        Bitmap under;  // loaded before
        bool pen;
    } cases[] = {
        {"blank", {}, {}, false},
        {"full", full, {}, false},
        {"checkers", checkers, {}, false},
        {"edges, the pen on", edges, {}, true},
        {"sparse over a picture", randomBits(2), randomBits(1), false},
        {"dense, the pen on", randomBits(0), randomBits(2), true},
    };
    // Then once more with Undo after it: the picture goes as one change.
    for (const bool undone : {false, true}) {
        for (const auto& c : cases) {
            PointerFixture fixture;
            fixture.files.addFile("C:\\UNDER.BIN", std::string(c.under.begin(), c.under.end()));
            fixture.queued.type("\x1BLUNDER\r");
            const CanvasPoint cursor{column(random), row(random)};
            fixture.queued.type(std::string(static_cast<std::size_t>(cursor.column), 'M') +
                                std::string(static_cast<std::size_t>(cursor.row), 'P'));
            if (c.pen) fixture.queued.type("\r");
            layout::CanvasPixels lit{};
            for (int r = 0; r < 64; ++r)
                for (int k = 0; k < 96; ++k)
                    lit[static_cast<std::size_t>(r * 96 + k)] = bitmapPixel(c.picture, k, r);
            fixture.queued.queue.draw(lit);
            if (undone) fixture.queued.queue.press(undo);
            fixture.queued.type("\x1B");
            EXPECT_EQ(fixture.runQueued(), 0);
            Bitmap expected = c.under;
            if (!undone) {
                for (std::size_t i = 0; i < expected.size(); ++i) expected[i] |= c.picture[i];
            }
            // The pen lights the pixel it is switched off on.
            if (c.pen) setBitmapPixel(expected, cursor.column, cursor.row, true);
            EXPECT_EQ(fixture.canvasBits(), expected) << c.name << (undone ? ", undone" : "");
            char position[16];
            std::snprintf(position, sizeof position, "(%2d/%2d)", cursor.column, cursor.row);
            EXPECT_EQ(fixture.row(18, 20, 26), position) << c.name;
            EXPECT_EQ(fixture.row(18, 15, 17), c.pen ? "PEN" : "   ") << c.name;
        }
    }
}

// The title's * after a save, for each kind of change: it tells whether the picture, with the
// pixel under the cursor as it will be put back, differs from the one saved.
TEST(PictureNameTest, TheStarFollowsEveryKindOfChangeAfterASave) {
    using Step = std::variant<std::string, pc::BiosKey>;
    const struct {
        const char* what;
        std::vector<Step> steps;  // after "Space, save as A" at pixel (0, 0)
        bool modified;
    } cases[] = {
        {"nothing", {std::string("M")}, false},
        {"a Space", {std::string("M ")}, true},
        {"a Space and back", {std::string("M  ")}, false},
        {"the pen on a lit pixel", {std::string("\r")}, false},
        {"the pen on an unlit one", {std::string("M\r")}, true},
        {"a stroke and off", {std::string("\rPP\r")}, true},
        {"a fill", {std::string("MF")}, true},
        {"N", {std::string("\x1BN")}, true},
        {"undone", {std::string("M "), undo}, false},
        {"redone", {std::string("M "), undo, redo}, true},
        {"a long name typed and taken back",
         {std::string("\x1BS" + std::string(30, 'X') + "\b" + std::string(30, '\b') + "\r")},
         false},
        {"saved again after a change", {std::string("M \x1BSA\r")}, false},
    };
    for (const auto& c : cases) {
        PointerFixture fixture;
        fixture.queued.type(" \x1BSA\r");
        for (const Step& step : c.steps) {
            if (const auto* keys = std::get_if<std::string>(&step)) {
                fixture.queued.type(*keys);
            } else {
                fixture.queued.queue.press(std::get<pc::BiosKey>(step));
            }
        }
        fixture.queued.type("K");  // one turn more, whose wait tells the name
        fixture.runQueued();
        ASSERT_FALSE(fixture.names.empty()) << c.what;
        EXPECT_EQ(fixture.names.back(), (layout::PictureName{"A", c.modified})) << c.what;
    }
}

}  // namespace
}  // namespace nubrix
