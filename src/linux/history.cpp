/*
 * Keeps pictures that would otherwise be lost and brings them back through the commands for the
 * history. During a run, RunHistory::keep stores a picture in the first place that takes it and
 * gathers the lines for the user in report_, which tellWhatWasKept prints at the end; a lost
 * window prints them itself. keepLostPictures connects this to the editor's settings and the
 * display. The commands and resumedPicture first take over the pairs of the older rescue folder,
 * then read the store in historyFolder. Failures travel as exceptions up to keep, which tries its
 * next place, or to historyCommand, which turns them into a message and an exit code.
 */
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
#include <utility>
#include <vector>

#include "core/run_time_error.h"
#include "core/text.h"
#include "files/channel_table.h"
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

// Long enough to read where the picture went; a key or a click ends it sooner.
constexpr int keptNoteMilliseconds = 2500;

bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

// A relative XDG_STATE_HOME is passed over as if unset. HOME comes next, and the user database's
// home folder stands in when HOME is unset or relative; with HOME=/home/x the result is
// /home/x/.local/state.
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

// Text from a name or a record as a terminal shows it harmlessly: each control character, and
// each byte that is no part of a UTF-8 character, as \xHH; line ends stay where asked.
std::string shownText(std::string_view text, bool keepLines = false) {
    std::string out;
    while (!text.empty()) {
        const auto character = pc::decodeUtf8(text);
        // A byte that cannot be decoded counts as one of length 1, so the loop moves forward on
        // any input.
        const std::size_t length = character ? character->length : 1;
        // The range 0x7F to 0x9F covers DEL and the C1 controls, which some terminals obey like
        // escape sequences. U+009B, stored as C2 9B, comes out as \xC2\x9B.
        const bool control = !character || !character->character || *character->character < 0x20 ||
                             (*character->character >= 0x7F && *character->character < 0xA0);
        // A carriage return stays only right before a line feed; alone it could make later text
        // overwrite the line.
        const bool lineEnd =
            keepLines && (text[0] == '\n' || (text[0] == '\r' && text.size() > 1 && text[1] == '\n'));
        if (control && !lineEnd) {
            for (std::size_t k = 0; k < length; ++k) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[k]));
                out += hex;
            }
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return out;
}

std::string localTime(std::int64_t when) {
    const std::time_t time = static_cast<std::time_t>(when);
    std::tm local{};
    // A time that has no calendar form is shown as its plain number of seconds.
    if (localtime_r(&time, &local) == nullptr) return std::to_string(when);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::optional<std::string> readRegularFile(int folder, const std::string& name) {
    // O_NOFOLLOW refuses a symbolic link as the last part of the name, and O_NONBLOCK keeps the
    // open from hanging on a FIFO. The type is checked afterwards on the open descriptor, so it is
    // that of the very file being read.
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
        // A read error discards what was read so far, so a caller does not take a cut-off file for
        // a whole one. An empty file is a valid result and differs from nothing.
        if (count < 0) bytes.reset();
    }
    ::close(fd);
    return bytes;
}

// The value of decimal digits, all of them checked.
std::optional<int> decimal(std::string_view digits) {
    // Six digits at most keep the value within 999999, far from overflowing int.
    if (digits.empty() || digits.size() > 6) return std::nullopt;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The time in a rescue pair's name, YYYYMMDD-HHMMSS, and its number within the second (1 for
// none, then 2, 3 ...). Any other name is none of a rescue.
std::optional<std::pair<std::string, int>> rescueName(const std::string& name) {
    // Nineteen is the 15 characters of the time plus ".BIN"; it makes the fixed positions read
    // below exist.
    if (!name.ends_with(".BIN") || name.size() < 19) return std::nullopt;
    const std::string_view stem = std::string_view(name).substr(0, name.size() - 4);
    const auto field = [&](std::size_t from, std::size_t count) { return decimal(stem.substr(from, count)); };
    const auto year = field(0, 4), month = field(4, 2), day = field(6, 2);
    const auto hour = field(9, 2), minute = field(11, 2), second = field(13, 2);
    if (!year || !month || !day || stem[8] != '-' || !hour || !minute || !second) return std::nullopt;
    // Second 60 allows for a leap second. The day is not compared with the length of its month.
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60)
        return std::nullopt;
    int within = 1;
    if (stem.size() > 15) {
        const auto number = stem[15] == '-' ? decimal(stem.substr(16)) : std::nullopt;
        // The test of number comes first because a stem that ends in the hyphen has no character
        // 16. Refusing 1 and leading zeros leaves one spelling for each number:
        // YYYYMMDD-HHMMSS-2.BIN yields the time and 2, while -1 and -02 are no rescue names.
        if (!number || *number < 2 || stem[16] == '0') return std::nullopt;
        within = *number;
    }
    return std::pair{std::string(stem.substr(0, 15)), within};
}

