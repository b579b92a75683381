// Going from one frame of an animation to another with the whole program on the in-memory host:
// the keys of the switch (the save of a changed frame, N, the load) as the window types them.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "animation/animation.h"
#include "editor/program.h"
#include "layout/pointer_keys.h"
#include "memory/memory_file_system.h"
#include "memory/memory_host.h"

namespace nubrix {
namespace {

// The host's keyboard with the shared queue; the run ends once everything queued is typed.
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

constexpr int switches = 100;

// Two frames of random pixels, switched back and forth; with `drawn`, each after a Space, so that
// every switch saves the frame first.
void frameSwitches(benchmark::State& state, bool drawn) {
    std::mt19937 random(7);
    std::string bits(bitmapSize, '\0');
    for (char& byte : bits) byte = static_cast<char>(random());
    for (auto _ : state) {
        host::MemoryDisplay display;
        QueueKeyboard keyboard{display};
        host::MemoryStreams console;
        host::MemoryFileSystem files;
        files.addFile("C:\\RUN01.BIN", bits);
        files.addFile("C:\\RUN02.BIN", std::string(bits.rbegin(), bits.rend()));
        animation::Animation frames(files, {});
        keyboard.queue.setActions([&](pc::HostCommand command) { return frames.action(command); });
        keyboard.queue.load("RUN01");
        for (int i = 0; i < switches; ++i) {
            if (drawn) keyboard.queue.press({' ', 0});
            keyboard.queue.command(i % 2 == 0 ? pc::HostCommand::nextFrame : pc::HostCommand::previousFrame);
        }
        ProgramSettings settings;
        settings.pictureName = [&](const layout::PictureName& name) {
            frames.setPicture(name);
            keyboard.queue.setPictureName(name.name);
        };
        host::Host host{display, keyboard, console, files};
        if (runProgram(host, settings) != 0) state.SkipWithError("the run failed");
    }
    state.SetItemsProcessed(state.iterations() * switches);
    state.counters["s_per_switch"] =
        benchmark::Counter(static_cast<double>(state.iterations() * switches),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FrameSwitch(benchmark::State& state) { frameSwitches(state, false); }
void BM_FrameSwitch_SavingFirst(benchmark::State& state) { frameSwitches(state, true); }
BENCHMARK(BM_FrameSwitch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameSwitch_SavingFirst)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nubrix
