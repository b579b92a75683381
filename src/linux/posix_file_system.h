#pragma once
// Drive C: as the host folder the program was started in, on the POSIX file services. A path
// component names the folder's entry that equals it when case is ignored; a link is followed
// only while it stays inside the folder (or, for a file, leads to the null device).
#include <string>

#include "host/file_system.h"

namespace nubrix::linux_host {

class PosixFileSystem : public host::FileSystem {
public:
    explicit PosixFileSystem(const std::string& rootFolder);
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
    host::FileStatus stat(host::FileHandle handle) override;

private:
    struct Location;
    Location locate(std::string_view path) const;
    std::optional<std::string> linkTarget(const std::string& linkPath, bool forFile) const;

    int root_ = -1;
    std::string rootPath_;  // with every link resolved
};

}  // namespace nubrix::linux_host