// The older rescues become entries before the history is used.
void takeOverRescuesOnce() {
    const std::string rescues = rescueFolder();
    // Without a rescue folder there is nothing to take over, and no store is opened here.
    if (::access(rescues.c_str(), F_OK) != 0) return;
    posix::HistoryStore store(historyFolder(), posix::HistoryStore::Opening::makeMissing);
    takeOverRescues(rescues, store);
}

// Where a picture is kept, in turn: the history, then a second place of the user's own.
enum class KeepingPlace : std::uint8_t { state, runtime, temporary };

// A folder that only the user can enter: theirs, no link, closed to everyone else.
void checkPrivate(const std::string& folder) {
    struct stat status {};
    // lstat looks at a link itself, not at its target, so a link fails the folder test below.
    if (::lstat(folder.c_str(), &status) != 0) throw std::runtime_error(folder + ": " + std::strerror(errno));
    // The mask 077 covers the rights of group and others: 0700 passes, 0750 does not.
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::getuid() || (status.st_mode & 077) != 0)
        throw std::runtime_error(folder + ": not a folder private to this user");
}

// The folder that takes the place of XDG_STATE_HOME for each place.
std::string keepingFolder(KeepingPlace place) {
    if (place == KeepingPlace::state) return stateFolder();
    if (place == KeepingPlace::runtime) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!isAbsolute(runtime)) throw std::runtime_error("XDG_RUNTIME_DIR is no absolute path");
        checkPrivate(runtime);
        return runtime;
    }
    const char* temporary = std::getenv("TMPDIR");
    // For user 1000 without TMPDIR this is /tmp/nubrix-1000.
    std::string folder =
        std::string(isAbsolute(temporary) ? temporary : "/tmp") + "/nubrix-" + std::to_string(::getuid());
    // A folder left by an earlier run is used again. As anybody may have made that name in a
    // shared place, checkPrivate has to follow in both cases.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error(folder + ": " + std::strerror(errno));
    checkPrivate(folder);
    return folder;
}

// A word the shell takes as it is.
std::string shellWord(const std::string& text) {
    // An empty text falls through to the quotes, since without them the shell would see no word at
    // all.
    if (!text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                "0123456789/._-+") == std::string::npos)
        return text;
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote
    // and opens them again: it's becomes 'it'\''s'.
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take fewer bytes than offered, so the rest is offered again. A result of 0
        // counts as failure, or the loop might not end.
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// The picture as lines a user can copy into a file, with the way back to the pair: the listing
// of its bitmap, or for files that hold no picture of the editor's, the old listing as text.
std::string listingToType(const LostPicture& lost) {
    std::string listing;
    // Only a bitmap of exactly this size fills the array; with any other size the stored listing
    // is all there is to show.
    if (lost.bitmap.size() == bitmapSize) {
        Bitmap bitmap{};
        std::copy(lost.bitmap.begin(), lost.bitmap.end(), bitmap.begin());
        listing = listingText(bitmap);
    } else {
        listing = shownText(lost.listing, true);
        // The end mark must begin a line of its own.
        if (!listing.ends_with('\n')) listing += '\n';
    }
    return "nubrix: save the lines between the two marks as LOST.INC; then\n"
           "nubrix:   nubrix-convert --to bin -o NAME LOST.INC\n"
           "nubrix: makes NAME.BIN and NAME.INC of it\n"
           "---- LOST.INC ----\n" +
           listing + "---- end of LOST.INC ----\n";
}

