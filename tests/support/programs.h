#pragma once
// The programs the converter's tests run as separate processes: nubrix-convert and the editor as
// built, and the real readers of the output formats (gcc, Python with Pillow).
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nubrix::convert::testing {

struct ProgramResult {
    int exitCode = -1;  // the exit status, or 128 + the signal that ended it
    std::string output;
    std::string errors;
};

// Runs `command` (the program found on PATH unless it holds a "/") in `folder`, with `input` on its
// standard input and `environment` added to the test's own; a program still running after a minute
// is ended by SIGALRM (exit code 142). A `fileSizeLimit` above 0 caps the size
// of every file it writes (RLIMIT_FSIZE): a write past it fails with EFBIG.
ProgramResult runProgram(const std::vector<std::string>& command, const std::filesystem::path& folder,
                         const std::string& input = {},
                         const std::map<std::string, std::string>& environment = {}, long fileSizeLimit = 0);

ProgramResult runConvert(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                         long fileSizeLimit = 0);

// The first of `candidates` that can be run, if any.
std::optional<std::string> findProgram(const std::vector<std::string>& candidates);

// A Python 3 that has Pillow: Debian's python3-pil installs it for /usr/bin/python3, which a
// python3 earlier on PATH may lack.
std::optional<std::string> pythonWithPillow();

}  // namespace nubrix::convert::testing
