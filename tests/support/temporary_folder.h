/*
 * Gives a test its own directory on disk: the constructor creates it, the helpers resolve names
 * against it, and the destructor deletes it, so the object must outlive any use of its files.
 */
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

namespace nubrix {

// A fresh folder of the host, removed with everything in it at the end of the test.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nubrix-files-XXXXXX").string();
        // mkdtemp overwrites the six X's in place, so pattern holds the real name only after this
        // succeeds.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
        path = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would end the process.
        std::filesystem::remove_all(path, ignored);
    }
    // A copy's destructor would delete the folder while the original still uses it.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return path / name; }

    void write(const std::string& name, const std::string& contents) const {
        std::ofstream(path / name, std::ios::binary) << contents;
    }
    // A file that can't be opened gives nullopt, an empty one an empty string.
    std::optional<std::string> read(const std::string& name) const {
        std::ifstream in(path / name, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& name) const {
        // symlink_status doesn't follow links, so a dangling link counts as existing.
        return std::filesystem::exists(std::filesystem::symlink_status(path / name));
    }
    void makeReadOnly(const std::string& name) const {
        std::filesystem::permissions(path / name, std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::others_read);
    }

    std::filesystem::path path;
};

}  // namespace nubrix