// The reason is a word, or a word and a name: "replaced FACE" gives "the old FACE.BIN and
// FACE.INC". The offsets 9 and 8 are the lengths of "replaced " and "deleted " with their space,
// and keep tests the first of these again to choose between "is" and "are".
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

}  // namespace

std::optional<std::uint32_t> entryNumber(std::string_view text) {
    // Nine digits reach at most 999999999, which fits into 32 bits. Leading zeros are accepted, so
    // 007 is entry 7, but zero itself is refused.
    if (text.empty() || text.size() > 9) return std::nullopt;
    std::uint32_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (number == 0) return std::nullopt;
    return number;
}

namespace {

constexpr const char* historyUsage = "Usage: nubrix --history | --show N | --restore N [NAME]\n";

// Exit code 2 stands for a wrong command line; refusal gives 1 for a request that was understood
// but could not be carried out.
int usageError(const std::string& problem) {
    std::fprintf(stderr, "nubrix: %s\n%s", shownText(problem).c_str(), historyUsage);
    return 2;
}

int refusal(const std::string& problem) {
    std::fprintf(stderr, "nubrix: %s\n", shownText(problem).c_str());
    return 1;
}

int listHistory() {
    takeOverRescuesOnce();
    const posix::HistoryStore store(historyFolder());
    const auto entries = store.entries();
    // The note goes to stderr, so standard output stays empty for a program that reads the list;
    // an empty history still counts as success.
    if (entries.empty())
        std::fprintf(stderr, "nubrix: the history in %s is empty\n", shownText(store.folder()).c_str());
    for (const posix::HistoryEntry& entry : entries) {
        std::printf("%u  %s  %s  %s\n", entry.number, localTime(entry.record.when).c_str(),
                    shownText(entry.record.why).c_str(), shownText(entry.record.folder).c_str());
    }
    return 0;
}

// The message for a missing entry is printed here, so callers just return when they get nothing.
std::optional<posix::HistoryPair> entryPair(const posix::HistoryStore& store, std::uint32_t number) {
    auto pair = store.pair(number);
    if (!pair)
        std::fprintf(stderr, "nubrix: the history in %s has no entry %u\n", shownText(store.folder()).c_str(),
                     number);
    return pair;
}

int showEntry(std::uint32_t number) {
    // Rescues are taken over before the store is read, so that they can already be found among its
    // entries.
    takeOverRescuesOnce();
    const posix::HistoryStore store(historyFolder());
    const auto pair = entryPair(store, number);
    if (!pair) return 1;
    std::fputs(brailleText(pair->bitmap).c_str(), stdout);
    return 0;
}

std::string upperCased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), upperCase);
    return text;
}

// A name of a file in this folder, as the editor takes it at its prompts and loads it back:
// one to eight letters, digits, _ and -, and no device's.
bool isPlainName(const std::string& name) {
    // The allowed characters include no dot, slash or space, so a name can neither leave this
    // folder nor bring its own extension.
    if (name.empty() || name.size() > 8 ||
        name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-") !=
            std::string::npos)
        return false;
    return !namesDevice(upperCased(name) + ".BIN");
}

// A name the editor can load: RESTORE1 to RESTORE9, then RESTOR10 ... within eight letters.
std::string restoreName(int number) {
    const std::string digits = std::to_string(number);
    // The digits push out the end of the word: 1 gives RESTORE1, 10 gives RESTOR10, and 9999999
    // gives R9999999.
    return std::string("RESTORE").substr(0, 8 - std::min<std::size_t>(digits.size(), 7)) + digits;
}

