#include "convert/output_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "images/convert_error.h"

namespace nubrix::convert {

// A folder that outputs go to, opened once for the run.
class OutputFiles::Folder {
public:
    explicit Folder(int descriptor) : descriptor(descriptor) {}
    ~Folder() { ::close(descriptor); }

    // The lock on the folder is held while any pair of this run is being placed in it; the threads
    // share the descriptor, so the first in takes the lock and the last out gives it up.
    void lockPair() {
        const std::lock_guard guard(mutex_);
        if (holders_++ == 0) {
            // A folder opened without read permission, or a file system without locks: nothing to hold.
            while (::flock(descriptor, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    void unlockPair() {
        const std::lock_guard guard(mutex_);
        if (--holders_ == 0) ::flock(descriptor, LOCK_UN);
    }

    const int descriptor;

private:
    std::mutex mutex_;
    int holders_ = 0;
};

namespace {

[[noreturn]] void fail(const std::filesystem::path& path, int error) {
    throw ConvertError(std::string("cannot write: ") + std::strerror(error), path.string());
}

// The output's name exists already: why it cannot be written there.
[[noreturn]] void failExisting(const std::filesystem::path& path, mode_t mode) {
    if (const char* kind = kindOfFile(mode))
        throw ConvertError(std::string("is ") + kind + ", not a regular file; it is never replaced",
                           path.string());
    throw ConvertError("already exists; --force replaces it", path.string());
}

// A fresh hidden name beside `name`; none of its kind is ever left behind by a finished run.
std::string hiddenName(const std::string& name) {
    thread_local std::minstd_rand random(std::random_device{}());
    constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string hidden = "." + name + ".";
    for (int i = 0; i < 6; ++i) hidden += letters[random() % (sizeof letters - 1)];
    return hidden;
}

}  // namespace

// One output on its way: written as it is made to a file without a name (an O_TMPFILE), or, where
// the file system has none, to a hidden temporary name beside it. Placing it may keep the file it
// replaces under a hidden name, to be put back or removed when the other output is placed.
class OutputFiles::PendingFile final : public BlockSink {
public:
    PendingFile(std::atomic<LinkWay>& linkWay, Temporaries& temporaries, Folder& folder,
                std::filesystem::path path, bool keepOpen)
        : linkWay_(linkWay),
          temporaries_(temporaries),
          folder_(folder),
          path_(std::move(path)),
          name_(path_.filename().string()),
          keepOpen_(keepOpen) {}
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile() {
        if (descriptor_ >= 0) ::close(descriptor_);
        dropTemporary();
        if (!backup_.empty()) ::unlinkat(folder_.descriptor, backup_.c_str(), 0);
    }

    // Read too: where the file cannot be given a name, its bytes are copied to one that has one.
    void open() {
        if (linkWay_.load() != LinkWay::named) {
            descriptor_ = ::openat(folder_.descriptor, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
            if (descriptor_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                fail(path_, errno);
        }
        if (descriptor_ < 0) createNamed();
    }

    // The bytes are all written.
    void finish() {
        flush();
        if (!temporary_.empty() && descriptor_ >= 0 && closeDescriptor() != 0) fail(path_, errno);
        // What the last close could report comes from any close of the file (its file system's
        // flush): from a second descriptor, before the file is placed.
        if (keepOpen_ && descriptor_ >= 0 && !flushed_) {
            const int copy = ::fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
            if (copy < 0 || ::close(copy) != 0) fail(path_, errno);
            flushed_ = true;
        }
    }

    // Under the output's own name, which must be free. 0 or the error.
    int placeNew() {
        if (const int error = nameTemporary(false)) return error;
        if (temporary_.empty()) return 0;
        if (::renameat2(folder_.descriptor, temporary_.c_str(), folder_.descriptor, name_.c_str(),
                        RENAME_NOREPLACE) != 0) {
            if (errno != EINVAL && errno != ENOSYS) return errno;
            // No exclusive rename here: a hard link fails just as well on an existing name.
            if (::linkat(folder_.descriptor, temporary_.c_str(), folder_.descriptor, name_.c_str(), 0) != 0)
                return errno;
            ::unlinkat(folder_.descriptor, temporary_.c_str(), 0);
        }
        placedTemporary();
        return 0;
    }

    // Over the regular file of that name, `expected`; with `keepOld` the old file stays under a
    // hidden name until commit() or rollback(). Whatever took the name's place since it was looked
    // at (a folder, a device, a link) stays where it is: EEXIST. 0 or the error.
    int placeOver(const struct stat& expected, bool keepOld) {
        if (const int error = nameTemporary(true)) return error;
        const auto isExpected = [&](const std::string& name) {
            struct stat status {};
            return ::fstatat(folder_.descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                   S_ISREG(status.st_mode) && status.st_dev == expected.st_dev &&
                   status.st_ino == expected.st_ino;
        };
        // The new file and the name's entry trade places at once; what comes out is checked, and
        // put back when it is not the file that was looked at.
        if (::renameat2(folder_.descriptor, temporary_.c_str(), folder_.descriptor, name_.c_str(),
                        RENAME_EXCHANGE) == 0) {
            if (!isExpected(temporary_)) {
                ::renameat2(folder_.descriptor, temporary_.c_str(), folder_.descriptor, name_.c_str(),
                            RENAME_EXCHANGE);
                return EEXIST;
            }
            if (keepOld) {
                backup_ = temporary_;
            } else {
                ::unlinkat(folder_.descriptor, temporary_.c_str(), 0);
            }
            placedTemporary();
            return 0;
        }
        if (errno != EINVAL && errno != ENOSYS) return errno;
        // No exchange here: a second name of the old file (where a file system has no hard
        // links, the old file moves to it), checked, then the new file over it.
        std::string backup;
        bool moved = false;
        const int error = linkHidden([&](const std::string& hidden) {
            backup = hidden;
            const int linked =
                ::linkat(folder_.descriptor, name_.c_str(), folder_.descriptor, hidden.c_str(), 0);
            if (linked == 0 || (errno != EPERM && errno != EOPNOTSUPP)) return linked;
            moved = true;
            return ::renameat2(folder_.descriptor, name_.c_str(), folder_.descriptor, hidden.c_str(),
                               RENAME_NOREPLACE);
        });
        if (error != 0) return error;
        if (!isExpected(backup)) {
            if (moved) {
                ::renameat2(folder_.descriptor, backup.c_str(), folder_.descriptor, name_.c_str(),
                            RENAME_NOREPLACE);
            } else {
                ::unlinkat(folder_.descriptor, backup.c_str(), 0);
            }
            return EEXIST;
        }
        if (keepOld) {
            backup_ = backup;
        } else {
            ::unlinkat(folder_.descriptor, backup.c_str(), 0);
        }
        if (::renameat(folder_.descriptor, temporary_.c_str(), folder_.descriptor, name_.c_str()) != 0)
            return errno;
        placedTemporary();
        return 0;
    }

    // After it was placed, the name as it was before: the old file back, or no file.
    void rollback() {
        if (backup_.empty()) {
            ::unlinkat(folder_.descriptor, name_.c_str(), 0);
        } else if (::renameat(folder_.descriptor, backup_.c_str(), folder_.descriptor, name_.c_str()) == 0) {
            backup_.clear();
        }
    }

    // What the output's name holds now, if anything.
    std::optional<struct stat> existing() const {
        struct stat status {};
        if (::fstatat(folder_.descriptor, name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) return status;
        if (errno != ENOENT) fail(path_, errno);
        return std::nullopt;
    }

    // The output stays; the old file it replaced goes.
    void commit() {
        if (!backup_.empty()) ::unlinkat(folder_.descriptor, backup_.c_str(), 0);
        backup_.clear();
    }

    const std::filesystem::path& path() const { return path_; }
    Folder& folder() const { return folder_; }

private:
    void createNamed() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string temporary = hiddenName(name_);
            descriptor_ = ::openat(folder_.descriptor, temporary.c_str(),
                                   O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            if (descriptor_ >= 0) {
                temporary_ = std::move(temporary);
                temporaries_.add(folder_.descriptor, temporary_);
                return;
            }
            if (errno != EEXIST) break;
        }
        fail(path_, errno);
    }

    void pass(std::string_view block) override {
        std::size_t written = 0;
        while (written < block.size()) {
            const ssize_t n = ::write(descriptor_, block.data() + written, block.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) fail(path_, n < 0 ? errno : ENOSPC);
            written += static_cast<std::size_t>(n);
        }
    }

    // The bytes of the file without a name, from its start, to the named file now open.
    void copyFrom(int unnamed) {
        std::string block(blockSize, '\0');
        off_t at = 0;
        while (true) {
            const ssize_t n = ::pread(unnamed, block.data(), block.size(), at);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail(path_, errno);
            if (n == 0) break;
            pass(std::string_view(block.data(), static_cast<std::size_t>(n)));
            at += n;
        }
    }

    // The hidden name is the output's now, or another file's: it is no longer removed.
    void placedTemporary() {
        temporaries_.remove(folder_.descriptor, temporary_);
        temporary_.clear();
    }

    void dropTemporary() {
        if (temporary_.empty()) return;
        ::unlinkat(folder_.descriptor, temporary_.c_str(), 0);
        temporaries_.remove(folder_.descriptor, temporary_);
        temporary_.clear();
    }

    int closeDescriptor() {
        const int result = ::close(descriptor_);
        descriptor_ = -1;
        return result == 0 ? 0 : errno;
    }

    // The file without a name gets one: the output's own when `hidden` is false (and the name is
    // then placed), else a hidden temporary one. Where it cannot, the contents are written again
    // to a named temporary file. 0 or the error.
    int nameTemporary(bool hidden) {
        if (!temporary_.empty()) return 0;
        if (!hidden) return nameUnnamed(name_, false);
        return linkHidden([&](const std::string& target) {
            const int error = nameUnnamed(target, true);
            errno = error;
            return error == 0 ? 0 : -1;
        });
    }

    // Calls `link` with fresh hidden names until one is free: 0 or the error.
    template <typename Link>
    int linkHidden(const Link& link) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (link(hiddenName(name_)) == 0) return 0;
            if (errno != EEXIST) return errno;
        }
        return EEXIST;
    }

    int nameUnnamed(const std::string& target, bool hidden) {
        using Way = LinkWay;
        Way way = linkWay_.load();
        int error = 0;
        if (way == Way::emptyPath) {
            // Linux gives a file without a name a name from its descriptor where the process may.
            if (::linkat(descriptor_, "", folder_.descriptor, target.c_str(), AT_EMPTY_PATH) == 0)
                return finishLink(hidden, target);
            error = errno;
            if (error != ENOENT && error != EPERM) return error;
            way = Way::procPath;
        }
        if (way == Way::procPath) {
            const std::string self = "/proc/self/fd/" + std::to_string(descriptor_);
            if (::linkat(AT_FDCWD, self.c_str(), folder_.descriptor, target.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                linkWay_.store(Way::procPath);
                return finishLink(hidden, target);
            }
            error = errno;
            if (error != ENOENT || ::access("/proc/self/fd", F_OK) == 0) return error;
            linkWay_.store(Way::named);
        }
        // Neither way: the bytes copied to a file with a name from the start.
        const int unnamed = descriptor_;
        descriptor_ = -1;
        try {
            createNamed();
            copyFrom(unnamed);
        } catch (...) {
            ::close(unnamed);
            throw;
        }
        ::close(unnamed);
        finish();
        return 0;
    }

    int finishLink(bool hidden, const std::string& target) {
        if (keepOpen_) {
            // Closed where the file ends.
        } else if (const int error = closeDescriptor()) {
            ::unlinkat(folder_.descriptor, target.c_str(), 0);
            return error;
        }
        if (hidden) temporary_ = target;
        return 0;
    }

    std::atomic<LinkWay>& linkWay_;
    Temporaries& temporaries_;
    Folder& folder_;
    std::filesystem::path path_;
    std::string name_;
    const bool keepOpen_;    // once placed, until the file ends
    bool flushed_ = false;   // what the last close would report was asked
    std::string temporary_;  // a hidden name of the new file, removed unless placed
    std::string backup_;     // a hidden name of the file it replaced
    int descriptor_ = -1;
};

namespace {

// The outputs of one call placed all or none; throws ConvertError.
void placeAll(const std::vector<std::unique_ptr<OutputFiles::PendingFile>>& pending, bool replace,
              const std::optional<FileIdentity>& input) {
    // Before anything is placed: what each name holds now.
    std::vector<bool> free(pending.size(), true);
    std::vector<struct stat> found(pending.size());
    if (replace) {
        for (std::size_t i = 0; i < pending.size(); ++i) {
            const std::optional<struct stat> status = pending[i]->existing();
            if (!status) continue;
            if (!S_ISREG(status->st_mode)) failExisting(pending[i]->path(), status->st_mode);
            if (input && *input == FileIdentity{status->st_dev, status->st_ino})
                throw ConvertError("is the input itself, which is not replaced", pending[i]->path().string());
            free[i] = false;
            found[i] = *status;
        }
    }
    const bool pair = pending.size() > 1;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        OutputFiles::PendingFile& file = *pending[i];
        const int error = free[i] ? file.placeNew() : file.placeOver(found[i], pair);
        if (error == 0) continue;
        // Half a pair is no use: what this call already placed goes, the old files come back.
        for (std::size_t k = 0; k < i; ++k) pending[k]->rollback();
        if (error == EEXIST) {
            if (const std::optional<struct stat> status = file.existing())
                failExisting(file.path(), status->st_mode);
        }
        fail(file.path(), error);
    }
    for (const auto& file : pending) file->commit();
}

}  // namespace

const char* kindOfFile(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return nullptr;
}

OutputFiles::OutputFiles() = default;
OutputFiles::~OutputFiles() = default;

OutputFiles::Folder& OutputFiles::folder(const std::filesystem::path& output) {
    const std::filesystem::path parent = output.parent_path();
    const std::string name = parent.empty() ? "." : parent.string();
    const std::lock_guard guard(foldersMutex_);
    std::unique_ptr<Folder>& folder = folders_[name];
    if (!folder) {
        int descriptor = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Write and search permission are enough to write into a folder; the lock then waits.
        if (descriptor < 0 && errno == EACCES)
            descriptor = ::open(name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0) {
            const int error = errno;
            folders_.erase(name);
            fail(output, error);
        }
        folder = std::make_unique<Folder>(descriptor);
    }
    return *folder;
}

namespace {

// The files of one output handed to its writer in turn, each finished as the next begins.
class InTurn final : public Files {
public:
    explicit InTurn(const std::vector<std::unique_ptr<OutputFiles::PendingFile>>& pending)
        : pending_(pending) {}
    Sink& next(std::string_view) override {
        if (next_ > 0) pending_[next_ - 1]->finish();
        return *pending_.at(next_++);
    }
    void finish() {
        for (const auto& file : pending_) file->finish();
    }

private:
    const std::vector<std::unique_ptr<OutputFiles::PendingFile>>& pending_;
    std::size_t next_ = 0;
};

}  // namespace

void OutputFiles::write(const std::vector<std::filesystem::path>& paths,
                        const std::function<void(Files&)>& produce, bool replace,
                        const std::optional<FileIdentity>& input) {
    // A pair waits for the folder's lock before anything is written, where a stop need not wait.
    Folder* lockFolder = paths.size() > 1 ? &folder(paths.front()) : nullptr;
    if (lockFolder != nullptr) lockFolder->lockPair();
    try {
        Written files = written(paths, produce);
        place(files, replace, input);
    } catch (...) {
        if (lockFolder != nullptr) lockFolder->unlockPair();
        throw;
    }
    if (lockFolder != nullptr) lockFolder->unlockPair();
}

OutputFiles::Written OutputFiles::written(const std::vector<std::filesystem::path>& paths,
                                          const std::function<void(Files&)>& produce, bool keepOpen) {
    if (stopping_) {
        const std::lock_guard never(stopped_);  // held by stop() until the process ends
    }
    const std::shared_lock placing(placing_);
    Written files;
    for (const std::filesystem::path& path : paths) {
        files.files_.push_back(
            std::make_unique<PendingFile>(linkWay_, temporaries_, folder(path), path, keepOpen));
        files.files_.back()->open();
    }
    InTurn turn(files.files_);
    produce(turn);
    turn.finish();
    return files;
}

void OutputFiles::place(Written& files, bool replace, const std::optional<FileIdentity>& input,
                        KeptLock* kept) {
    if (stopping_) {
        const std::lock_guard never(stopped_);
    }
    // A pair waits for the folder's lock before its shared hold, where a stop need not wait.
    Folder* lockFolder = files.files_.size() > 1 ? &files.files_.front()->folder() : nullptr;
    if (kept != nullptr && lockFolder != nullptr) {
        if (kept->folder_ != lockFolder) {
            kept->giveUp();
            lockFolder->lockPair();
            kept->folder_ = lockFolder;
        }
        lockFolder = nullptr;
    }
    if (lockFolder != nullptr) lockFolder->lockPair();
    try {
        const std::shared_lock placing(placing_);
        try {
            placeAll(files.files_, replace, input);
        } catch (...) {
            files.files_.clear();
            throw;
        }
    } catch (...) {
        if (lockFolder != nullptr) lockFolder->unlockPair();
        throw;
    }
    if (lockFolder != nullptr) lockFolder->unlockPair();
}

void OutputFiles::stop() {
    stopped_.lock();
    stopping_ = true;
    placing_.lock();
    temporaries_.removeFiles();
}

OutputFiles::Written::Written() = default;
OutputFiles::Written::Written(Written&&) noexcept = default;
OutputFiles::Written& OutputFiles::Written::operator=(Written&&) noexcept = default;
OutputFiles::Written::~Written() = default;

OutputFiles::KeptLock::~KeptLock() { giveUp(); }

void OutputFiles::KeptLock::giveUp() {
    if (folder_ != nullptr) folder_->unlockPair();
    folder_ = nullptr;
}

void OutputFiles::Temporaries::add(int folder, const std::string& name) {
    const std::lock_guard guard(mutex_);
    names_.emplace(folder, name);
}

void OutputFiles::Temporaries::remove(int folder, const std::string& name) {
    const std::lock_guard guard(mutex_);
    names_.erase({folder, name});
}

void OutputFiles::Temporaries::removeFiles() {
    const std::lock_guard guard(mutex_);
    for (const auto& [folder, name] : names_) ::unlinkat(folder, name.c_str(), 0);
    names_.clear();
}

}  // namespace nubrix::convert
