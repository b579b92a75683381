#pragma once
// The handle-based file services of the PC, on the host. Paths are given as the file channels
// resolve them: a drive letter, ":", then components separated by "\" or "/", in upper case
// ("C:\PICS\FACE.BIN"). Only drive C: exists; it is a folder of the host, and no path reaches
// outside it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nubrix::host {

using FileHandle = int;

enum class FileAccess : std::uint8_t { read, write, readWrite };

// Why the host refused an operation.
enum class FileFailure : std::uint8_t {
    fileNotFound,   // the file is missing; its directory exists
    pathNotFound,   // a directory of the path does not exist
    accessRefused,  // a read-only file for writing, the name of a directory, no permission
    noFreeHandle,
    directoryFull,  // a new entry cannot be made
    diskFull,
    deviceFailure,  // the device reported an input/output failure
    lockViolation,  // another program holds the file's lock
    other,
};

struct OpenResult {
    FileHandle handle = -1;
    std::optional<FileFailure> failure;  // set when no handle was opened
};

struct ReadResult {
    std::string bytes;
    std::optional<FileFailure> failure;
};

struct WriteResult {
    std::size_t written = 0;  // fewer than asked: the write came short
    std::optional<FileFailure> failure;
};

// Which file a handle has open, whatever name it was opened by.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct FileStatus {
    bool isCharacterDevice = false;
    std::int64_t size = 0;
    std::optional<FileIdentity> identity;  // nothing when the host cannot tell
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual char currentDrive() const = 0;
    // The current directory of a drive, components joined by "\" and "" for the root; nothing
    // when the drive does not exist.
    virtual std::optional<std::string> currentDirectory(char drive) const = 0;

    // Opens an existing file; nothing in it changes.
    virtual OpenResult open(std::string_view path, FileAccess access) = 0;
    // Makes a missing file with length 0 and leaves it closed; an existing file is left alone.
    virtual std::optional<FileFailure> create(std::string_view path) = 0;
    // Reads up to count bytes at the handle's position; fewer at the end of the file.
    virtual ReadResult read(FileHandle handle, int count) = 0;
    virtual WriteResult write(FileHandle handle, std::string_view bytes) = 0;
    // Sets the position, counted from the start of the file.
    virtual std::optional<FileFailure> seek(FileHandle handle, std::int64_t offset) = 0;
    // Cuts the file off at the handle's position.
    virtual std::optional<FileFailure> truncate(FileHandle handle) = 0;
    // Removes a file; a read-only file, a directory or a device is refused. The
    // program never removes a file: only the host's own commands do (an animation's frames).
    virtual std::optional<FileFailure> remove(std::string_view path) = 0;
    // The handle is given up even when the close is refused.
    virtual std::optional<FileFailure> close(FileHandle handle) = 0;
    virtual FileStatus stat(FileHandle handle) = 0;
    // Marks the file as being written through this handle until the handle is closed; while it
    // is so marked, the same call on another handle of the file (from this program or another)
    // gives lockViolation. A host whose files no other program shares needs no lock.
    virtual std::optional<FileFailure> lockForOutput(FileHandle) { return std::nullopt; }
};

// A path split into its parts; `name` is empty when the path ends in a separator, so that it
// names a directory.
struct PathParts {
    char drive = 0;
    std::vector<std::string> directories;
    std::string name;
};
PathParts splitPath(std::string_view path);

// The entry a path component names: the one that equals it, else the first in byte order that
// equals it when the letters a to z and A to Z count alike.
std::optional<std::string> matchEntry(std::string_view component, const std::vector<std::string>& entries);

}  // namespace nubrix::host
