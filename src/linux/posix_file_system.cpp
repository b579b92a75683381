/*
 * Resolves drive-letter paths to entries below one root folder and serves file calls on plain
 * POSIX descriptors. Opening and creating both begin with a walk from the root, one directory at a
 * time, that yields either a failure or the last directory together with the matching entry. The
 * remaining calls take the handle alone: it is the descriptor itself, so the file position is the
 * kernel's. Errors come back as values mapped from errno, not as exceptions.
 */
#include "linux/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "linux/host_file_names.h"

namespace nubrix::linux_host {
namespace {

// O_NONBLOCK so that an entry swapped for a pipe cannot make the open wait; it is cleared again.
constexpr int entryFlags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
// O_NOFOLLOW makes the open fail if the directory was swapped for a link after it was looked at;
// links are followed only by way of linkTarget().
constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;

// Owns one descriptor and closes it at the end of its life; -1 stands for none. It can be moved
// but not copied, so no descriptor is closed twice.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    // The swap leaves the old descriptor with the source, whose destructor closes it. In locate()
    // the parent directory is closed this way when `next` goes out of scope.
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

host::FileFailure failureOf(int error) {
    switch (error) {
        case ENOENT: return host::FileFailure::fileNotFound;
        case ENOTDIR: return host::FileFailure::pathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        // An open with O_NOFOLLOW gives this when the name turns out to be a link.
        case ELOOP:
        case ETXTBSY:
        case ENXIO:
        // Reading a descriptor opened only for writing, or the reverse, fails with EBADF, hence
        // refused access.
        case EBADF: return host::FileFailure::accessRefused;
        case EMFILE:
        case ENFILE: return host::FileFailure::noFreeHandle;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return host::FileFailure::diskFull;
        case EIO: return host::FileFailure::deviceFailure;
        default: return host::FileFailure::other;
    }
}

// A failure on the way to the last component: a missing directory is a missing path.
host::FileFailure directoryFailureOf(int error) {
    const host::FileFailure failure = failureOf(error);
    return failure == host::FileFailure::fileNotFound ? host::FileFailure::pathNotFound : failure;
}

int accessFlags(host::FileAccess access) {
    switch (access) {
        case host::FileAccess::read: return O_RDONLY;
        case host::FileAccess::write: return O_WRONLY;
        case host::FileAccess::readWrite: return O_RDWR;
    }
    return O_RDONLY;
}

// Linux's null device: the one character device a name can open, so that no typed name ever
// reaches a serial port, a printer or a terminal.
bool isNullDevice(const struct stat& status) {
    return S_ISCHR(status.st_mode) && status.st_rdev == makedev(1, 3);
}

bool isOpenableFile(const struct stat& status) {
    return S_ISREG(status.st_mode) || isNullDevice(status);
}

// The read-only attribute: no write permission for anyone. Root would be let through by the
// host, so the bits are checked here.
bool isReadOnly(const struct stat& status) {
    // One write bit is enough to make a file writable: 0444 is read-only, 0464 is not. The null
    // device never counts as read-only.
    return S_ISREG(status.st_mode) && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// A directory that cannot be opened or listed gives an empty list, which locate() takes as no
// match.
std::vector<std::string> entriesOf(int directory) {
    std::vector<std::string> names;
    // Opening "." again gives the listing a descriptor and a read position of its own, so
    // closedir() leaves the caller's descriptor open.
    const int fd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return names;
    // On success the stream owns fd and closedir() closes it; only the failure branch closes it by
    // hand.
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        // Left out so that no component can match them and climb out of the folder.
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(listing);
    return names;
}

}  // namespace

// What locate() found. With `failure` set the other fields are not to be used. Without it
// `directory` is open, and an empty `entry` means that the directory exists but holds no such
// file: open() reports that, while create() makes `name` there.
struct PosixFileSystem::Location {
    Descriptor directory;
    std::string directoryPath;
    std::optional<std::string> entry;  // the host entry the last component names, if any
    std::string name;                  // the last component as a host name, for a new entry
    std::optional<host::FileFailure> failure;
};

PosixFileSystem::PosixFileSystem(const std::string& rootFolder) {
    // The resolved path is what linkTarget() compares against, so it must hold no links itself. If
    // this or the open below fails, root_ stays -1 and locate() answers every path with
    // pathNotFound.
    char* real = ::realpath(rootFolder.c_str(), nullptr);
    if (real == nullptr) return;
    rootPath_ = real;
    std::free(real);
    root_ = ::open(rootPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

PosixFileSystem::~PosixFileSystem() {
    if (root_ >= 0) ::close(root_);
}

std::optional<std::string> PosixFileSystem::currentDirectory(char drive) const {
    if (drive != 'C') return std::nullopt;
    // Every walk in locate() starts at the root folder, so the current directory is an empty path.
    return std::string();
}

// Where a link leads, when it may be followed: inside the folder, or for a file to the null
// device.
std::optional<std::string> PosixFileSystem::linkTarget(const std::string& linkPath,
                                                        bool forFile) const {
    char* real = ::realpath(linkPath.c_str(), nullptr);
    if (real == nullptr) return std::nullopt;
    std::string target = real;
    std::free(real);
    // The slash after the prefix matters: with the root /home/a, the target /home/ab/x begins with
    // the same characters but lies outside. The root "/" needs its own test because its slash is
    // already part of the prefix.
    const bool inside = rootPath_ == "/" || target == rootPath_ ||
                        (target.starts_with(rootPath_) && target[rootPath_.size()] == '/');
    if (inside) return target;
    struct stat status {};
    if (forFile && ::stat(target.c_str(), &status) == 0 && isNullDevice(status)) return target;
    return std::nullopt;
}

PosixFileSystem::Location PosixFileSystem::locate(std::string_view path) const {
    const host::PathParts parts = host::splitPath(path);
    Location location;
    if (parts.drive != 'C' || root_ < 0) {
        location.failure = host::FileFailure::pathNotFound;
        return location;
    }
    // A second descriptor for the root, so that Location can close its own and leave root_ open
    // for the next call.
    location.directory = Descriptor(::openat(root_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    location.directoryPath = rootPath_;
    if (location.directory.get() < 0) {
        location.failure = directoryFailureOf(errno);
        return location;
    }
    for (const std::string& component : parts.directories) {
        const auto entry = host::matchEntry(hostFileName(component), entriesOf(location.directory.get()));
        if (!entry) {
            location.failure = host::FileFailure::pathNotFound;
            return location;
        }
        std::string nextPath = location.directoryPath + "/" + *entry;
        struct stat status {};
        Descriptor next;
        // The entry itself is examined, not what it leads to. If the call fails, the entry is
        // treated as no link and the openat() below reports the error.
        if (::fstatat(location.directory.get(), entry->c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(status.st_mode)) {
            const auto target = linkTarget(nextPath, false);
            if (!target) {
                location.failure = host::FileFailure::pathNotFound;
                return location;
            }
            nextPath = *target;
            // realpath() has resolved every link in this path, so O_NOFOLLOW refuses it only if it
            // changed since.
            next = Descriptor(::open(nextPath.c_str(), directoryFlags));
        } else {
            next = Descriptor(::openat(location.directory.get(), entry->c_str(), directoryFlags));
        }
        if (next.get() < 0) {
            location.failure = directoryFailureOf(errno);
            return location;
        }
        // Path and descriptor advance together: the descriptor serves the relative opens, the path
        // is needed because realpath() in linkTarget() takes no descriptor.
        location.directory = std::move(next);
        location.directoryPath = std::move(nextPath);
    }
    if (parts.name.empty()) {
        location.failure = host::FileFailure::accessRefused;  // the path names a directory
        return location;
    }
    location.name = hostFileName(parts.name);
    location.entry = host::matchEntry(location.name, entriesOf(location.directory.get()));
    return location;
}

// Looks the entry up, checks its type, opens it and checks the descriptor again. A file that does
// not exist is reported, not created; create() does that.
host::OpenResult PosixFileSystem::open(std::string_view path, host::FileAccess access) {
    const Location location = locate(path);
    if (location.failure) return {-1, location.failure};
    if (!location.entry) return {-1, host::FileFailure::fileNotFound};
    const int flags = entryFlags | accessFlags(access);
    struct stat status {};
    if (::fstatat(location.directory.get(), location.entry->c_str(), &status, AT_SYMLINK_NOFOLLOW) !=
        0) {
        return {-1, failureOf(errno)};
    }
    int fd = -1;
    if (S_ISLNK(status.st_mode)) {
        const auto target = linkTarget(location.directoryPath + "/" + *location.entry, true);
        // `status` now describes the link's target. A link that leads nowhere has no target and is
        // refused like one that leaves the folder.
        if (!target || ::stat(target->c_str(), &status) != 0 || !isOpenableFile(status)) {
            return {-1, host::FileFailure::accessRefused};
        }
        fd = ::open(target->c_str(), flags);
    } else {
        // Checked before the open as well, because merely opening a device can already have an
        // effect on it.
        if (!isOpenableFile(status)) return {-1, host::FileFailure::accessRefused};
        fd = ::openat(location.directory.get(), location.entry->c_str(), flags);
    }
    if (fd < 0) return {-1, failureOf(errno)};
    // Checked again on what was opened: the entry may have changed since it was looked at.
    if (::fstat(fd, &status) != 0 || !isOpenableFile(status) ||
        (access != host::FileAccess::read && isReadOnly(status)) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return {-1, host::FileFailure::accessRefused};
    }
    // The caller now owns the descriptor and gives it up through close().
    return {fd, std::nullopt};
}

// Makes an empty file and closes it at once; a handle comes only from open(). An entry that is
// already there counts as success and is left as it is.
std::optional<host::FileFailure> PosixFileSystem::create(std::string_view path) {
    const Location location = locate(path);
    if (location.failure) return location.failure;
    if (location.entry) return std::nullopt;
    // O_EXCL: a file that appeared meanwhile is never emptied here.
    const int fd = ::openat(location.directory.get(), location.name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | entryFlags, 0666);
    if (fd < 0) {
        // Another process made the name after locate() looked, which is the same success as
        // finding it there.
        if (errno == EEXIST) return std::nullopt;
        const host::FileFailure failure = failureOf(errno);
        // No data is written here, so running out of space means no room for the new entry.
        return failure == host::FileFailure::diskFull ? host::FileFailure::directoryFull : failure;
    }
    ::close(fd);
    return std::nullopt;
}

// Repeats until `count` bytes are there, since one read() may give fewer. Fewer bytes without a
// failure mean the end of the file; after an error the bytes read before it are kept beside the
// failure. `count` must not be negative.
host::ReadResult PosixFileSystem::read(host::FileHandle handle, int count) {
    host::ReadResult result;
    result.bytes.resize(static_cast<std::size_t>(count));
    std::size_t got = 0;
    while (got < result.bytes.size()) {
        const ssize_t n = ::read(handle, result.bytes.data() + got, result.bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) result.failure = failureOf(errno);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    result.bytes.resize(got);
    return result;
}

// Continues after partial writes. When it stops early, `written` tells how many bytes went out
// before the failure.
host::WriteResult PosixFileSystem::write(host::FileHandle handle, std::string_view bytes) {
    host::WriteResult result;
    while (result.written < bytes.size()) {
        const ssize_t n = ::write(handle, bytes.data() + result.written, bytes.size() - result.written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) result.failure = failureOf(errno);
        if (n <= 0) break;
        result.written += static_cast<std::size_t>(n);
    }
    return result;
}

std::optional<host::FileFailure> PosixFileSystem::seek(host::FileHandle handle, std::int64_t offset) {
    if (::lseek(handle, offset, SEEK_SET) < 0) return failureOf(errno);
    return std::nullopt;
}

// Makes the current position the file's end: after a seek to 100 the file is 100 bytes long,
// whether it was longer or shorter before.
std::optional<host::FileFailure> PosixFileSystem::truncate(host::FileHandle handle) {
    const off_t position = ::lseek(handle, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(handle, position) != 0) return failureOf(errno);
    return std::nullopt;
}

std::optional<host::FileFailure> PosixFileSystem::close(host::FileHandle handle) {
    // On Linux the descriptor is gone after EINTR too.
    if (::close(handle) != 0 && errno != EINTR) return failureOf(errno);
    return std::nullopt;
}

// The first field tells a character device, which among the files open() hands out can only be the
// null device. A failing handle gives a default status.
host::FileStatus PosixFileSystem::stat(host::FileHandle handle) {
    struct stat status {};
    if (::fstat(handle, &status) != 0) return {};
    return {S_ISCHR(status.st_mode), static_cast<std::int64_t>(status.st_size)};
}

}  // namespace nubrix::linux_host
