#include "linux/history.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/run_time_error.h"
#include "files/file_name.h"
#include "linux/linux_display.h"
#include "linux/linux_host.h"
#include "linux/terminal.h"
#include "pc/code_page_437.h"
#include "picture/picture_format.h"
#include "posix/host_file_names.h"
#include "posix/posix_file_system.h"

namespace nubrix::linux_host {
namespace {

bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string stateFolder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); isAbsolute(state)) return state;
    const char* home = std::getenv("HOME");
    if (!isAbsolute(home)) {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (!isAbsolute(home))
        throw std::runtime_error("neither XDG_STATE_HOME nor the home folder is an absolute path");
    return std::string(home) + "/.local/state";
}

std::string localTime(std::int64_t when) {
    const std::time_t time = static_cast<std::time_t>(when);
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) return std::to_string(when);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::optional<std::string> readRegularFile(int folder, const std::string& name) {
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= 1024 * 1024) {
        bytes.emplace();
        char block[8192];
        ssize_t count = 0;
        while ((count = ::read(fd, block, sizeof block)) > 0)
            bytes->append(block, static_cast<std::size_t>(count));
        if (count < 0) bytes.reset();
    }
    ::close(fd);
    return bytes;
}

// The time in a rescue pair's name, YYYYMMDD-HHMMSS, and its number within the second (1 for
// none, then 2, 3 ...).
std::optional<std::tuple<std::string, int, std::int64_t>> rescueName(const std::string& name) {
    if (!name.ends_with(".BIN") || name.size() < 19) return std::nullopt;
    const std::string stem = name.substr(0, name.size() - 4);
    const auto digits = [&](std::size_t from, std::size_t count) {
        return std::all_of(stem.begin() + static_cast<long>(from),
                           stem.begin() + static_cast<long>(from + count),
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(0, 8) || stem[8] != '-' || !digits(9, 6)) return std::nullopt;
    int within = 1;
    if (stem.size() > 15) {
        if (stem[15] != '-' || stem.size() > 22 || !digits(16, stem.size() - 16)) return std::nullopt;
        within = std::stoi(stem.substr(16));
    }
    std::tm local{};
    local.tm_year = std::stoi(stem.substr(0, 4)) - 1900;
    local.tm_mon = std::stoi(stem.substr(4, 2)) - 1;
    local.tm_mday = std::stoi(stem.substr(6, 2));
    local.tm_hour = std::stoi(stem.substr(9, 2));
    local.tm_min = std::stoi(stem.substr(11, 2));
    local.tm_sec = std::stoi(stem.substr(13, 2));
    local.tm_isdst = -1;
    return std::tuple{stem.substr(0, 15), within, static_cast<std::int64_t>(std::mktime(&local))};
}

// The older rescues become entries before the history is used.
void takeOverRescuesOnce() {
    const std::string rescues = rescueFolder();
    if (::access(rescues.c_str(), F_OK) != 0) return;
    posix::HistoryStore store(historyFolder(), posix::HistoryStore::Opening::makeMissing);
    takeOverRescues(rescues, store);
}

std::string whatWasKept(const std::string& why) {
    if (why == "new") return "the picture that N cleared";
    if (why.starts_with("replaced ")) {
        const std::string name = why.substr(9);
        return "the old " + name + ".BIN and " + name + ".INC";
    }
    if (why.starts_with("deleted ")) return "the deleted frame " + why.substr(8);
    if (why == "window-lost") return "the window was lost; the unsaved picture";
    return "the unsaved picture";
}

std::optional<std::uint32_t> entryNumber(std::string_view text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    std::uint32_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (number == 0) return std::nullopt;
    return number;
}

constexpr const char* historyUsage = "Usage: nubrix --history | --show N | --restore N [NAME]\n";

int usageError(const std::string& problem) {
    std::fprintf(stderr, "nubrix: %s\n%s", problem.c_str(), historyUsage);
    return 2;
}

int refusal(const std::string& problem) {
    std::fprintf(stderr, "nubrix: %s\n", problem.c_str());
    return 1;
}

int listHistory() {
    takeOverRescuesOnce();
    const posix::HistoryStore store(historyFolder());
    const auto entries = store.entries();
    if (entries.empty()) std::fprintf(stderr, "nubrix: the history in %s is empty\n", store.folder().c_str());
    for (const posix::HistoryEntry& entry : entries) {
        std::printf("%u  %s  %s  %s\n", entry.number, localTime(entry.record.when).c_str(),
                    entry.record.why.c_str(), entry.record.folder.c_str());
    }
    return 0;
}

std::optional<posix::HistoryPair> entryPair(const posix::HistoryStore& store, std::uint32_t number) {
    auto pair = store.pair(number);
    if (!pair)
        std::fprintf(stderr, "nubrix: the history in %s has no entry %u\n", store.folder().c_str(), number);
    return pair;
}

int showEntry(std::uint32_t number) {
    takeOverRescuesOnce();
    const posix::HistoryStore store(historyFolder());
    const auto pair = entryPair(store, number);
    if (!pair) return 1;
    std::fputs(brailleText(pair->bitmap).c_str(), stdout);
    return 0;
}

// A name the editor can load: RESTORE1 to RESTORE9, then RESTOR10 ... within eight letters.
std::string restoreName(int number) {
    const std::string digits = std::to_string(number);
    return std::string("RESTORE").substr(0, 8 - std::min<std::size_t>(digits.size(), 7)) + digits;
}

int restoreEntry(std::uint32_t number, std::optional<std::string> typedName) {
    takeOverRescuesOnce();
    const posix::HistoryStore store(historyFolder());
    const auto pair = entryPair(store, number);
    if (!pair) return 1;
    posix::PosixFileSystem files(".");
    // A file the editor would find under the name, in any case, is there already.
    const auto taken = [&](const std::string& name) {
        for (const char* extension : {".BIN", ".INC"}) {
            if (files.open("C:\\" + name + extension, host::FileAccess::read).failure !=
                host::FileFailure::fileNotFound)
                return true;
        }
        return false;
    };
    std::string name;
    if (typedName) {
        try {
            name = resolveFileName(*typedName, files);
        } catch (const RunTimeError&) {
        }
        if (!name.starts_with("C:\\") || name.size() == 3 ||
            name.find_first_of("\\.", 3) != std::string::npos)
            return refusal("'" + *typedName +
                           "' is not a name of up to eight letters for a file in this folder");
        name.erase(0, 3);
        if (taken(name))
            return refusal(name + ".BIN or " + name + ".INC is there already; nothing was written");
    } else {
        for (int k = 1; name.empty() || taken(name); ++k) name = restoreName(k);
    }
    std::vector<std::string> made;
    const std::pair<const char*, const std::string*> outputs[] = {{".BIN", &pair->bitmap},
                                                                  {".INC", &pair->listing}};
    for (const auto& [extension, bytes] : outputs) {
        const std::string file = posix::hostFileName(name + extension);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        bool written = fd >= 0;
        if (written) made.push_back(file);
        for (std::string_view left = *bytes; written && !left.empty();) {
            const ssize_t count = ::write(fd, left.data(), left.size());
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) {
                if (count == 0) errno = ENOSPC;
                written = false;
                break;
            }
            left.remove_prefix(static_cast<std::size_t>(count));
        }
        const int error = errno;
        if (fd >= 0 && ::close(fd) != 0 && written) written = false;
        if (!written) {
            for (const std::string& done : made) ::unlink(done.c_str());
            return refusal(file + ": " + std::strerror(error) + "; nothing was written");
        }
    }
    std::printf("nubrix: entry %u is now %s.BIN and %s.INC\n", number, name.c_str(), name.c_str());
    return 0;
}

}  // namespace

