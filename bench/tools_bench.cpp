// A tool's gesture from the host's command to the page shown: a flip of a random full picture,
// every key of it typed through the hosts' key queue into the edit loop on the in-memory host.
#include <benchmark/benchmark.h>

#include <random>

#include "bench_hosts.h"
#include "editor/editor.h"
#include "files/channel_table.h"
#include "layout/pointer_keys.h"
#include "layout/screen_layout.h"
#include "memory/memory_file_system.h"
#include "memory/memory_host.h"
#include "screen/line_input.h"
#include "screen/screen.h"

namespace nubrix {
namespace {

// The queue as a window keeps it, read against the page last shown.
class QueuedKeys : public host::Keyboard {
public:
    explicit QueuedKeys(const host::MemoryDisplay& display) : display_(display) {}
    std::optional<pc::BiosKey> takeBiosKey() override {
        return queue.take(display_.pagesShown > 0 ? &display_.shownPage : nullptr);
    }
    void waitForInput(int) override {}
    bool endRequested() override { return false; }
    void pauseDiscardingKeys(int) override {}
    layout::KeyQueue queue;

private:
    const host::MemoryDisplay& display_;
};

void BM_Tool_FlipOfAFullRandomPicture(benchmark::State& state) {
    host::MemoryDisplay display;
    QueuedKeys keyboard{display};
    host::MemoryStreams console;
    host::MemoryFileSystem files;
    NoDevices devices;
    FailureSite site;
    Screen screen{display, keyboard, console};
    LineInput input{screen};
    ChannelTable channels{files, devices};
    Editor editor{screen, input, channels, site};
    screen.setScreenMode(1);
    screen.drawBox(111, 67, 208, 132, 2);
    screen.drawBox(110, 66, 209, 133, 1);
    // A random picture, and the cursor on the canvas (the first turn shows the page).
    std::mt19937 random(1);
    for (int y = 0; y < layout::canvas.height; ++y) {
        for (int x = 0; x < layout::canvas.width; ++x)
            screen.setPixel(layout::canvas.x + x, layout::canvas.y + y, static_cast<int>(random() % 2));
    }
    for (int i = 0; i < layout::canvas.x; ++i) keyboard.queue.press({'M', 0});
    for (int i = 0; i <= layout::canvas.y; ++i) keyboard.queue.press({'P', 0});
    for (int i = 0; i < layout::canvas.x + layout::canvas.y; ++i) editor.editTurn();
    // The way there printed positions off the canvas, longer than the status line.
    screen.fillBox(layout::zoomArea.right() + 1, 0, host::pageWidth - 1, host::pageHeight - 1, 0);
    editor.editTurn();
    std::size_t keys = 0;
    for (auto _ : state) {
        keyboard.queue.command(pc::HostCommand::flipHorizontal);
        while (keyboard.queue.waiting()) {
            editor.editTurn();
            ++keys;
        }
        screen.present();
    }
    if (keys < 2 * static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("the flip typed nothing");
    state.counters["keys"] =
        benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Tool_FlipOfAFullRandomPicture)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nubrix
