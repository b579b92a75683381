#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <vector>

#include "editor/program.h"
#include "host/memory_file_system.h"
#include "host/memory_host.h"

namespace nubrix {
namespace {

// Hands the program one key a wait, as a person types, so that it waits before every key.
class OneKeyAWait : public host::MemoryKeyboard {
public:
    void waitForInput(int) override {
        if (script.empty()) return;
        keys.push_back(script.front());
        script.pop_front();
    }
    bool endRequested() override { return keys.empty() && script.empty(); }

    std::deque<pc::BiosKey> script;
};

// What the waiting and clearing hooks heard for typed characters.
struct Heard {
    std::vector<std::optional<Bitmap>> waits;
    std::vector<Bitmap> cleared;
};

Heard runTyped(std::string_view typed) {
    OneKeyAWait keyboard;
    for (const char c : typed) keyboard.script.push_back({static_cast<std::uint8_t>(c), 0});
    host::MemoryDisplay display;
    host::MemoryStreams console;
    host::MemoryFileSystem files;
    host::Host host{display, keyboard, console, files};
    Heard heard;
    ProgramSettings settings;
    settings.waiting = [&](const std::optional<Bitmap>& unsaved) { heard.waits.push_back(unsaved); };
    settings.clearing = [&](const Bitmap& bitmap) { heard.cleared.push_back(bitmap); };
    runProgram(host, settings);
    return heard;
}

Bitmap withPixels(std::initializer_list<std::pair<int, int>> pixels) {
    Bitmap bitmap{};
    for (const auto& [column, row] : pixels) setBitmapPixel(bitmap, column, row, true);
    return bitmap;
}

TEST(ProgramHooks, EachWaitHearsWhatWouldBeLostNow) {
    // Space, then the menu, the prompt and a save; then a second pixel and Q.
    const Heard heard = runTyped(" \x1BSA\rP \x1BQ");
    const std::optional<Bitmap> none;
    const Bitmap first = withPixels({{0, 0}});
    const Bitmap second = withPixels({{0, 0}, {0, 1}});
    const std::vector<std::optional<Bitmap>> expected{
        none, first, first, first, first, none, none, second, second};
    EXPECT_EQ(heard.waits, expected);
    EXPECT_TRUE(heard.cleared.empty());
}

TEST(ProgramHooks, NKeepsOnlyAPictureThatWouldBeLost) {
    // N on a drawn canvas, on a blank one, and on a saved one.
    const Heard heard = runTyped("P \x1BN\x1BN \x1BSB\r\x1BN\x1BQ");
    ASSERT_EQ(heard.cleared.size(), 1u);
    EXPECT_EQ(heard.cleared[0], withPixels({{0, 1}}));
}

}  // namespace
}  // namespace nubrix
