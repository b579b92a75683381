#include "posix/history_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace nubrix::posix {
namespace {

// parseRecord compares this exactly, so a changed heading makes the records already on disk
// unreadable.
constexpr std::string_view recordHeading = "NUBRIX HISTORY ENTRY";
// The order matters to prune, which deletes in it: the record has to stay first.
constexpr std::string_view extensions[] = {".REC", ".BIN", ".INC"};
constexpr std::size_t largestFile = 16 * 1024 * 1024;

// The error is a parameter because clean-up calls such as close may change errno before the
// message is built.
std::runtime_error failure(const std::string& path, int error) {
    return std::runtime_error(path + ": " + std::strerror(error));
}

// The number of a name of the store's own form, "12.BIN": decimal digits without a leading
// zero, then one of its extensions.
std::optional<std::uint32_t> numberOf(std::string_view name, std::string_view extension) {
    // A bare ".BIN" is refused here too, so digits has at least one character below.
    if (name.size() <= extension.size() || !name.ends_with(extension)) return std::nullopt;
    const std::string_view digits = name.substr(0, name.size() - extension.size());
    // Nine digits fit in 32 bits. Refusing a leading zero gives each number one spelling, and it
    // rules out 0, which highestNumber uses for an empty folder.
    if (digits.size() > 9 || digits[0] == '0') return std::nullopt;
    std::uint32_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return number;
}

std::string fileName(std::uint32_t number, std::string_view extension) {
    return std::to_string(number) + std::string(extension);
}

std::vector<std::string> namesIn(int folder) {
    std::vector<std::string> names;
    // Opens the folder anew, because closedir closes the descriptor it was given and the store's
    // own must stay open. The new one also has its own reading position, so each listing starts at
    // the beginning.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return names;
    DIR* listing = ::fdopendir(listed);
    if (listing == nullptr) {
        ::close(listed);
        return names;
    }
    while (const dirent* entry = ::readdir(listing)) names.emplace_back(entry->d_name);
    ::closedir(listing);
    return names;
}

// Writes all of `bytes`; false with errno set when it cannot (a short write counts as a full
// disk).
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        // Interrupted before anything was written, so the same bytes are tried again.
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            if (count == 0) errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// A regular file of the store, read through no link; nothing for anything else.
std::optional<std::string> readFile(int folder, const std::string& name) {
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::size_t>(status.st_size) > largestFile) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    char block[8192];
    while (true) {
        const ssize_t count = ::read(fd, block, sizeof block);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (count == 0) break;
        bytes.append(block, static_cast<std::size_t>(count));
        if (bytes.size() > largestFile) break;
    }
    ::close(fd);
    return bytes;
}

// A record's values sit on lines of their own: a line break or a backslash in them is escaped.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Going left to right consumes each pair once, so an escaped backslash before an n stays
        // two characters. A lone backslash at the end is kept as it is.
        if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
            out += text[i] == 'n' ? '\n' : text[i];
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string recordText(const HistoryRecord& record) {
    return std::string(recordHeading) + "\nwhen " + std::to_string(record.when) + "\nwhy " +
           escaped(record.why) + "\nfolder " + escaped(record.folder) + "\n";
}

// A record as recordText writes it, every line there; nothing for anything else (a record still
// being written, or a file the store did not make).
std::optional<HistoryRecord> parseRecord(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;  // cut short
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    // A record just claimed is empty and has no lines, and one cut off at a line break has fewer
    // than four; both are refused here.
    if (lines.size() != 4 || lines[0] != recordHeading || !lines[1].starts_with("when ") ||
        !lines[2].starts_with("why ") || !lines[3].starts_with("folder "))
        return std::nullopt;
    HistoryRecord record;
    const std::string_view when = lines[1].substr(5);
    // At most 18 characters, sign included, so the value fits in 64 bits.
    if (when.empty() || when.size() > 18) return std::nullopt;
    bool negative = false;
    for (std::size_t i = 0; i < when.size(); ++i) {
        if (i == 0 && when[i] == '-') {
            negative = true;
            continue;
        }
        if (when[i] < '0' || when[i] > '9') return std::nullopt;
        record.when = record.when * 10 + (when[i] - '0');
    }
    if (negative) record.when = -record.when;
    record.why = unescaped(lines[2].substr(4));
    record.folder = unescaped(lines[3].substr(7));
    return record;
}

// Makes each missing folder of an absolute path, private to the user.
void makeFolders(const std::string& path) {
    // The search starts after the root slash: "/a/b" makes "/a", then finds no further slash,
    // makes "/a/b" and stops. Folders already there keep their permissions.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) throw failure(part, errno);
        if (slash == std::string::npos) break;
    }
}

// Removes a regular file of the store; a link, a folder or anything else in its place stays.
void removeFile(int folder, const std::string& name) {
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
        ::unlinkat(folder, name.c_str(), 0);
}

}  // namespace

HistoryStore::HistoryStore(const std::string& folder, Opening opening) : folder_(folder) {
    // A relative path would name a different folder whenever the working directory changed.
    if (folder.empty() || folder[0] != '/')
        throw std::runtime_error(folder + ": not an absolute path, so not a place for the history");
    if (opening == Opening::makeMissing) makeFolders(folder);
    descriptor_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A missing folder is no error when only an existing one was asked for: the descriptor stays
    // negative, the reading methods give nothing and add throws.
    if (descriptor_ < 0 && !(errno == ENOENT && opening == Opening::existing)) throw failure(folder, errno);
}

