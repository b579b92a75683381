#pragma once
// Runs the built program as a user's script would: key bytes on standard input, standard output
// captured, in a folder of its own.
#include <filesystem>
#include <map>
#include <string>

namespace nubrix::testing {

struct ProcessResult {
    int exitCode = -1;  // the exit status, or 128 + the signal that ended it
    std::string output;
};

struct RunOptions {
    // Added to the test's own environment, which has SDL_VIDEODRIVER=dummy; an empty value
    // removes a variable.
    std::map<std::string, std::string> environment;
    // Standard output on a pseudo-terminal, so that printing draws on the screen; the output is
    // then what the terminal received.
    bool outputOnTerminal = false;
};

// Runs the built program in `folder` with `input` as its standard input.
ProcessResult runNubrix(const std::filesystem::path& folder, const std::string& input,
                        const RunOptions& options = {});

}  // namespace nubrix::testing
