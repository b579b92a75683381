#pragma once
// Placeholder: the file-system interface of the file channels is written with them.
namespace nubrix::host {
class FileSystem {
public:
    virtual ~FileSystem() = default;
};
}  // namespace nubrix::host