HistoryStore::~HistoryStore() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

std::uint32_t HistoryStore::add(const HistoryPair& pair, const HistoryRecord& record, Pruning pruning) {
    if (descriptor_ < 0) throw failure(folder_, ENOENT);
    constexpr std::uint32_t largestNumber = 999'999'999;
    // Only complete entries count: an empty or foreign name of the store's form, or a folder in
    // its place, is stepped over by the exclusive create below and never raises the numbers.
    const std::vector<HistoryEntry> before = entries();
    std::uint32_t number = before.empty() ? 0 : before.back().number;
    bool wrapped = false;
    while (true) {
        if (number >= largestNumber) {
            if (wrapped) throw std::runtime_error(folder_ + ": no free entry number");
            wrapped = true;
            number = 0;
        }
        ++number;
        // The record claims the number: whoever creates it first has it.
        const std::string recordName = fileName(number, ".REC");
        const int recordFd = ::openat(descriptor_, recordName.c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (recordFd < 0) {
            if (errno == EEXIST) continue;
            throw failure(folder_ + "/" + recordName, errno);
        }
        std::vector<std::string> made{recordName};
        const auto giveUp = [&](const std::string& name, int error) {
            ::close(recordFd);
            for (const std::string& file : made) ::unlinkat(descriptor_, file.c_str(), 0);
            return failure(folder_ + "/" + name, error);
        };
        bool taken = false;  // a name of the pair is there already: not this program's to touch
        const std::pair<std::string_view, const std::string*> files[] = {{".BIN", &pair.bitmap},
                                                                         {".INC", &pair.listing}};
        for (const auto& [extension, bytes] : files) {
            const std::string name = fileName(number, extension);
            const int fd = ::openat(descriptor_, name.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                if (errno != EEXIST) throw giveUp(name, errno);
                taken = true;
                break;
            }
            made.push_back(name);
            const bool written = writeAll(fd, *bytes);
            const int error = errno;
            if (::close(fd) != 0 && written) throw giveUp(name, errno);
            if (!written) throw giveUp(name, error);
        }
        if (taken) {
            ::close(recordFd);
            for (const std::string& file : made) ::unlinkat(descriptor_, file.c_str(), 0);
            continue;
        }
        // The record last: until it is complete, the entry is not one.
        if (!writeAll(recordFd, recordText(record))) throw giveUp(recordName, errno);
        if (::close(recordFd) != 0) {
            const int error = errno;
            for (const std::string& file : made) ::unlinkat(descriptor_, file.c_str(), 0);
            throw failure(folder_ + "/" + recordName, error);
        }
        if (pruning == Pruning::byRule) prune(record.when, number);
        return number;
    }
}

std::vector<HistoryEntry> HistoryStore::entries() const {
    std::vector<HistoryEntry> found;
    if (descriptor_ < 0) return found;
    for (const std::string& name : namesIn(descriptor_)) {
        const auto number = numberOf(name, ".REC");
        if (!number) continue;
        const auto text = readFile(descriptor_, name);
        if (!text) continue;
        if (const auto record = parseRecord(*text)) found.push_back({*number, *record});
    }
    // Folder listings come in no particular order, and prune relies on the lowest numbers standing
    // first.
    std::sort(found.begin(), found.end(),
              [](const HistoryEntry& a, const HistoryEntry& b) { return a.number < b.number; });
    return found;
}

std::optional<HistoryPair> HistoryStore::pair(std::uint32_t number) const {
    if (descriptor_ < 0) return std::nullopt;
    const auto record = readFile(descriptor_, fileName(number, ".REC"));
    // The pair is read only behind a complete record, so the files of an entry still being added
    // are not handed out.
    if (!record || !parseRecord(*record)) return std::nullopt;
    auto bitmap = readFile(descriptor_, fileName(number, ".BIN"));
    auto listing = readFile(descriptor_, fileName(number, ".INC"));
    // A prune running at the same time may remove either file after the record was read; the entry
    // then counts as gone.
    if (!bitmap || !listing) return std::nullopt;
    return HistoryPair{std::move(*bitmap), std::move(*listing)};
}

void HistoryStore::prune(std::int64_t now, std::uint32_t added) {
    const std::vector<std::string> names = namesIn(descriptor_);
    if (std::count_if(names.begin(), names.end(), [](const std::string& name) {
            return numberOf(name, ".REC").has_value();
        }) <= static_cast<std::ptrdiff_t>(keptHistoryEntries))
        return;  // no record needs reading
    const std::vector<HistoryEntry> all = entries();
    if (all.size() <= keptHistoryEntries) return;
    // A clock set forward past the newest entry before this one would make every entry old at
    // once: the ages are reckoned from that entry then.
    std::optional<std::int64_t> newest;
    for (const HistoryEntry& entry : all) {
        if (entry.number != added) newest = std::max(newest.value_or(entry.record.when), entry.record.when);
    }
    if (newest) now = std::min(now, *newest);
    for (std::size_t k = 0; k + keptHistoryEntries < all.size(); ++k) {
        // An entry from a clock ahead of this one has a negative age and stays.
        if (now - all[k].record.when <= keptHistorySeconds) continue;
        // The record first: the entry is gone for every reader before its pair goes.
        for (const std::string_view extension : extensions)
            removeFile(descriptor_, fileName(all[k].number, extension));
    }
}

}  // namespace nubrix::posix
