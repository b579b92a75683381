#pragma once
// The history: one folder of numbered entries, each a picture pair as a save writes it (N.BIN,
// N.INC) and a record of when, why and where (N.REC). Numbers are handed out by an exclusive
// create of the record, so that two programs adding at once never share one; entries are ordered
// by their numbers alone. The store touches only the entries it made: a name of another form, a
// link or a folder in its place, or a record it cannot read is left as it is.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nubrix::posix {

// Pruning keeps the newest keptHistoryEntries entries, and every entry younger than
// keptHistorySeconds besides. An age is reckoned from the time of the entry being added, or from
// the newest entry before it when that is earlier: a clock run ahead makes no young entry old.
inline constexpr std::size_t keptHistoryEntries = 200;
inline constexpr std::int64_t keptHistorySeconds = 30LL * 24 * 60 * 60;

struct HistoryRecord {
    std::int64_t when = 0;  // seconds since 1970
    std::string why;        // "quit", "new", "replaced FACE" ...
    std::string folder;     // the folder the program was started in
};

struct HistoryEntry {
    std::uint32_t number = 0;
    HistoryRecord record;
};

// The files of an entry, byte for byte.
struct HistoryPair {
    std::string bitmap;
    std::string listing;
};

class HistoryStore {
public:
    enum class Opening : std::uint8_t { existing, makeMissing };
    enum class Pruning : std::uint8_t { byRule, none };

    // The store in `folder`, an absolute path; makeMissing makes it and the folders above it
    // (private to the user) where they are missing. With `existing`, a missing folder is an empty
    // store. Throws std::runtime_error with one line that names the path and the cause.
    explicit HistoryStore(const std::string& folder, Opening opening = Opening::existing);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    const std::string& folder() const { return folder_; }

    // Adds an entry and gives its number, one above the highest complete entry (a name the store
    // did not make never counts; past the last number, the lowest free one); then prunes, unless
    // told not to. A failure throws (one line) and leaves no file of the entry behind. Needs a
    // store opened with makeMissing.
    std::uint32_t add(const HistoryPair& pair, const HistoryRecord& record,
                      Pruning pruning = Pruning::byRule);
    // The complete entries, oldest (lowest number) first.
    std::vector<HistoryEntry> entries() const;
    // The files of a complete entry; nothing when there is no such entry.
    std::optional<HistoryPair> pair(std::uint32_t number) const;

private:
    void prune(std::int64_t now, std::uint32_t added);

    std::string folder_;
    int descriptor_ = -1;  // -1: the folder does not exist
};

}  // namespace nubrix::posix
