#include "posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/syscall.h>
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif
#endif

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

#include "posix/host_file_names.h"

namespace nubrix::posix {
namespace {

// O_NONBLOCK so that an entry swapped for a pipe cannot make the open wait; it is cleared again.
constexpr int entryFlags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
// Links followed for one name, as the kernel allows.
constexpr int mostLinkHops = 40;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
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
    case ENOENT:
        return host::FileFailure::fileNotFound;
    case ENOTDIR:
        return host::FileFailure::pathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ELOOP:
    case EXDEV:
    case ETXTBSY:
    case ENXIO:
    case EBADF:
        return host::FileFailure::accessRefused;
    case EMFILE:
    case ENFILE:
        return host::FileFailure::noFreeHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return host::FileFailure::diskFull;
    case EIO:
        return host::FileFailure::deviceFailure;
    default:
        return host::FileFailure::other;
    }
}

// A failure on the way to the last component: a missing directory is a missing path.
host::FileFailure directoryFailureOf(int error) {
    const host::FileFailure failure = failureOf(error);
    return failure == host::FileFailure::fileNotFound ? host::FileFailure::pathNotFound : failure;
}

int accessFlags(host::FileAccess access) {
    switch (access) {
    case host::FileAccess::read:
        return O_RDONLY;
    case host::FileAccess::write:
        return O_WRONLY;
    case host::FileAccess::readWrite:
        return O_RDWR;
    }
    return O_RDONLY;
}

// Linux's null device: the one character device a name can open, so that no typed name ever
// reaches a serial port, a printer or a terminal.
bool isNullDevice(const struct stat& status) {
    return S_ISCHR(status.st_mode) && status.st_rdev == makedev(1, 3);
}

bool isOpenableFile(const struct stat& status) { return S_ISREG(status.st_mode) || isNullDevice(status); }

// The read-only attribute: no write permission for anyone. Root would be let through by the
// host, so the bits are checked here.
bool isReadOnly(const struct stat& status) {
    return S_ISREG(status.st_mode) && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

#if defined(SYS_openat2) && defined(RESOLVE_BENEATH)
// The kernel's own confinement of one step: no link, no magic link, nothing above the folder.
// Nothing (and errno ENOSYS or EINVAL) when the kernel cannot do it.
int openBeneath(int folder, const char* name, int flags) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.mode = (flags & O_CREAT) != 0 ? 0666 : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_SYMLINKS;
    return static_cast<int>(::syscall(SYS_openat2, folder, name, &how, sizeof how));
}
#endif

// One entry of a folder, its name a single component (no "/", never "." or ".."), without
// following a link: a link gives ELOOP (or ENOTDIR for a folder).
int openEntry(int folder, const std::string& name, int flags, bool openat2) {
#if defined(SYS_openat2) && defined(RESOLVE_BENEATH)
    if (openat2) {
        const int fd = openBeneath(folder, name.c_str(), flags);
        if (fd >= 0 || (errno != ENOSYS && errno != EINVAL)) return fd;
    }
#else
    (void)openat2;
#endif
    return ::openat(folder, name.c_str(), flags | O_NOFOLLOW, 0666);
}

