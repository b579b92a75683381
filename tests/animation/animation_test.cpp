// An animation's frame commands with the whole program on the in-memory host: frames drawn,
// switched, made, moved and deleted give exactly the pairs expected on the drive, with every
// frame deleted or replaced in the keep hook, and Undo after a switch changes only the frame
// shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/animation.h"
#include "editor/program.h"
#include "layout/pointer_keys.h"
#include "memory/memory_file_system.h"
#include "memory/memory_host.h"
#include "pc/keyboard.h"
#include "picture/picture_format.h"

namespace nubrix::animation {
namespace {

// The host's keyboard with the shared queue, as the window's and the page's are: the keys are
// taken as the program polls, against the page shown last. The run ends once all is typed.
class QueueKeyboard : public host::Keyboard {
public:
    explicit QueueKeyboard(const host::MemoryDisplay& display) : display_(display) {}
    std::optional<pc::BiosKey> takeBiosKey() override {
        return queue.take(display_.windowOpen && display_.pagesShown > 0 ? &display_.shownPage : nullptr);
    }
    void waitForInput(int) override {}
    bool endRequested() override { return !queue.waiting(); }
    void pauseDiscardingKeys(int) override { queue.clear(); }

    layout::KeyQueue queue;

private:
    const host::MemoryDisplay& display_;
};

class FramesTest : public ::testing::Test {
protected:
    // Ordinary characters, one key each.
    void type(std::string_view keys) {
        for (const char c : keys) keyboard.queue.press({static_cast<std::uint8_t>(c), 0});
    }
    void press(pc::BiosKey key) { keyboard.queue.press(key); }
    void frame(pc::HostCommand command) { keyboard.queue.command(command); }

    int run() {
        keyboard.queue.setActions([this](pc::HostCommand command) { return animation.action(command); });
        ProgramSettings settings;
        settings.snapshot = [this](const Screen& screen) { page = screen.page(); };
        settings.keep = [this](const LostPicture& lost) {
            if (keeps) kept.push_back(lost);
            return keeps;
        };
        settings.pictureName = [this](const layout::PictureName& name) {
            animation.setPicture(name);
            keyboard.queue.setPictureName(name.name);
        };
        host::Host host{display, keyboard, console, files};
        return runProgram(host, settings);
    }

    // The canvas at the end.
    Bitmap canvas() const {
        Bitmap bitmap{};
        for (int row = 0; row < 64; ++row)
            for (int column = 0; column < 96; ++column)
                setBitmapPixel(bitmap, column, row,
                               page[static_cast<std::size_t>((68 + row) * 320 + 112 + column)] == 1);
        return bitmap;
    }
    // The picture of canvas pixels (column, 0), lit.
    static Bitmap lit(std::initializer_list<int> columns) {
        Bitmap bitmap{};
        for (const int column : columns) setBitmapPixel(bitmap, column, 0, true);
        return bitmap;
    }
    static std::string bytes(const Bitmap& bitmap) { return {bitmap.begin(), bitmap.end()}; }
    // Both files of a pair hold `bitmap`.
    void expectPair(const std::string& name, const Bitmap& bitmap) {
        EXPECT_EQ(files.contents("C:\\" + name + ".BIN"), bytes(bitmap)) << name;
        EXPECT_EQ(files.contents("C:\\" + name + ".INC"), listingText(bitmap)) << name;
    }
    // What the keep hook was given, each "why" with the picture of its bitmap.
    std::vector<std::pair<std::string, std::string>> keptPictures() const {
        std::vector<std::pair<std::string, std::string>> pictures;
        for (const LostPicture& lost : kept) pictures.emplace_back(lost.why, lost.bitmap);
        return pictures;
    }

