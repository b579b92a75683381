#pragma once
// An in-memory host for tests, benchmarks and fuzzing: a display that records what it was shown,
// a scripted keyboard and scripted standard streams.
#include <deque>
#include <string>

#include "host/streams.h"
#include "host/display.h"
#include "host/keyboard.h"

namespace nubrix::host {

class MemoryDisplay : public Display {
public:
    bool openWindow() override;
    void closeWindow() override { windowOpen = false; }
    void showPage(const PagePixels& page) override;
    void showText(const TextScreen& text) override;
    void restoreStartup() override;

    bool windowAvailable = true;  // false: the host has no display for the graphics mode
    bool windowOpen = false;
    int pagesShown = 0;
    int textsShown = 0;
    int restores = 0;
    PagePixels shownPage{};
    TextScreen shownText{};
};

class MemoryKeyboard : public Keyboard {
public:
    std::optional<pc::BiosKey> takeBiosKey() override;
    void waitForInput(int milliseconds) override;
    bool endRequested() override { return stopRequested || (keys.empty() && stopWhenEmpty); }
    void pauseDiscardingKeys(int milliseconds) override;

    void type(std::string_view characters);                       // ordinary characters, one press each
    void press(std::uint8_t scan) { keys.push_back({0, scan}); }  // an extended key

    std::deque<pc::BiosKey> keys;
    std::deque<pc::BiosKey> keysAfterPause;  // arrive once the return prompt's pause is over
    bool stopWhenEmpty = true;               // the window is closed once every key is taken
    bool stopRequested = false;
    int waits = 0;
    int pauses = 0;
};

class MemoryStreams : public Streams {
public:
    bool inputIsTerminal() override { return inputTerminal; }
    bool outputIsTerminal() override { return outputTerminal; }
    std::optional<std::uint8_t> readInputByte() override;
    bool inputReady() override { return inputPosition < input.size(); }
    void writeOutput(std::string_view bytes) override { output += bytes; }
    void flushOutput() override { ++flushes; }
    void bell() override { ++bells; }
    void writeError(std::string_view bytes) override { errorOutput += bytes; }

    bool inputTerminal = true;
    bool outputTerminal = true;
    std::string input;  // the bytes of a redirected standard input
    std::size_t inputPosition = 0;
    std::string output;
    std::string errorOutput;
    int bells = 0;
    int flushes = 0;
};

}  // namespace nubrix::host