bool kernelHasOpenat2(int folder) {
#if defined(SYS_openat2) && defined(RESOLVE_BENEATH)
    const int fd = openBeneath(folder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;  // ENOSYS, EINVAL, or a sandbox that refuses the call
    ::close(fd);
    return true;
#else
    (void)folder;
    return false;
#endif
}

// A folder opened for its entries only: one the user may search and write but not read.
int openSearchOnly(int folder, const std::string& name, bool openat2) {
#ifdef O_PATH
    return openEntry(folder, name, O_PATH | O_DIRECTORY | O_CLOEXEC, openat2);
#else
    (void)folder, (void)name, (void)openat2;
    errno = EACCES;
    return -1;
#endif
}

// The names in a folder; nothing when it cannot be read.
std::optional<std::vector<std::string>> entriesOf(int folder) {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(listing);
    return names;
}

// The entry of a folder that a component names. In a folder that cannot be read only the exact
// name is found, which is the name this program gives the files it makes.
std::optional<std::string> entryNamed(int folder, const std::string& component) {
    if (component.empty() || component == "." || component == "..") return std::nullopt;
    if (const auto entries = entriesOf(folder)) return host::matchEntry(component, *entries);
    struct stat status {};
    if (::fstatat(folder, component.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) return component;
    return std::nullopt;
}

std::vector<std::string> componentsOf(std::string_view text) {
    std::vector<std::string> components(1);
    for (const char byte : text) {
        if (byte == '/') {
            components.emplace_back();
        } else {
            components.back() += byte;
        }
    }
    return components;
}

}  // namespace

// A walk down from the start folder: the folders entered so far, each opened from the one
// before it, so that ".." of a link's text only goes back to a folder already held.
class PosixFileSystem::Walk {
public:
    Walk(int root, const std::optional<std::string>& rootPath, bool openat2)
        : root_(root), rootPath_(rootPath), openat2_(openat2) {}

    int folder() const { return folders_.empty() ? root_ : folders_.back().get(); }
    // Why the walk stopped; set when a step returns false.
    std::optional<host::FileFailure> failure;

    // Steps into the folder that the entry `name` of the current folder is, or a link there
    // leads to.
    bool enter(const std::string& name) {
        Descriptor next(openEntry(folder(), name, folderFlags, openat2_));
        if (next.get() < 0 && errno == EACCES) next = Descriptor(openSearchOnly(folder(), name, openat2_));
        if (next.get() >= 0) {
            folders_.push_back(std::move(next));
            return true;
        }
        const int error = errno;
        if (error == ELOOP || error == ENOTDIR) {
            if (const auto text = readLink(name)) return enterLinked(*text);
            if (failure) return false;
        }
        return refuse(directoryFailureOf(error));
    }

    // The text of the link `name` in the current folder; nothing when it is no link (or no
    // longer one), or when too many links were followed for this name already.
    std::optional<std::string> readLink(const std::string& name) {
        char text[PATH_MAX];
        const ssize_t length = ::readlinkat(folder(), name.c_str(), text, sizeof text);
        if (length < 0) return std::nullopt;
        if (static_cast<std::size_t>(length) == sizeof text || ++hops_ > mostLinkHops) {
            refuse(host::FileFailure::pathNotFound);
            return std::nullopt;
        }
        return std::string(text, static_cast<std::size_t>(length));
    }

    // Goes where a link's text leads, from the folder that holds the link, through every
    // component but the last, which it gives back ("" when the text ends in "/").
    std::optional<std::string> goTowards(const std::string& text) {
        std::vector<std::string> components;
        if (text.starts_with('/')) {
            const auto inside = insidePart(text);
            if (!inside) {
                refuse(host::FileFailure::pathNotFound);
                return std::nullopt;
            }
            folders_.clear();
            components = componentsOf(*inside);
        } else {
            components = componentsOf(text);
        }
        std::string last = components.back();
        components.pop_back();
        for (const std::string& component : components) {
            if (!step(component)) return std::nullopt;
        }
        return last;
    }

private:
    // One component of a link's text: an exact host name, "." or "..".
    bool step(const std::string& component) {
        if (component.empty() || component == ".") return true;
        if (component == "..") {
            if (folders_.empty()) return refuse(host::FileFailure::pathNotFound);  // above the folder
            folders_.pop_back();
            return true;
        }
        return enter(component);
    }

    bool enterLinked(const std::string& text) {
        const auto last = goTowards(text);
        return last && step(*last);
    }

    // What an absolute path names inside the start folder, relative to it; nothing when it
    // leads elsewhere. Only the path is worked out here: the walk then opens it from the
    // folder's descriptor, so a path that changes meanwhile still cannot lead out.
    std::optional<std::string> insidePart(const std::string& path) const {
        if (!rootPath_) return std::nullopt;
        char* real = ::realpath(path.c_str(), nullptr);
        if (real == nullptr) return std::nullopt;
        const std::string target = real;
        std::free(real);
        if (target == *rootPath_) return std::string();
        const std::string prefix = *rootPath_ == "/" ? "/" : *rootPath_ + "/";
        if (!target.starts_with(prefix)) return std::nullopt;
        return target.substr(prefix.size());
    }

    bool refuse(host::FileFailure why) {
        failure = why;
        return false;
    }

    int root_;
    const std::optional<std::string>& rootPath_;
    bool openat2_;
    std::vector<Descriptor> folders_;
    int hops_ = 0;
};

struct PosixFileSystem::Location {
    Walk walk;                         // ends in the folder that holds the last component
    std::optional<std::string> entry;  // the host entry the last component names, if any
    std::string name;                  // the last component as a host name, for a new entry
    std::optional<host::FileFailure> failure;
};

PosixFileSystem::PosixFileSystem(const std::string& startFolder, EntryOpening opening) {
    root_ = ::open(startFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
    if (root_ < 0 && errno == EACCES) root_ = ::open(startFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
    if (root_ < 0) return;
    // Fails for a folder deeper than PATH_MAX: absolute links then lead nowhere, nothing else
    // changes.
    if (char* real = ::realpath(startFolder.c_str(), nullptr)) {
        rootPath_ = real;
        std::free(real);
    }
    openat2_ = opening == EntryOpening::openat2WhereAvailable && kernelHasOpenat2(root_);
}

PosixFileSystem::~PosixFileSystem() {
    if (root_ >= 0) ::close(root_);
}

std::optional<std::string> PosixFileSystem::currentDirectory(char drive) const {
    if (drive != 'C') return std::nullopt;
    return std::string();
}

PosixFileSystem::Location PosixFileSystem::locate(std::string_view path) const {
    const host::PathParts parts = host::splitPath(path);
    Location location{Walk(root_, rootPath_, openat2_), std::nullopt, {}, std::nullopt};
    if (parts.drive != 'C' || root_ < 0) {
        location.failure = host::FileFailure::pathNotFound;
        return location;
    }
    Walk& walk = location.walk;
    for (const std::string& component : parts.directories) {
        const auto entry = entryNamed(walk.folder(), hostFileName(component));
        if (!entry) {
            location.failure = host::FileFailure::pathNotFound;
            return location;
        }
        if (!walk.enter(*entry)) {
            location.failure = walk.failure;
            return location;
        }
    }
    if (parts.name.empty()) {
        location.failure = host::FileFailure::accessRefused;  // the path names a directory
        return location;
    }
    location.name = hostFileName(parts.name);
    location.entry = entryNamed(walk.folder(), location.name);
    return location;
}

host::OpenResult PosixFileSystem::open(std::string_view path, host::FileAccess access) {
    Location location = locate(path);
    if (location.failure) return {-1, location.failure};
    if (!location.entry) return {-1, host::FileFailure::fileNotFound};
    Walk& walk = location.walk;
    std::string name = *location.entry;
    bool throughLink = false;
    // A link that cannot be followed is refused like any other entry that is not a file.
    const auto refused = [&](host::FileFailure failure) -> host::OpenResult {
        if (throughLink &&
            (failure == host::FileFailure::pathNotFound || failure == host::FileFailure::fileNotFound)) {
            failure = host::FileFailure::accessRefused;
        }
        return {-1, failure};
    };
    const int flags = entryFlags | accessFlags(access);
    int fd = -1;
    bool nullDevice = false;
    // Each round opens the entry, or follows a link (readLink counts those), or finds that the
    // entry changed between two looks at it and looks again.
    for (int round = 0; fd < 0; ++round) {
        if (round > mostLinkHops) return refused(host::FileFailure::accessRefused);
        struct stat status {};
        if (::fstatat(walk.folder(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            return refused(failureOf(errno));
        }
        if (S_ISLNK(status.st_mode)) {
            throughLink = true;
            const auto text = walk.readLink(name);
            if (!text) {
                if (walk.failure) return refused(*walk.failure);
                continue;  // no longer a link
            }
            struct stat target {};
            if (text->starts_with('/') && ::stat(text->c_str(), &target) == 0 && isNullDevice(target)) {
                // The host's own null device, whatever the link's path to it.
                fd = ::open("/dev/null", flags);
                if (fd < 0) return refused(failureOf(errno));
                nullDevice = true;
                break;
            }
            const auto last = walk.goTowards(*text);
            if (!last) return refused(*walk.failure);
            if (last->empty() || *last == "." || *last == "..")
                return refused(host::FileFailure::accessRefused);
            name = *last;
            continue;
        }
        if (!isOpenableFile(status)) return refused(host::FileFailure::accessRefused);
        fd = openEntry(walk.folder(), name, flags, openat2_);
        if (fd < 0 && errno != ELOOP) return refused(failureOf(errno));  // ELOOP: a link now
    }
    // Checked again on what was opened: the entry may have changed since it was looked at.
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !isOpenableFile(status) || (nullDevice && !isNullDevice(status)) ||
        (access != host::FileAccess::read && isReadOnly(status)) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return {-1, host::FileFailure::accessRefused};
    }
    return {fd, std::nullopt};
}

std::optional<host::FileFailure> PosixFileSystem::create(std::string_view path) {
    const Location location = locate(path);
    if (location.failure) return location.failure;
    if (location.entry) return std::nullopt;
    // O_EXCL: a file that appeared meanwhile is never emptied here.
    const int fd =
        openEntry(location.walk.folder(), location.name, O_WRONLY | O_CREAT | O_EXCL | entryFlags, openat2_);
    if (fd < 0) {
        if (errno == EEXIST) return std::nullopt;
        // The folder itself is gone (removed while the program runs).
        if (errno == ENOENT) return host::FileFailure::pathNotFound;
        const host::FileFailure failure = failureOf(errno);
        return failure == host::FileFailure::diskFull ? host::FileFailure::directoryFull : failure;
    }
    ::close(fd);
    return std::nullopt;
}

std::optional<host::FileFailure> PosixFileSystem::remove(std::string_view path) {
    const Location location = locate(path);
    if (location.failure) return location.failure;
    if (!location.entry) return host::FileFailure::fileNotFound;
    const int folder = location.walk.folder();
    struct stat status {};
    if (fstatat(folder, location.entry->c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return failureOf(errno);
    // A read-only file stays, as it does for writing; a link goes, never what it leads to.
    if (!(S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)) || (status.st_mode & 0222) == 0)
        return host::FileFailure::accessRefused;
    if (unlinkat(folder, location.entry->c_str(), 0) != 0) return failureOf(errno);
    return std::nullopt;
}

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

host::FileStatus PosixFileSystem::stat(host::FileHandle handle) {
    struct stat status {};
    if (::fstat(handle, &status) != 0) return {};
    return {S_ISCHR(status.st_mode), static_cast<std::int64_t>(status.st_size),
            host::FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                               static_cast<std::uint64_t>(status.st_ino)}};
}

// flock: the lock belongs to the open file, so another open of it (by another program or by
// this one) is refused while this handle lives, and the close gives it up.
std::optional<host::FileFailure> PosixFileSystem::lockForOutput(host::FileHandle handle) {
    while (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return host::FileFailure::lockViolation;
        break;  // a file system without locks: there is nothing to hold
    }
    return std::nullopt;
}

}  // namespace nubrix::posix
