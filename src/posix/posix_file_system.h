#pragma once
// Drive C: as the host folder the program was started in, on the POSIX file services. Every name
// is resolved from a descriptor of that folder, one entry at a time and never through a link the
// kernel follows, so that what is checked is what is opened. A path component names the folder's
// entry that equals it when case is ignored; a link is followed by hand, and only while it stays
// inside the folder (or, for a file, when it leads to the null device).
#include <cstdint>
#include <optional>
#include <string>

#include "host/file_system.h"

namespace nubrix::posix {

class PosixFileSystem : public host::FileSystem {
public:
    // How one entry is opened from its folder's descriptor: with openat2, whose RESOLVE_BENEATH
    // refuses any step out of the folder, where the kernel has it; else with openat and
    // O_NOFOLLOW, which is all that other hosts (and Emscripten) have.
    enum class EntryOpening : std::uint8_t { openat2WhereAvailable, noFollowOnly };

    explicit PosixFileSystem(const std::string& startFolder,
                             EntryOpening opening = EntryOpening::openat2WhereAvailable);
    ~PosixFileSystem() override;
    PosixFileSystem(const PosixFileSystem&) = delete;
    PosixFileSystem& operator=(const PosixFileSystem&) = delete;

    char currentDrive() const override { return 'C'; }
    std::optional<std::string> currentDirectory(char drive) const override;
    host::OpenResult open(std::string_view path, host::FileAccess access) override;
    std::optional<host::FileFailure> create(std::string_view path) override;
    host::ReadResult read(host::FileHandle handle, int count) override;
    host::WriteResult write(host::FileHandle handle, std::string_view bytes) override;
    std::optional<host::FileFailure> seek(host::FileHandle handle, std::int64_t offset) override;
    std::optional<host::FileFailure> truncate(host::FileHandle handle) override;
    std::optional<host::FileFailure> close(host::FileHandle handle) override;
    std::optional<host::FileFailure> remove(std::string_view path) override;
    host::FileStatus stat(host::FileHandle handle) override;
    std::optional<host::FileFailure> lockForOutput(host::FileHandle handle) override;

    // Whether entries are opened with openat2 (the kernel has it and it was asked for).
    bool opensWithOpenat2() const { return openat2_; }

private:
    class Walk;
    struct Location;
    Location locate(std::string_view path) const;

    int root_ = -1;  // the start folder, held open so that its path never matters again
    // Its path with every link resolved, when the host could give it: only to tell whether a link
    // given as an absolute path leads inside.
    std::optional<std::string> rootPath_;
    bool openat2_ = false;
};

}  // namespace nubrix::posix
