#pragma once
// The one way the program ends: the error report, the closing of every channel, the key prompt
// after a failure or a break, and the display of start-up put back.
#include <functional>
#include <string>

#include "core/run_time_error.h"
#include "host/keyboard.h"
#include "host/streams.h"

namespace nubrix {

class ChannelTable;
class Screen;

// The exit codes: 0 for the normal end, the error number after a run-time error, and this for the
// break ending.
inline constexpr int breakExitCode = 130;

class EndSequence {
public:
    EndSequence(Screen& screen, ChannelTable& channels, host::Keyboard& keyboard, host::Streams& streams,
                FailureSite& site, int pauseMilliseconds = 500);

    // Each ending runs the sequence and gives the process's exit code. beforeRestore runs just
    // before the display of start-up is put back (the snapshot of the screen).
    int normalEnd(const std::function<void()>& beforeRestore);
    int afterError(int number, const std::function<void()>& beforeRestore);
    int afterBreak(const std::function<void()>& beforeRestore);

    // "<message> in module NUBRIX   at address SSSS:OOOO" between two line breaks.
    std::string errorReport(int number) const;

private:
    int run(int endCode, const std::function<void()>& beforeRestore);
    void returnPrompt();
    // Prints a report or "*Break*"; what only the graphics page shows is kept for standard error.
    void report(const std::string& text);

    Screen& screen_;
    ChannelTable& channels_;
    host::Keyboard& keyboard_;
    host::Streams& streams_;
    std::string onPageOnly_;  // the reports that go with the window, line by line
    FailureSite& site_;
    int pauseMilliseconds_;
};

}  // namespace nubrix