int restoreEntry(std::uint32_t number, std::optional<std::string> typedName) {
    takeOverRescuesOnce();
    const posix::HistoryStore store(historyFolder());
    const auto pair = entryPair(store, number);
    if (!pair) return 1;
    posix::PosixFileSystem files(".");
    // A folder that cannot be looked into would show every name as taken.
    if (DIR* folder = ::opendir(".")) {
        ::closedir(folder);
    } else {
        return refusal(std::string("this folder cannot be read: ") + std::strerror(errno) +
                       "; nothing was written");
    }
    // A file the editor would find under the name, in any case, is there already.
    const auto taken = [&](const std::string& name) {
        for (const char* extension : {".BIN", ".INC"}) {
            const host::OpenResult found = files.open("C:\\" + name + extension, host::FileAccess::read);
            if (!found.failure) files.close(found.handle);
            // Only a plain "not found" for both extensions makes a name free. Any other failure
            // counts as taken, which is why an unreadable folder is refused beforehand.
            if (found.failure != host::FileFailure::fileNotFound) return true;
        }
        return false;
    };
    std::string name;
    if (typedName) {
        if (!isPlainName(*typedName))
            return refusal(
                "'" + *typedName +
                "' is not a name of one to eight letters, digits, _ or - for a file in this folder");
        name = upperCased(*typedName);
        if (taken(name))
            return refusal(name + ".BIN or " + name + ".INC is there already; nothing was written");
    } else {
        constexpr int lastRestoreName = 9'999'999;
        // The empty name lets the first pass run without a look at the files. RESTORE1 is then
        // tested, and while the name is taken the next number follows.
        for (int k = 1; name.empty() || taken(name); ++k) {
            // This is the last number that fits: one more would have eight digits and, with the R,
            // make nine letters.
            if (k > lastRestoreName) return refusal("every RESTORE name is taken in this folder");
            name = restoreName(k);
        }
    }
    // Holds just the files created by this call. If the second one fails, the first is removed
    // with it, so that no half of a pair stays behind, and a file that was there before is not
    // touched.
    std::vector<std::string> made;
    const std::pair<const char*, const std::string*> outputs[] = {{".BIN", &pair->bitmap},
                                                                  {".INC", &pair->listing}};
    for (const auto& [extension, bytes] : outputs) {
        const std::string file = posix::hostFileName(name + extension);
        // O_EXCL makes the open fail if the file has appeared since taken looked, instead of
        // overwriting it.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        bool written = fd >= 0;
        if (written) made.push_back(file);
        for (std::string_view left = *bytes; written && !left.empty();) {
            const ssize_t count = ::write(fd, left.data(), left.size());
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) {
                // A write that returns 0 sets no errno, so a full disk is given as the reason.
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

// The path hangs on XDG_STATE_HOME at the time of the call. keep uses the same ending under its
// other places, so the commands it prints can reach those stores by setting this variable.
std::string historyFolder() { return stateFolder() + "/nubrix/history"; }

std::string rescueFolder() { return stateFolder() + "/nubrix/rescue"; }

void takeOverRescues(const std::string& rescues, posix::HistoryStore& store) {
    // Files are read and removed through this descriptor, so the work stays in the same folder
    // even if its path comes to mean another one meanwhile.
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
        std::string name;  // without the extension
    };
    std::vector<Rescue> found;
    std::size_t others = 0;
    // closedir also closes the descriptor given to fdopendir, so it gets a duplicate. The
    // original, and the lock with it, stays until the end.
    if (DIR* listing = ::fdopendir(::dup(folder))) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (const auto parts = rescueName(name)) {
                found.push_back({parts->first, parts->second, name.substr(0, name.size() - 4)});
            } else if (!(name.ends_with(".INC") && rescueName(name.substr(0, name.size() - 4) + ".BIN"))) {
                // Counts names that belong to no rescue; one of them is enough to keep the folder.
                ++others;
            }
        }
        ::closedir(listing);
    }
    // The times have a fixed width, so their text order is their time order. The number within a
    // second is compared as a number, which puts 10 after 2.
    std::sort(found.begin(), found.end(), [](const Rescue& a, const Rescue& b) {
        return std::tie(a.stamp, a.within) < std::tie(b.stamp, b.within);
    });
    bool everyPairMoved = true;
    // Each entry carries the time it was taken over: the pruning reckons from it, so that every
    // rescue stays at least as long as a new entry does, however many there are.
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    for (const Rescue& rescue : found) {
        auto bitmap = readRegularFile(folder, rescue.name + ".BIN");
        auto listing = readRegularFile(folder, rescue.name + ".INC");
        // A pair with a missing or unreadable half stays where it is, and the others still move.
        if (!bitmap || !listing) {
            everyPairMoved = false;
            continue;
        }
        // The files are removed only after add has returned. A stop in between may leave a pair in
        // both places, but not in neither.
        try {
            store.add({std::move(*bitmap), std::move(*listing)}, {now, "rescue", ""},
                      posix::HistoryStore::Pruning::none);
        } catch (const std::exception&) {
            everyPairMoved = false;
            break;  // tried again by the next program
        }
        ::unlinkat(folder, (rescue.name + ".BIN").c_str(), 0);
        ::unlinkat(folder, (rescue.name + ".INC").c_str(), 0);
    }
    ::close(folder);
    // rmdir removes only an empty folder, so a listing without its bitmap, which is not counted
    // above, keeps it as well.
    if (everyPairMoved && others == 0) ::rmdir(rescues.c_str());
}

