#include "convert/output_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "convert/convert_error.h"

namespace nubrix::convert {
namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& reason) {
    throw ConvertError(reason, path.string());
}

std::string systemReason(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

bool nameTaken(const std::filesystem::path& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

// The file behind `path`'s name; its own name starts with a dot so that listings pass it by.
std::string temporaryPattern(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.parent_path();
    return (folder / ("." + path.filename().string() + ".XXXXXX")).string();
}

void writeTemporary(const OutputFile& output, std::string& temporary, mode_t umask) {
    temporary = temporaryPattern(output.path);
    const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        temporary.clear();
        fail(output.path, systemReason("cannot write", error));
    }
    std::size_t written = 0;
    int error = 0;
    if (fchmod(descriptor, 0666 & ~umask) != 0) error = errno;
    while (error == 0 && written < output.contents.size()) {
        const ssize_t n = ::write(descriptor, output.contents.data() + written, output.contents.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(descriptor) != 0 && error == 0) error = errno;
    if (error != 0) fail(output.path, systemReason("cannot write", error));
}

// Into place; without `replace` an existing file is never overwritten, even one that appeared
// since the check.
int moveIntoPlace(const std::string& temporary, const std::filesystem::path& path, bool replace) {
    if (replace) return ::rename(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the exclusive rename: a hard link fails just as well on an existing name.
    if (::link(temporary.c_str(), path.c_str()) != 0) return errno;
    ::unlink(temporary.c_str());
    return 0;
}

}  // namespace

void writeOutputs(const std::vector<OutputFile>& outputs, bool replace, mode_t umask) {
    if (!replace) {
        for (const OutputFile& output : outputs) {
            if (nameTaken(output.path)) fail(output.path, "already exists; --force replaces it");
        }
    }
    std::vector<std::string> temporaries(outputs.size());
    std::size_t placed = 0;
    try {
        for (std::size_t i = 0; i < outputs.size(); ++i) writeTemporary(outputs[i], temporaries[i], umask);
        for (; placed < outputs.size(); ++placed) {
            const int error = moveIntoPlace(temporaries[placed], outputs[placed].path, replace);
            if (error == EEXIST) fail(outputs[placed].path, "already exists; --force replaces it");
            if (error != 0) fail(outputs[placed].path, systemReason("cannot write", error));
            temporaries[placed].clear();
        }
    } catch (const ConvertError&) {
        for (const std::string& temporary : temporaries) {
            if (!temporary.empty()) ::unlink(temporary.c_str());
        }
        // Half a pair is no use: what this call already put in place goes again.
        for (std::size_t i = 0; i < placed; ++i) ::unlink(outputs[i].path.c_str());
        throw;
    }
}

}  // namespace nubrix::convert