    host::MemoryDisplay display;
    QueueKeyboard keyboard{display};
    host::MemoryStreams console;
    host::MemoryFileSystem files;
    std::vector<LostPicture> kept;
    bool keeps = true;  // what the keep hook answers: false for a history that takes nothing
    Animation animation{files, [this](const LostPicture& lost) {
                            if (keeps) kept.push_back(lost);
                            return keeps;
                        }};
    host::PagePixels page{};
};

TEST_F(FramesTest, FramesDrawnMadeMovedAndDeletedGiveThePairsExpected) {
    const Bitmap a = lit({0});
    const Bitmap b = lit({1});
    const Bitmap c = lit({2});
    // A on frame 1; B on a new blank frame 2 (N puts the cursor at 0,0); C on frame 3.
    type(" \x1BSwalk01\r");
    frame(pc::HostCommand::newFrame);
    type("M ");
    frame(pc::HostCommand::newFrame);
    type("MM ");
    // Back to 2, which saves 3 first; 2 moves left: B is frame 1, A frame 2; we stay on B.
    frame(pc::HostCommand::previousFrame);
    frame(pc::HostCommand::frameLeft);
    // A copy of B after it: B, B, A, C; then deleting the first B: B, A, C, showing B.
    frame(pc::HostCommand::copyFrame);
    frame(pc::HostCommand::previousFrame);
    frame(pc::HostCommand::deleteFrame);
    ASSERT_EQ(run(), 0);

    expectPair("WALK01", b);
    expectPair("WALK02", a);
    expectPair("WALK03", c);
    EXPECT_FALSE(files.contents("C:\\WALK04.BIN"));
    EXPECT_FALSE(files.contents("C:\\WALK04.INC"));
    EXPECT_EQ(canvas(), b);
    // The blank frames 2 and 3 their first saves replaced, and the deleted B.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"replaced WALK02", bytes({})}, {"replaced WALK03", bytes({})}, {"deleted WALK01", bytes(b)}};
    EXPECT_EQ(keptPictures(), expected);
}

// A frame the keep hook cannot take is not deleted: every frame stays on the drive.
TEST_F(FramesTest, AFrameThatCannotBeKeptIsNotDeleted) {
    files.addFile("C:\\RUN01.BIN", bytes(lit({0})));
    files.addFile("C:\\RUN01.INC", listingText(lit({0})));
    files.addFile("C:\\RUN02.BIN", bytes(lit({5})));
    files.addFile("C:\\RUN02.INC", listingText(lit({5})));
    keeps = false;
    type("\x1BLrun01\r");
    frame(pc::HostCommand::deleteFrame);
    ASSERT_EQ(run(), 0);
    expectPair("RUN01", lit({0}));
    expectPair("RUN02", lit({5}));
    EXPECT_TRUE(kept.empty());
}

TEST_F(FramesTest, UndoAfterASwitchChangesOnlyTheFrameShown) {
    files.addFile("C:\\RUN01.BIN", bytes(lit({0})));
    files.addFile("C:\\RUN02.BIN", bytes(lit({5})));
    type("\x1BLrun02\r");
    // Drawn on 2, then to 1 (2 saved first): Undo and Redo find nothing of 2 to bring back.
    type("M ");
    frame(pc::HostCommand::previousFrame);
    press(pc::undoKey);
    press(pc::undoKey);
    press(pc::redoKey);
    keyboard.queue.command(pc::HostCommand::save);
    // A change on 1 is undone as ever.
    type("MMMM ");
    press(pc::undoKey);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(files.contents("C:\\RUN01.BIN"), bytes(lit({0})));
    EXPECT_EQ(files.contents("C:\\RUN02.BIN"), bytes(lit({1, 5})));
    EXPECT_EQ(canvas(), lit({0}));
}

TEST_F(FramesTest, CommandsWithNoFrameToGoToDoNothing) {
    // The picture is no frame, then a frame alone: nothing to go to, move or delete.
    type(" ");
    for (const pc::HostCommand command :
         {pc::HostCommand::nextFrame, pc::HostCommand::newFrame, pc::HostCommand::deleteFrame})
        frame(command);
    type("\x1BSsolo99\r");
    for (const pc::HostCommand command :
         {pc::HostCommand::nextFrame, pc::HostCommand::previousFrame, pc::HostCommand::frameLeft,
          pc::HostCommand::frameRight, pc::HostCommand::deleteFrame, pc::HostCommand::copyFrame})
        frame(command);
    type("P");  // the cursor off the lit pixel
    ASSERT_EQ(run(), 0);
    expectPair("SOLO99", lit({0}));
    EXPECT_FALSE(files.contents("C:\\SOLO100.BIN"));
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(canvas(), lit({0}));
}

TEST_F(FramesTest, AtTheMenuTheKeyPressedForACommandIsThePcKey) {
    files.addFile("C:\\HOP01.BIN", bytes(lit({0})));
    files.addFile("C:\\HOP02.BIN", bytes(lit({1})));
    type("\x1BLhop01\r\x1B");
    // Page Down at the menu: the menu's own key (code 0), so the menu is printed again.
    keyboard.queue.command(pc::HostCommand::nextFrame, pc::BiosKey{0, 81});
    type("R");
    frame(pc::HostCommand::nextFrame);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(canvas(), lit({1}));
}

TEST_F(FramesTest, ARefusedChangeLeavesEveryFrame) {
    files.addFile("C:\\JOG01.BIN", bytes(lit({0})));
    files.addFile("C:\\JOG02.BIN", bytes(lit({1})));
    files.addFile("C:\\JOG03.BIN", bytes(lit({2})), true);
    type("\x1BLjog02\r");
    // Frame 3 is read-only: 2 cannot move right, and no frame is lost.
    frame(pc::HostCommand::frameRight);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(files.contents("C:\\JOG01.BIN"), bytes(lit({0})));
    EXPECT_EQ(files.contents("C:\\JOG02.BIN"), bytes(lit({1})));
    EXPECT_EQ(files.contents("C:\\JOG03.BIN"), bytes(lit({2})));
    EXPECT_EQ(canvas(), lit({1}));
}

}  // namespace
}  // namespace nubrix::animation
