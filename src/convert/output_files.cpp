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

[[noreturn]] void fail(const std::filesystem::path& path, int error) {
    if (error == EEXIST) throw ConvertError("already exists; --force replaces it", path.string());
    throw ConvertError(std::string("cannot write: ") + std::strerror(error), path.string());
}

std::string folderOf(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.parent_path();
    return folder.empty() ? "." : folder.string();
}

// One output on its way: written in full to a file that has no name yet (an O_TMPFILE), or, where
// the file system has none, to a temporary name beside it whose own name starts with a dot.
class PendingFile {
public:
    PendingFile() = default;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile() {
        if (descriptor_ >= 0) ::close(descriptor_);
        if (!temporary_.empty()) ::unlink(temporary_.c_str());
    }

    void write(const OutputFile& output, bool replace, mode_t umask) {
        path_ = output.path.string();
        if (!replace)
            descriptor_ = ::open(folderOf(output.path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (descriptor_ < 0) {
            if (!replace && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                fail(output.path, errno);
            temporary_ = folderOf(output.path) + "/." + output.path.filename().string() + ".XXXXXX";
            descriptor_ = mkostemp(temporary_.data(), O_CLOEXEC);
            if (descriptor_ < 0) {
                temporary_.clear();
                fail(output.path, errno);
            }
            if (fchmod(descriptor_, 0666 & ~umask) != 0) fail(output.path, errno);
        }
        std::size_t written = 0;
        while (written < output.contents.size()) {
            const ssize_t n =
                ::write(descriptor_, output.contents.data() + written, output.contents.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) fail(output.path, n < 0 ? errno : ENOSPC);
            written += static_cast<std::size_t>(n);
        }
    }

    // Gives the file its name; 0 or the error. Without `replace` an existing file is never
    // overwritten, even one that appeared since the conversion began.
    int place(bool replace) {
        if (temporary_.empty()) {
            const std::string self = "/proc/self/fd/" + std::to_string(descriptor_);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) != 0)
                return errno;
            return closeDescriptor();
        }
        if (const int error = closeDescriptor()) return error;
        if (replace) {
            if (::rename(temporary_.c_str(), path_.c_str()) != 0) return errno;
        } else if (renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) !=
                   0) {
            if (errno != EINVAL && errno != ENOSYS) return errno;
            // No exclusive rename here: a hard link fails just as well on an existing name.
            if (::link(temporary_.c_str(), path_.c_str()) != 0) return errno;
            ::unlink(temporary_.c_str());
        }
        temporary_.clear();
        return 0;
    }

private:
    int closeDescriptor() {
        const int result = ::close(descriptor_);
        descriptor_ = -1;
        return result == 0 ? 0 : errno;
    }

    std::string path_;
    std::string temporary_;
    int descriptor_ = -1;
};

}  // namespace

void writeOutputs(const std::vector<OutputFile>& outputs, bool replace, mode_t umask) {
    std::vector<PendingFile> pending(outputs.size());
    for (std::size_t i = 0; i < outputs.size(); ++i) pending[i].write(outputs[i], replace, umask);
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (const int error = pending[i].place(replace)) {
            // Half a pair is no use: what this call already put in place goes again.
            for (std::size_t k = 0; k < i; ++k) ::unlink(outputs[k].path.c_str());
            fail(outputs[i].path, error);
        }
    }
}

}  // namespace nubrix::convert