std::string historyFolder() { return stateFolder() + "/nubrix/history"; }

std::string rescueFolder() { return stateFolder() + "/nubrix/rescue"; }

void takeOverRescues(const std::string& rescues, posix::HistoryStore& store) {
    const int folder = ::open(rescues.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    // One program at a time, so that no pair becomes two entries.
    if (::flock(folder, LOCK_EX) != 0) {
        ::close(folder);
        return;
    }
    struct Rescue {
        std::string stamp;
        int within;
        std::int64_t when;
        std::string name;  // without the extension
    };
    std::vector<Rescue> found;
    std::size_t others = 0;
    if (DIR* listing = ::fdopendir(::dup(folder))) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (const auto parts = rescueName(name)) {
                found.push_back({std::get<0>(*parts), std::get<1>(*parts), std::get<2>(*parts),
                                 name.substr(0, name.size() - 4)});
            } else if (!(name.ends_with(".INC") && rescueName(name.substr(0, name.size() - 4) + ".BIN"))) {
                ++others;
            }
        }
        ::closedir(listing);
    }
    std::sort(found.begin(), found.end(), [](const Rescue& a, const Rescue& b) {
        return std::tie(a.stamp, a.within) < std::tie(b.stamp, b.within);
    });
    bool everyPairMoved = true;
    for (const Rescue& rescue : found) {
        auto bitmap = readRegularFile(folder, rescue.name + ".BIN");
        auto listing = readRegularFile(folder, rescue.name + ".INC");
        if (!bitmap || !listing) {
            everyPairMoved = false;
            continue;
        }
        try {
            store.add({std::move(*bitmap), std::move(*listing)}, {rescue.when, "rescue", ""});
        } catch (const std::exception&) {
            everyPairMoved = false;
            break;  // tried again by the next program
        }
        ::unlinkat(folder, (rescue.name + ".BIN").c_str(), 0);
        ::unlinkat(folder, (rescue.name + ".INC").c_str(), 0);
    }
    ::close(folder);
    if (everyPairMoved && others == 0) ::rmdir(rescues.c_str());
}

RunHistory::RunHistory(std::string startFolder) : startFolder_(std::move(startFolder)) {}

