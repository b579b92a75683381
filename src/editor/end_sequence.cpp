/*
 * Ends a run in a fixed order: the report, the closing of the channels, the key prompt, the
 * caller's last look at the screen, and the restored display. The three endings differ only in
 * what they report and in the code they hand to run. Reports shown only on the graphics page
 * gather in onPageOnly_ and go to standard error once the display is back.
 */
#include "editor/end_sequence.h"

#include <cstdio>

#include "files/channel_table.h"
#include "screen/screen.h"

namespace nubrix {
namespace {

constexpr std::string_view lineBreak = "\r\n";
constexpr std::string_view moduleName = "NUBRIX  ";

}  // namespace

EndSequence::EndSequence(Screen& screen, ChannelTable& channels, host::Keyboard& keyboard,
                         host::Streams& streams, FailureSite& site, int pauseMilliseconds)
    : screen_(screen),
      channels_(channels),
      keyboard_(keyboard),
      streams_(streams),
      site_(site),
      pauseMilliseconds_(pauseMilliseconds) {}

std::string EndSequence::errorReport(int number) const {
    char address[16];
    // Both halves are 16-bit, so each fills exactly four hex digits: an offset of 300 reads 012C.
    std::snprintf(address, sizeof address, "%04X:%04X", site_.segment(), site_.offset());
    std::string report(lineBreak);
    report += messageText(number);
    report += " in ";
    report += "module ";
    report += moduleName;
    report += " at address ";
    report += address;
    report += lineBreak;
    return report;
}

int EndSequence::normalEnd(const std::function<void()>& beforeRestore) { return run(0, beforeRestore); }

int EndSequence::afterError(int number, const std::function<void()>& beforeRestore) {
    // The report must come before run, whose traced channel calls overwrite the failure site.
    report(errorReport(number));
    return run(number, beforeRestore);
}

int EndSequence::afterBreak(const std::function<void()>& beforeRestore) {
    screen_.discardKeys();
    report("*Break*");
    return run(breakExitCode, beforeRestore);
}

void EndSequence::report(const std::string& text) {
    screen_.teletypeOutput(text);
    // A redirected output and the terminal's text screen keep the text; the window does not.
    if (screen_.screenMode() != 1 || screen_.console().outputRedirected) return;
    std::string line = text;
    // The line breaks around an error report are dropped and one newline added, so that several
    // reports follow each other without blank lines.
    if (line.starts_with(lineBreak)) line.erase(0, lineBreak.size());
    if (line.ends_with(lineBreak)) line.erase(line.size() - lineBreak.size());
    onPageOnly_ += line + "\n";
}

int EndSequence::run(int endCode, const std::function<void()>& beforeRestore) {
    const Traced<ChannelTable> channels(channels_, site_);
    // A channel whose closing fails is released before its error is raised, so every new round
    // has fewer channels to close and the rounds come to an end.
    while (true) {
        try {
            if (endCode == 0) {
                channels().closeAll();
            } else {
                channels().closeAllAfterFailure();
            }
            break;
        } catch (const RunTimeError& error) {
            report(errorReport(error.number()));
            // The latest failure decides the exit code: a break (130) followed by error 57 while
            // closing ends with 57. A normal end that fails here also goes on with
            // closeAllAfterFailure.
            endCode = error.number();
        }
    }
    const ConsoleState& console = screen_.console();
    // With input or output redirected the prompt is left out, so a scripted run doesn't wait for a
    // key.
    if (endCode != 0 && !console.inputRedirected && !console.outputRedirected) returnPrompt();
    // The callback needs the screen as the program left it, so it runs before the restore.
    if (beforeRestore) beforeRestore();
    screen_.restoreStartup();
    if (!onPageOnly_.empty()) streams_.writeError(onPageOnly_);
    return endCode;
}

void EndSequence::returnPrompt() {
    screen_.teletypeOutput(lineBreak);
    screen_.teletypeOutput("Hit any key to return to system");
    screen_.present();
    // Keys typed during the pause are thrown away, so that one struck before the prompt was read
    // doesn't dismiss it.
    keyboard_.pauseDiscardingKeys(pauseMilliseconds_);
    // A request to end also stops the wait, so the program can close without a key.
    while (!keyboard_.takeBiosKey() && !keyboard_.endRequested()) {
        screen_.present();
        keyboard_.waitForInput(host::Keyboard::untilInput);
    }
    screen_.teletypeOutput(lineBreak);
}

}  // namespace nubrix
