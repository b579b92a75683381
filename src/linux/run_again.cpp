/*
 * Builds the command that starts this program again from the user's shell. The path of the running
 * executable comes from /proc and is compared with the first executable nubrix on the PATH, which
 * decides between the short name and the quoted path. A cd goes in front when the two folders
 * differ.
 */
#include "linux/run_again.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace nubrix::linux_host {
namespace {

// Device and inode together identify a file, so links and other spellings of a path compare equal.
// A path that stat cannot reach equals nothing, not even itself.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// What the shell runs for "nubrix": the first executable of that name on the PATH.
std::string nubrixOnPath() {
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        std::string folder(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        // An empty entry between two colons means the current folder.
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/nubrix";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

}  // namespace

std::string shellWord(const std::string& word) {
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                            "0123456789_-./+,:=@%") == std::string::npos;
    if (plain) return word;
    std::string quoted = "'";
    // A quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
    // opens them again: it's becomes 'it'\''s'.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string commandAgain(const std::string& shellFolder, const std::string& folder) {
    std::error_code failed;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", failed).string();
    const std::string onPath = nubrixOnPath();
    // Without a readable link there is no path to print, so the bare name is the fallback.
    std::string command = failed || (!onPath.empty() && sameFile(onPath, self)) ? "nubrix" : shellWord(self);
    if (!folder.empty() && !shellFolder.empty() && !sameFile(folder, shellFolder))
        command = "cd " + shellWord(folder) + " && " + command;
    return command;
}

}  // namespace nubrix::linux_host