// again is the command that the report's hints put before --resume and --restore.
RunHistory::RunHistory(std::string startFolder, std::string again)
    : startFolder_(std::move(startFolder)), again_(std::move(again)) {}

// True means that the picture is in a store, or that its listing has been written or waits in
// report_. False comes only from a failed write of the listing to stderr.
bool RunHistory::keep(const LostPicture& lost) {
    // A quit brought about by a stop signal is recorded as "signal", not as the user's own.
    const std::string why = lost.why == "quit" && stopSignalled() ? "signal" : lost.why;
    const std::string what = shownText(whatWasKept(why));
    const char* verb = why.starts_with("replaced ") ? " are" : " is";
    const posix::HistoryPair pair{lost.bitmap, lost.listing};
    const posix::HistoryRecord record{static_cast<std::int64_t>(std::time(nullptr)), why, startFolder_};
    std::string causes;
    for (const KeepingPlace place : {KeepingPlace::state, KeepingPlace::runtime, KeepingPlace::temporary}) {
        // Anything thrown here, by the folder or by the store, adds to causes and leads to the
        // next place.
        try {
            const std::string state = keepingFolder(place);
            posix::HistoryStore store(state + "/nubrix/history", posix::HistoryStore::Opening::makeMissing);
            // Only the regular history takes over the rescues, and it does so before this picture
            // is added.
            if (place == KeepingPlace::state) takeOverRescues(rescueFolder(), store);
            const std::uint32_t entry = store.add(pair, record);
            const std::string number = std::to_string(entry);
            if (causes.empty()) {
                report_ += "nubrix: " + what + verb + " in the history: " + again_ + " --resume " + number +
                           " to edit it, " + again_ + " --restore " + number + " for its files\n";
                // Set only for a picture that the run ends with and that lies in the regular
                // history: resumedPicture looks there, and the same number in another place would
                // mean a different entry or none.
                if (why != "new" && !why.starts_with("replaced ")) endingEntry_ = entry;
            } else {
                // Gives the user a command that finds the other store, for example one starting
                // with XDG_STATE_HOME=/tmp/nubrix-1000.
                const std::string from = "XDG_STATE_HOME=" + shownText(shellWord(state)) + " ";
                report_ += "nubrix: " + what + " could not go into the history (" + causes +
                           ")\nnubrix: " + what + verb + " in " + shownText(store.folder()) + ": " + from +
                           again_ + " --resume " + number + " to edit it, " + from + again_ + " --restore " +
                           number + " for its files\n";
            }
            return true;
        } catch (const std::exception& failure) {
            causes += (causes.empty() ? "" : "; ") + shownText(failure.what());
        }
    }
    // No place takes it: the user gets the listing itself, from which the converter makes the pair.
    const std::string text =
        "nubrix: " + what + " could not be kept (" + causes + ")\n" + listingToType(lost);
    // An ending's lines wait for the terminal; the window's commands print at once, so that no
    // later ending can take the picture with it.
    if (why == "new" || why.starts_with("replaced ")) return writeAll(STDERR_FILENO, text);
    report_ += text;
    return true;
}