void RunHistory::keep(const LostPicture& lost) {
    const std::string why = lost.why == "quit" && stopSignalled() ? "signal" : lost.why;
    try {
        posix::HistoryStore store(historyFolder(), posix::HistoryStore::Opening::makeMissing);
        takeOverRescues(rescueFolder(), store);
        const std::uint32_t number = store.add(
            {lost.bitmap, lost.listing}, {static_cast<std::int64_t>(std::time(nullptr)), why, startFolder_});
        const char* verb = why.starts_with("replaced ") ? " are" : " is";
        report_ += "nubrix: " + whatWasKept(why) + verb + " in the history: nubrix --restore " +
                   std::to_string(number) + "\n";
    } catch (const std::exception& failure) {
        report_ += "nubrix: " + whatWasKept(why) + " could not be kept: " + failure.what() + "\n";
    }
}

std::string startFolder() {
    std::error_code failed;
    const std::filesystem::path folder = std::filesystem::current_path(failed);
    return failed ? std::string() : folder.string();
}

void enterHomeFolder() {
    const char* home = std::getenv("HOME");
    if (!isAbsolute(home)) {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (!isAbsolute(home) || ::chdir(home) != 0)
        throw std::runtime_error("the home folder cannot be entered");
}

namespace {

// From the desktop the terminal window closes when the program ends: it waits for a key first.
void waitForKeyBeforeClosing() {
    if (!isatty(STDIN_FILENO)) return;
    std::FILE* shown = isatty(STDOUT_FILENO) ? stdout : stderr;
    std::fputs("Press a key to close this window.", shown);
    std::fflush(shown);
    RawTerminal terminal(STDIN_FILENO);
    char key = 0;
    while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR && !stopSignalled()) {
    }
    std::fputs("\r\n", shown);
    std::fflush(shown);
}

}  // namespace

void keepLostPictures(ProgramSettings& settings, RunHistory& history, LinuxHost& host, bool fromDesktop) {
    settings.keep = [&history](const LostPicture& lost) { history.keep(lost); };
    settings.watchUnsaved = [&history](std::function<std::optional<Bitmap>()> unsaved) {
        history.watchUnsaved(std::move(unsaved));
    };
    host.display().whenWindowLost([&history, fromDesktop] {
        restoreTerminalNow();
        std::fputs("nubrix: the window is gone: its X server went away or closed the connection\n", stderr);
        history.keepUnsaved("window-lost");
        std::fputs(history.report().c_str(), stderr);
        std::fflush(nullptr);
        if (fromDesktop) waitForKeyBeforeClosing();
        _exit(windowLostExitCode);
    });
}

void tellWhatWasKept(const RunHistory& history, bool otherMessages, bool fromDesktop) {
    std::fputs(history.report().c_str(), stderr);
    std::fflush(nullptr);
    if (fromDesktop && (otherMessages || !history.report().empty())) waitForKeyBeforeClosing();
}

bool isHistoryCommand(std::string_view argument) {
    return argument == "--history" || argument == "--show" || argument == "--restore";
}

void RunHistory::keepUnsaved(const std::string& why) {
    if (!unsaved_) return;
    if (const auto picture = unsaved_())
        keep({why, std::string(picture->begin(), picture->end()), listingText(*picture)});
}

std::string brailleText(const std::string& bitmap) {
    Bitmap pixels{};
    std::copy_n(bitmap.begin(), std::min(bitmap.size(), pixels.size()), pixels.begin());
    // The dots of a braille cell by their place: column 0 holds dots 1, 2, 3 and 7 from the top,
    // column 1 dots 4, 5, 6 and 8.
    constexpr std::uint32_t dots[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    std::string text;
    for (int row = 0; row < pictureHeight; row += 4) {
        for (int column = 0; column < pictureWidth; column += 2) {
            std::uint32_t cell = 0;
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 2; ++x) {
                    if (bitmapPixel(pixels, column + x, row + y)) cell |= dots[y][x];
                }
            }
            pc::appendUtf8(text, static_cast<char32_t>(0x2800 + cell));
        }
        text += '\n';
    }
    return text;
}

int historyCommand(int count, char** arguments) {
    const std::string_view command = arguments[0];
    try {
        if (command == "--history") {
            if (count != 1) return usageError("--history takes no argument");
            return listHistory();
        }
        if (count < 2) return usageError(std::string(command) + " needs the number of an entry");
        const auto number = entryNumber(arguments[1]);
        if (!number) return usageError(std::string("'") + arguments[1] + "' is not the number of an entry");
        if (command == "--show") {
            if (count != 2) return usageError("--show takes one number");
            return showEntry(*number);
        }
        if (count > 3) return usageError("--restore takes a number and at most one name");
        return restoreEntry(*number, count == 3 ? std::optional<std::string>(arguments[2]) : std::nullopt);
    } catch (const std::exception& failure) {
        return refusal(failure.what());
    }
}

}  // namespace nubrix::linux_host
