#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/editor.h"
#include "editor/program.h"
#include "memory/memory_file_system.h"
#include "memory/memory_host.h"

namespace nubrix {
namespace {

// Hands the program one key a wait, as a person types, so that it waits before every key.
class OneKeyAWait : public host::MemoryKeyboard {
public:
    void waitForInput(int) override {
        if (beforeWait) beforeWait();
        if (script.empty()) return;
        keys.push_back(script.front());
        script.pop_front();
    }
    bool endRequested() override { return keys.empty() && script.empty(); }

    std::deque<pc::BiosKey> script;
    std::function<void()> beforeWait;
};

Bitmap withPixels(std::initializer_list<std::pair<int, int>> pixels) {
    Bitmap bitmap{};
    for (const auto& [column, row] : pixels) setBitmapPixel(bitmap, column, row, true);
    return bitmap;
}

// A host that can go away between two keys asks at each wait what an ending would keep.
TEST(WatchUnsaved, AtEachWaitTheWayGivesWhatWouldBeLostNow) {
    OneKeyAWait keyboard;
    std::vector<std::optional<Bitmap>> heard;
    std::function<std::optional<Bitmap>()> unsaved;
    keyboard.beforeWait = [&] { heard.push_back(unsaved()); };
    // Space, then the menu, the prompt and a save; then a second pixel, N on it, and Q.
    for (const char c : std::string_view(" \x1BSA\rP \x1BN\x1BQ"))
        keyboard.script.push_back({static_cast<std::uint8_t>(c), 0});
    host::MemoryDisplay display;
    host::MemoryStreams console;
    host::MemoryFileSystem files;
    host::Host host{display, keyboard, console, files};
    ProgramSettings settings;
    bool released = false;
    settings.watchUnsaved = [&](std::function<std::optional<Bitmap>()> way) {
        released = !way;
        unsaved = std::move(way);
    };
    runProgram(host, settings);

    const std::optional<Bitmap> none;
    const Bitmap first = withPixels({{0, 0}});
    const Bitmap second = withPixels({{0, 0}, {0, 1}});
    const std::vector<std::optional<Bitmap>> expected{none, first,  first,  first, first, none,
                                                      none, second, second, none,  none};
    EXPECT_EQ(heard, expected);
    EXPECT_TRUE(released);
}

// The pictures a run saved are remembered up to a bound, the last ones saved: picture k is the
// k-th pixel alone, row by row, each saved as A; the run ends on picture 1, drawn again.
TEST(WatchUnsaved, ThePicturesSavedLongAgoAreForgottenFirst) {
    const int limit = static_cast<int>(Editor::filedLimit);
    const struct {
        const char* what;
        int pictures;    // saved in turn, 1 first
        int againAfter;  // picture 1 saved once more after this one (0: not)
        bool lost;
    } cases[] = {
        {"as many as are kept", limit, 0, false},
        {"one more", limit + 1, 0, true},
        {"picture 1 saved again late", limit + 1, limit / 2, false},
    };
    for (const auto& c : cases) {
        OneKeyAWait keyboard;
        std::function<std::optional<Bitmap>()> unsaved;
        std::optional<Bitmap> last;
        keyboard.beforeWait = [&] {
            if (unsaved) last = unsaved();
        };
        std::string keys;
        const auto save = [&keys](int picture) {
            keys += "\x1BN";
            keys += std::string(static_cast<std::size_t>((picture - 1) / 96), 'P');
            keys += std::string(static_cast<std::size_t>((picture - 1) % 96), 'M') + ' ';
            keys += "\x1BSA\r";
        };
        for (int picture = 1; picture <= c.pictures; ++picture) {
            save(picture);
            if (picture == c.againAfter) save(1);
        }
        keys += "\x1BN K";  // the wait before the last key sees picture 1
        for (const char c : keys) keyboard.script.push_back({static_cast<std::uint8_t>(c), 0});
        host::MemoryDisplay display;
        host::MemoryStreams console;
        host::MemoryFileSystem files;
        host::Host host{display, keyboard, console, files};
        ProgramSettings settings;
        settings.watchUnsaved = [&](std::function<std::optional<Bitmap>()> way) {
            if (way) unsaved = std::move(way);
        };
        runProgram(host, settings);
        EXPECT_EQ(last, c.lost ? std::optional(withPixels({{0, 0}})) : std::nullopt) << c.what;
    }
}

}  // namespace
}  // namespace nubrix