std::string startFolder() {
    std::error_code failed;
    const std::filesystem::path folder = std::filesystem::current_path(failed);
    // When the current folder cannot be told, for instance because it was deleted, the result is
    // empty and not an error.
    return failed ? std::string() : folder.string();
}

// This changes the working directory of the whole process, so a call of startFolder after it gives
// the home folder.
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

// From the desktop the terminal window closes when the program ends: it waits for a key first,
// and gives it in lower case (0 for none).
char waitForKeyBeforeClosing(const char* prompt) {
    // Without a terminal for input nobody can press a key, so there is no wait.
    if (!isatty(STDIN_FILENO)) return 0;
    // With standard output redirected, the prompt would end up in a file; stderr takes it instead.
    std::FILE* shown = isatty(STDOUT_FILENO) ? stdout : stderr;
    std::fputs(prompt, shown);
    std::fflush(shown);
    RawTerminal terminal(STDIN_FILENO);
    char key = 0;
    ssize_t count = 0;
    // A signal that interrupts the read starts it again, unless it asked the program to stop.
    while ((count = ::read(STDIN_FILENO, &key, 1)) < 0 && errno == EINTR && !stopSignalled()) {
    }
    std::fputs("\r\n", shown);
    std::fflush(shown);
    // End of input and errors count as no key.
    if (count != 1) return 0;
    return key >= 'A' && key <= 'Z' ? static_cast<char>(key - 'A' + 'a') : key;
}

}  // namespace

// The callbacks set here hold references to history and host, so both must live for as long as the
// settings or the display may call them.
void keepLostPictures(ProgramSettings& settings, RunHistory& history, LinuxHost& host, bool fromDesktop) {
    settings.keep = [&history, &host](const LostPicture& lost) {
        // Comparing the entry before and after shows whether this very picture became an ending
        // entry. A picture that went to another place leaves the entry unchanged, and no note
        // appears.
        const auto before = history.endingEntry();
        const bool kept = history.keep(lost);
        const auto entry = history.endingEntry();
        // A window closed with unsaved work shows for a moment where the picture went: the
        // terminal behind it may be out of sight. (After a report the terminal offers R; a stop
        // signal ends at once.)
        if (entry && entry != before && lost.why == "quit" && !stopSignalled()) {
            const std::string n = std::to_string(*entry);
            std::string folder = historyFolder();
            if (const char* home = std::getenv("HOME");
                home != nullptr && *home != 0 && folder.starts_with(home))
                folder = "~" + folder.substr(std::strlen(home));
            // Keeps the line within 38 characters: three dots and the last 35, as the end of a
            // path tells more than its start.
            if (folder.size() > 38) folder = "..." + folder.substr(folder.size() - 35);
            host.display().showNote({"The picture is kept in the history,", "entry " + n + " of", folder, "",
                                     "Back to it: nubrix --resume " + n},
                                    "NUBRIX - kept: nubrix --resume " + n, keptNoteMilliseconds);
        }
        return kept;
    };
    // Hands over the function that fetches the unsaved picture, which keepUnsaved calls when the
    // window is lost.
    settings.watchUnsaved = [&history](std::function<std::optional<Bitmap>()> unsaved) {
        history.watchUnsaved(std::move(unsaved));
    };
    host.display().whenWindowLost([&history, fromDesktop] {
        // The terminal goes back to its normal state before anything is printed to it.
        restoreTerminalNow();
        std::fputs("nubrix: the window is gone: its X server went away or closed the connection\n", stderr);
        history.keepUnsaved("window-lost");
        std::fputs(history.report().c_str(), stderr);
        // _exit does not flush the streams, so this must come before it.
        std::fflush(nullptr);
        if (fromDesktop) waitForKeyBeforeClosing("Press a key to close this window.");
        // Ends without exit handlers or static destructors, which could still try to use the lost
        // window.
        _exit(windowLostExitCode);
    });
}

