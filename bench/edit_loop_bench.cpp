// One turn of the edit loop on the in-memory host: the status line, the cursor drawn and taken
// away, one key and its action.
#include <benchmark/benchmark.h>

#include <deque>
#include <optional>
#include <string>

#include "editor/editor.h"
#include "files/channel_table.h"
#include "layout/screen_layout.h"
#include "memory/memory_file_system.h"
#include "bench_hosts.h"
#include "memory/memory_host.h"
#include "passes/picture_passes.h"
#include "screen/line_input.h"
#include "screen/screen.h"

namespace nubrix {
namespace {

// Right, toggle, left, toggle: the cursor stays in place over a cycle and the canvas changes.
constexpr char keyCycle[] = "M K ";

host::MemoryStreams consoleFor(bool redirected) {
    host::MemoryStreams console;
    console.inputTerminal = !redirected;
    console.outputTerminal = !redirected;
    return console;
}

// The editor on a graphics page with its frame, the cursor on the canvas's top left pixel.
template <typename Keyboard>
class EditLoop {
public:
    explicit EditLoop(bool redirected = false) : console(consoleFor(redirected)) {
        screen.setScreenMode(1);
        screen.drawBox(111, 67, 208, 132, 2);
        screen.drawBox(110, 66, 209, 133, 1);
        for (int i = 0; i < layout::canvas.x; ++i) turn('M');
        for (int i = 0; i < layout::canvas.y; ++i) turn('P');
    }
    void turn(char key) {
        if (console.inputTerminal) {
            keyboard.keys.push_back({static_cast<std::uint8_t>(key), 0});
        } else {
            console.input.assign(1, key);
            console.inputPosition = 0;
        }
        editor.editTurn();
    }
    bool onCanvasOrigin() const {
        return editor.state().cursorX == layout::canvas.x && editor.state().cursorY == layout::canvas.y;
    }

    host::MemoryDisplay display;
    Keyboard keyboard;
    host::MemoryStreams console;
    host::MemoryFileSystem files;
    NoDevices devices;
    FailureSite site;
    Screen screen{display, keyboard, console};
    LineInput input{screen};
    ChannelTable channels{files, devices};
    Editor editor{screen, input, channels, site};
};

// The key is waiting when the turn polls: no present in between, as in a burst of typing.
void BM_EditTurn_KeyWaiting(benchmark::State& state) {
    EditLoop<host::MemoryKeyboard> loop;
    loop.keyboard.stopWhenEmpty = false;
    std::size_t i = 0;
    for (auto _ : state) loop.turn(keyCycle[i++ % 4]);
    while (i % 4 != 0) loop.turn(keyCycle[i++ % 4]);
    if (!loop.onCanvasOrigin()) state.SkipWithError("the cursor left its place");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EditTurn_KeyWaiting);

// The first poll finds nothing and shows the page to the display; the key comes at the second.
void BM_EditTurn_AfterPresent(benchmark::State& state) {
    EditLoop<HesitantKeyboard> loop;
    const int shownBefore = loop.display.pagesShown;
    std::size_t i = 0;
    for (auto _ : state) loop.turn(keyCycle[i++ % 4]);
    const int shown = loop.display.pagesShown - shownBefore;
    while (i % 4 != 0) loop.turn(keyCycle[i++ % 4]);
    if (!loop.onCanvasOrigin()) state.SkipWithError("the cursor left its place");
    if (shown != static_cast<int>(state.iterations())) state.SkipWithError("not one page shown a turn");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EditTurn_AfterPresent);

// Standard input and output redirected, as a script drives the editor: the key is a byte of the
// input, the status line goes to the output.
void BM_EditTurn_Redirected(benchmark::State& state) {
    EditLoop<host::MemoryKeyboard> loop(true);
    std::string script;
    for (int i = 0; i < 1 << 18; ++i) script += keyCycle;
    loop.console.input = script;
    loop.console.inputPosition = 0;
    for (auto _ : state) {
        if (loop.console.inputPosition == script.size()) loop.console.inputPosition = 0;
        if (loop.console.output.size() > (1u << 20)) loop.console.output.clear();
        loop.editor.editTurn();
    }
    if (loop.console.inputPosition % 4 == 0 && !loop.onCanvasOrigin())
        state.SkipWithError("the cursor left its place");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EditTurn_Redirected);

}  // namespace
}  // namespace nubrix
