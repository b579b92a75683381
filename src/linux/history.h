#pragma once
// The history of pictures on Linux: where it is, what a run keeps in it and tells about at its
// end, the older rescue folder taken over, and the commands that list, show and restore entries.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "editor/program.h"
#include "linux/linux_host.h"
#include "posix/history_store.h"

namespace nubrix::linux_host {

// $XDG_STATE_HOME/nubrix/history when XDG_STATE_HOME is an absolute path; else
// $HOME/.local/state/nubrix/history with an absolute HOME; else the same under the home folder
// of the user's password entry. Throws std::runtime_error when none of them is absolute: the
// history never goes into the start folder.
std::string historyFolder();
// The folder where older versions kept a rescue pair for each unsaved picture at the end.
std::string rescueFolder();

// Moves the pairs of the rescue folder (YYYYMMDD-HHMMSS[-N].BIN and .INC) into the store, oldest
// first, as entries whose reason is "rescue"; each pair leaves the folder once it is an entry,
// and the folder goes when nothing else is in it. Anything else there stays.
void takeOverRescues(const std::string& rescues, posix::HistoryStore& store);

// What one run of the editor keeps. Each picture goes into the history at once; the lines that
// tell the user (each entry with the command that brings it back, or why it could not be kept)
// wait for the end of the run, when the display is the terminal's again.
class RunHistory {
public:
    // again: how the user's shell runs the program in the start folder (commandAgain).
    RunHistory(std::string startFolder, std::string again);

    // For ProgramSettings::keep. An ending's "quit" becomes "signal" after a stop signal. When
    // the history refuses, the picture goes to the same place under $XDG_RUNTIME_DIR, then under
    // a folder of the user's own in the temporary folder ($TMPDIR or /tmp, nubrix-UID); when every
    // place refuses, its listing is written on standard error with the way back to the pair (at
    // once for N and S, with the other lines for an ending). False only when even that fails.
    bool keep(const LostPicture& lost);
    // For ProgramSettings::watchUnsaved, and the ending that the host itself carries out.
    void watchUnsaved(std::function<std::optional<Bitmap>()> unsaved) { unsaved_ = std::move(unsaved); }
    void keepUnsaved(const std::string& why);
    // The lines for standard error, in the order the pictures came.
    const std::string& report() const { return report_; }
    // The entry an ending's unsaved picture became, if it did.
    std::optional<std::uint32_t> endingEntry() const { return endingEntry_; }

private:
    std::string startFolder_;
    std::string again_;
    std::string report_;
    std::optional<std::uint32_t> endingEntry_;
    std::function<std::optional<Bitmap>()> unsaved_;  // the program's, while it runs
};

// The folder the program was started in, for the records; "" when it cannot be told.
std::string startFolder();
// A desktop launch starts in the user's home folder. Throws std::runtime_error.
void enterHomeFolder();
// Hands the settings what keeps lost pictures in `history`, and the host what ends the run when
// the window is lost: the terminal put back, the canvas kept, the lines written, and the exit
// with windowLostExitCode.
void keepLostPictures(ProgramSettings& settings, RunHistory& history, LinuxHost& host, bool fromDesktop);
// At the end, once the display is the terminal's: the history's lines on standard error; from
// the desktop, after any message, a key to wait for before the terminal window closes. After an
// error ending in a window with the keyboard on a terminal, the key is R to start again with the
// picture, any other to close; gives the entry to resume when R was pressed.
std::optional<std::uint32_t> tellWhatWasKept(const RunHistory& history, bool otherMessages, bool fromDesktop,
                                             bool offerResume);

// nubrix --resume [N]: the bitmap of entry N, or of the newest entry; on a refusal, the reason
// is on standard error and the result is empty.
std::optional<std::string> resumedPicture(std::optional<std::uint32_t> number);
// The number of an entry as typed, 1 or more.
std::optional<std::uint32_t> entryNumber(std::string_view text);

bool isHistoryCommand(std::string_view argument);

// The picture of a bitmap file's bytes (missing bytes unlit) in Unicode braille, each character
// 2 x 4 pixels: 16 lines of 48 characters.
std::string brailleText(const std::string& bitmap);

// nubrix --history, --show N and --restore N [NAME] (the arguments after the program's name);
// gives the exit code: 0, 1 when the history or the folder refuses, 2 for a usage error.
int historyCommand(int count, char** arguments);

}  // namespace nubrix::linux_host