// Prints the report and returns an entry only if the user presses R to go on with it. Where R is
// offered, that question also does the waiting, so a terminal opened from the desktop does not ask
// for a second key.
std::optional<std::uint32_t> tellWhatWasKept(const RunHistory& history, bool otherMessages, bool fromDesktop,
                                             bool offerResume) {
    std::fputs(history.report().c_str(), stderr);
    std::fflush(nullptr);
    const auto entry = history.endingEntry();
    if (offerResume && entry && isatty(STDIN_FILENO)) {
        const std::string offer = "Press R to start again with the picture (--resume " +
                                  std::to_string(*entry) + "), any other key to close.";
        if (waitForKeyBeforeClosing(offer.c_str()) == 'r') return entry;
        return std::nullopt;
    }
    // A terminal opened from the desktop waits only if there is something in it to read.
    if (fromDesktop && (otherMessages || !history.report().empty()))
        waitForKeyBeforeClosing("Press a key to close this window.");
    return std::nullopt;
}

// Without a number the last entry of the store's list is taken. Nothing is returned when there is
// no such entry, and the message has been printed by then.
std::optional<std::string> resumedPicture(std::optional<std::uint32_t> number) {
    takeOverRescuesOnce();
    const posix::HistoryStore store(historyFolder());
    if (!number) {
        const auto entries = store.entries();
        if (entries.empty()) {
            std::fprintf(stderr, "nubrix: the history in %s is empty: nothing to resume\n",
                         store.folder().c_str());
            return std::nullopt;
        }
        number = entries.back().number;
    }
    const auto pair = entryPair(store, *number);
    if (!pair) return std::nullopt;
    return pair->bitmap;
}

// historyCommand treats whatever is neither --history nor --show as --restore, so an argument has
// to pass this test first. --resume is not among them.
bool isHistoryCommand(std::string_view argument) {
    return argument == "--history" || argument == "--show" || argument == "--restore";
}

void RunHistory::keepUnsaved(const std::string& why) {
    // Nothing is kept before watchUnsaved has supplied its function, nor when that function
    // reports no picture.
    if (!unsaved_) return;
    if (const auto picture = unsaved_())
        keep({why, std::string(picture->begin(), picture->end()), listingText(*picture)});
}

std::string brailleText(const std::string& bitmap) {
    Bitmap pixels{};
    // A bitmap that is too short is filled up with zeros and one that is too long is cut, so a
    // damaged entry can still be shown.
    std::copy_n(bitmap.begin(), std::min(bitmap.size(), pixels.size()), pixels.begin());
    // The dots of a braille cell by their place: column 0 holds dots 1, 2, 3 and 7 from the top,
    // column 1 dots 4, 5, 6 and 8.
    constexpr std::uint32_t dots[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    std::string text;
    // One character covers two pixels across and four down.
    for (int row = 0; row < pictureHeight; row += 4) {
        for (int column = 0; column < pictureWidth; column += 2) {
            std::uint32_t cell = 0;
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 2; ++x) {
                    // With only the top left and bottom right pixels set, the cell is 0x01 + 0x80
                    // = 0x81, the character U+2881.
                    if (bitmapPixel(pixels, column + x, row + y)) cell |= dots[y][x];
                }
            }
            // An empty cell becomes the blank braille character U+2800 and not a space, so each
            // cell takes a character of the same kind.
            pc::appendUtf8(text, static_cast<char32_t>(0x2800 + cell));
        }
        text += '\n';
    }
    return text;
}

// arguments[0] is the command itself and is included in count, so count must be at least 1.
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
        // Without a name, restoreEntry looks for a free RESTORE name itself.
        return restoreEntry(*number, count == 3 ? std::optional<std::string>(arguments[2]) : std::nullopt);
    } catch (const std::exception& failure) {
        return refusal(failure.what());
    }
}

}  // namespace nubrix::linux_host
