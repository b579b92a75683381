#pragma once
// An in-memory drive C: for tests and fuzzing: directories, files (read-only ones too, and files
// with a second name) and character devices that keep what is written to them, with faults that
// can be switched on. Two programs sharing the drive are two ChannelTables on one of these.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/file_system.h"

namespace nubrix::host {

class MemoryFileSystem : public FileSystem {
public:
    MemoryFileSystem();

    char currentDrive() const override { return 'C'; }
    std::optional<std::string> currentDirectory(char drive) const override;
    OpenResult open(std::string_view path, FileAccess access) override;
    std::optional<FileFailure> create(std::string_view path) override;
    ReadResult read(FileHandle handle, int count) override;
    WriteResult write(FileHandle handle, std::string_view bytes) override;
    std::optional<FileFailure> seek(FileHandle handle, std::int64_t offset) override;
    std::optional<FileFailure> truncate(FileHandle handle) override;
    std::optional<FileFailure> close(FileHandle handle) override;
    std::optional<FileFailure> remove(std::string_view path) override;
    FileStatus stat(FileHandle handle) override;
    std::optional<FileFailure> lockForOutput(FileHandle handle) override;

    // Paths as for open ("C:\SUB\A.BIN"); the directory of a new entry must exist.
    void addDirectory(std::string_view path, bool readOnly = false);
    void addFile(std::string_view path, std::string_view contents, bool readOnly = false);
    void addCharacterDevice(std::string_view path);
    // A second name for an existing file, as a hard link or a link within the drive gives one.
    void addSecondName(std::string_view path, std::string_view existingPath);
    // The bytes of a file, or every byte written to a device; nothing when the entry is missing.
    std::optional<std::string> contents(std::string_view path) const;
    std::size_t openHandles() const { return handles_.size(); }

    std::string currentDirectoryOfC;  // "" is the root

    // Faults.
    std::optional<std::size_t> spaceLeft;  // bytes the drive still takes; a longer write comes short
    int refusedWrites = 0;                 // the next this many writes or truncations are refused
    FileFailure writeFailure = FileFailure::accessRefused;  // and so refused
    int refusedCloses = 0;                                  // the next this many closes are refused
    bool directoryFull = false;                             // no new entry can be made
    std::size_t handleLimit = 20;                           // opens beyond this many handles find no free one

    // What was asked of it.
    int writes = 0;
    int truncations = 0;
    int seeks = 0;
    int reads = 0;

private:
    enum class Kind : std::uint8_t { directory, file, characterDevice };
    struct Node {
        Kind kind = Kind::directory;
        std::uint64_t serial = 0;  // its identity: one per node, whatever its names
        bool readOnly = false;
        std::string contents;
        std::map<std::string, std::shared_ptr<Node>> entries;  // a file may have several names
    };
    struct OpenFile {
        Node* node = nullptr;
        FileAccess access = FileAccess::read;
        std::int64_t position = 0;
        bool locked = false;
    };
    struct Location {
        Node* directory = nullptr;
        Node* entry = nullptr;  // nothing when the last component is missing
        std::string name;
        std::optional<FileFailure> failure;
    };

    Location locate(std::string_view path) const;
    std::shared_ptr<Node> newNode(Kind kind);
    Node& addEntry(std::string_view path, Kind kind);
    OpenFile* handleOf(FileHandle handle);
    bool refuseNextWrite();

    std::uint64_t nextSerial_ = 1;
    std::shared_ptr<Node> root_;
    std::map<FileHandle, OpenFile> handles_;
    FileHandle nextHandle_ = 5;
};

}  // namespace nubrix::host
