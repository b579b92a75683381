#pragma once
// Writing the outputs of the conversions of one run, each conversion all or none: every output is
// written, as its writer makes it, to a file that has no name yet (or a hidden temporary name) in
// its folder, and the outputs are given their names only when all of them are complete. Shared by
// the threads of a run; one thread may write the files and another place them.
#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "images/artwork.h"

namespace nubrix::convert {

// Which file a name is: the device and inode.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// What a file that is not a regular file is, for a message: "a symbolic link", "a folder",
// "a device", "a FIFO" or "a socket"; null for a regular file.
const char* kindOfFile(mode_t mode);

class OutputFiles {
public:
    class Folder;
    class PendingFile;
    // How a finished file without a name gets one; a lesser way is taken once a better one fails.
    enum class LinkWay { emptyPath, procPath, named };

    // One output or a pair written in full and not yet placed: its files have no names, or hidden
    // ones, which place() or the end of it removes.
    class Written {
    public:
        Written();
        Written(Written&&) noexcept;
        Written& operator=(Written&&) noexcept;
        ~Written();

    private:
        friend class OutputFiles;
        std::vector<std::unique_ptr<PendingFile>> files_;
    };

    OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;
    ~OutputFiles();

    // Writes one output or a pair: written(), then place(); a pair waits for its folder's lock
    // before anything is written.
    void write(const std::vector<std::filesystem::path>& paths, const std::function<void(Files&)>& produce,
               bool replace, const std::optional<FileIdentity>& input);

    // The files of `paths`, one output or a pair, written without their names: `produce` writes
    // each in turn, begun with Files::next, straight to the file. Throws ConvertError naming the
    // output; nothing of it is then left behind. With `keepOpen` a file's descriptor stays open
    // once it is placed, to be closed where `Written` ends: by the thread that wrote it, where
    // another places it. What closing it could report is asked here already.
    Written written(const std::vector<std::filesystem::path>& paths,
                    const std::function<void(Files&)>& produce, bool keepOpen = false);
    // Gives written files their names. An output goes only to a free name or, with `replace`, over
    // a regular file that is not `input`; never over a link, a folder or a device. When a pair
    // replaces old files, the old ones are kept under hidden names until both new ones are in
    // place, and put back when one of them cannot be. Two pairs in one folder are placed one after
    // the other, by this run or any other (an advisory lock on the folder). New files get 0666 less
    // the umask. Throws ConvertError naming the output; none of the outputs is then left behind,
    // and `files` is empty. With `kept`, the folder's lock is kept for the next pair.
    class KeptLock;
    void place(Written& files, bool replace, const std::optional<FileIdentity>& input,
               KeptLock* kept = nullptr);

    // The lock of the folder of the last pair placed, kept for the next pair (by one thread that
    // places many in a row). Another folder's lock is taken only once this one is given up, so
    // that two runs never wait for each other; given up at the latest when it ends.
    class KeptLock {
    public:
        KeptLock() = default;
        KeptLock(const KeptLock&) = delete;
        KeptLock& operator=(const KeptLock&) = delete;
        ~KeptLock();
        void giveUp();

    private:
        friend class OutputFiles;
        Folder* folder_ = nullptr;
    };

    // For a stop signal: waits for the outputs being written and placed, removes every temporary
    // file, also of those written and not yet placed, and writes and places nothing after it.
    void stop();

    // The hidden names of files written and not yet placed, where a file system gives no files
    // without names; stop() removes them.
    class Temporaries {
    public:
        void add(int folder, const std::string& name);
        void remove(int folder, const std::string& name);
        void removeFiles();

    private:
        std::mutex mutex_;
        std::set<std::pair<int, std::string>> names_;
    };

private:
    Folder& folder(const std::filesystem::path& output);

    Temporaries temporaries_;
    std::mutex foldersMutex_;
    std::map<std::string, std::unique_ptr<Folder>> folders_;
    std::atomic<LinkWay> linkWay_{LinkWay::emptyPath};
    // Every written() and place() holds it shared; stop() takes it for good. Hidden names exist
    // only within one of them, or in temporaries_, so none is left once stop() holds it.
    std::shared_mutex placing_;
    // Set as stop() begins: a write not yet begun waits on stopped_, which stop() holds for good,
    // so that the writes still to come cannot keep it from placing_ (whose readers go first).
    std::atomic<bool> stopping_{false};
    std::mutex stopped_;
};

}  // namespace nubrix::convert
