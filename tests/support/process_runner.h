#pragma once
// Runs the built program as a user's script would: key bytes on standard input, standard output
// captured, in a folder of its own. NubrixProcess keeps the process running for a test that types
// keys, sends signals or watches its terminal while it runs.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nubrix {
class TemporaryFolder;
}

namespace nubrix::testing {

struct ProcessResult {
    int exitCode = -1;  // the exit status, or 128 + the signal that ended it
    std::string output;
    std::string errors;  // what went to standard error
};

struct RunOptions {
    // Added to the test's own environment, which has SDL_VIDEODRIVER=dummy; an empty value
    // removes a variable.
    std::map<std::string, std::string> environment;
    // Standard output on a pseudo-terminal, so that printing draws on the screen; the output is
    // then what the terminal received.
    bool outputOnTerminal = false;
    // Standard input on the same pseudo-terminal: the keys are typed on it once the program has
    // put it in raw mode. Implies outputOnTerminal.
    bool inputOnTerminal = false;
    // The pseudo-terminal starts in raw mode, as a program that died in it leaves it.
    bool terminalRawAtStart = false;
    // The pseudo-terminal is the program's controlling terminal, as in a terminal emulator: its
    // interrupt key can send SIGINT.
    bool controllingTerminal = false;
    // Standard input read from this file (for example /dev/zero) instead of the keys.
    std::string inputFile;
    // Standard output a pipe that the test reads (readUntil), or one whose reading end is closed.
    bool outputToPipe = false;
    bool outputClosed = false;
    // Standard error goes where standard output goes, so that the output shows the order of both.
    bool errorsWithOutput = false;
    // The file-size limit (RLIMIT_FSIZE) in bytes; 0 for none.
    long fileSizeLimit = 0;
    // The program's arguments.
    std::vector<std::string> arguments;
    // In place of the program and its arguments: a command line that /bin/sh runs, as a user
    // types one the program printed.
    std::string shellCommand;
};

// A started program. The process runs in a session of its own: unless asked for, the
// pseudo-terminal is not its controlling terminal, so no signal comes from it.
class NubrixProcess {
public:
    NubrixProcess(const std::filesystem::path& folder, const std::string& input,
                  const RunOptions& options = {});
    ~NubrixProcess();  // a process still running is killed
    NubrixProcess(const NubrixProcess&) = delete;
    NubrixProcess& operator=(const NubrixProcess&) = delete;

    pid_t pid() const { return child_; }
    int terminal() const { return terminal_; }  // the pseudo-terminal's master, or -1
    int outputPipe() const { return outputPipe_; }

    // Waits until the program has put its terminal in raw mode (it is then past its start-up);
    // throws after a few seconds.
    void waitForRawMode() const;
    void type(std::string_view keys) const;
    // Reads the terminal or the output pipe until `text` has come; throws when it ends first.
    void readUntil(std::string_view text);
    void closeTerminal();  // the master: the terminal hangs up
    void signal(int number) const;
    // Reads what is left and waits for the end.
    ProcessResult finish();
    // Types `key` again and again until the program ends (a key at the return prompt, which
    // discards the keys of its pause), then finishes.
    ProcessResult finishTyping(std::string_view key);

private:
    // One read of what has come, waiting for it until the deadline (then it throws); false at the end.
    bool readSome(std::chrono::steady_clock::time_point deadline);
    // Reaps the program once it has ended; false when it has not by the deadline.
    bool waitForExit(std::chrono::steady_clock::time_point deadline, int& status);

    std::unique_ptr<TemporaryFolder> streams_;
    pid_t child_ = -1;
    int terminal_ = -1;
    int outputPipe_ = -1;
    int exitWatch_ = -1;  // a descriptor of the process that becomes readable when it ends
    std::string output_;
    bool finished_ = false;
};

// Runs the built program in `folder` with `input` as its keys.
ProcessResult runNubrix(const std::filesystem::path& folder, const std::string& input,
                        const RunOptions& options = {});

// Esc typed on a terminal: ESC followed at once by a sequence that is no key, so that it is not
// taken for Alt with the next key.
inline constexpr std::string_view terminalEsc = "\x1b\x1b[0~";

}  // namespace nubrix::testing
