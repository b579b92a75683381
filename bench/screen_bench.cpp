// The screen's own work: the flood fill, formatted printing of the status line, and the line input.
#include <benchmark/benchmark.h>

#include <deque>
#include <optional>
#include <string>

#include "bench_hosts.h"
#include "layout/screen_layout.h"
#include "memory/memory_host.h"
#include "screen/line_input.h"
#include "screen/screen.h"

namespace nubrix {
namespace {

constexpr PixelRect canvasArea{layout::canvas.x, layout::canvas.y, layout::canvas.right(),
                               layout::canvas.bottom()};

// A screen in the graphics mode on the in-memory host.
template <typename Keyboard = host::MemoryKeyboard>
struct GraphicsScreen {
    GraphicsScreen() { screen.setScreenMode(1); }
    int count(int colour) const {
        int n = 0;
        for (const auto pixel : screen.page()) n += pixel == colour;
        return n;
    }

    host::MemoryDisplay display;
    Keyboard keyboard;
    host::MemoryStreams console;
    Screen screen{display, keyboard, console};
};

// Each fill paints every pixel of the area: colour 1 over an empty area, then colour 0 back over
// the filled one, which is the same work with the colours swapped.
void fillBenchmark(benchmark::State& state, const PixelRect& area) {
    GraphicsScreen<> g;
    const int pixels = (area.right - area.left + 1) * (area.bottom - area.top + 1);
    const double seedX = (area.left + area.right) / 2;
    const double seedY = (area.top + area.bottom) / 2;
    int paint = 1;
    for (auto _ : state) {
        g.screen.floodFill(seedX, seedY, paint, area);
        paint = 1 - paint;
    }
    // The last fill painted colour 1 - paint over the whole area.
    if (g.count(1 - paint) != (paint == 0 ? pixels : host::pageWidth * host::pageHeight))
        state.SkipWithError("the fill did not cover its area");
    state.SetItemsProcessed(state.iterations() * pixels);
}

void BM_FloodFill_EmptyCanvas(benchmark::State& state) { fillBenchmark(state, canvasArea); }
BENCHMARK(BM_FloodFill_EmptyCanvas);

void BM_FloodFill_EmptyPage(benchmark::State& state) { fillBenchmark(state, PixelRect{}); }
BENCHMARK(BM_FloodFill_EmptyPage);

// The edit loop's cursor position, printed where the editor prints it.
void BM_PrintUsing_Position(benchmark::State& state) {
    GraphicsScreen<> g;
    int x = 0;
    int y = 0;
    for (auto _ : state) {
        g.screen.locate(18, 20);
        g.screen.printUsing("(##/##)", {static_cast<double>(x), static_cast<double>(y)});
        x = (x + 1) % layout::canvas.width;
        y = (y + 7) % layout::canvas.height;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrintUsing_Position);

constexpr int typedLength = 255;

// 255 characters and Enter at the name prompt's place on the graphics page.
template <typename Keyboard>
void readLineBenchmark(benchmark::State& state) {
    GraphicsScreen<Keyboard> g;
    LineInput input(g.screen);
    std::string typed;
    for (int i = 0; i < typedLength; ++i) typed += static_cast<char>('A' + i % 26);
    std::size_t lineLength = 0;
    for (auto _ : state) {
        for (const char c : typed) g.keyboard.keys.push_back({static_cast<std::uint8_t>(c), 0});
        g.keyboard.keys.push_back({13, 28});
        g.screen.locate(12, 1);
        lineLength = input.readLine("").size();
    }
    if (lineLength != typedLength) state.SkipWithError("the line was not read whole");
    state.SetItemsProcessed(state.iterations() * (typedLength + 1));
}

// Every key is waiting already: the line input enters them sixteen at a time.
void BM_ReadLine_255TypedAhead(benchmark::State& state) { readLineBenchmark<host::MemoryKeyboard>(state); }
BENCHMARK(BM_ReadLine_255TypedAhead);

// One key at a time: each is drawn, and the cursor shown, before the next arrives.
void BM_ReadLine_255OneByOne(benchmark::State& state) { readLineBenchmark<HesitantKeyboard>(state); }
BENCHMARK(BM_ReadLine_255OneByOne);

}  // namespace
}  // namespace nubrix
