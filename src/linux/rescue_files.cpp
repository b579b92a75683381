/*
 * Keeps a bitmap as a pair of files named after the local time and limits how many such pairs pile
 * up. At the end of the program the state folder is found, a free name chosen, the .BIN written
 * and then the .INC, and an exception on the way becomes a line on standard error. Old pairs are
 * removed last, so a failed write costs no earlier rescue.
 */
#include "linux/rescue_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nubrix::linux_host {
namespace {

namespace fs = std::filesystem;

std::runtime_error failure(const fs::path& path, int error) {
    return std::runtime_error(path.string() + ": " + std::strerror(error));
}

// A new file, never one that is there already.
void writeNewFile(const fs::path& path, std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw failure(path, errno);
    while (!bytes.empty()) {
        const ssize_t count = write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            // A write() that returns 0 sets no errno, so it is reported as a full disk. The value
            // is taken before close(), which may change errno.
            const int error = count < 0 ? errno : ENOSPC;
            close(fd);
            throw failure(path, error);
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    // Some file systems report a failed write only when the file is closed.
    if (close(fd) != 0) throw failure(path, errno);
}

// YYYYMMDD-HHMMSS, and -2, -3 ... after it for a second rescue within the same second.
std::string freeName(const fs::path& folder, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string name = stamp;
    // A name is taken if either half of the pair exists, so two rescues never mix. The third
    // within one second ends in -3.
    for (int n = 2; fs::exists(folder / (name + ".BIN")) || fs::exists(folder / (name + ".INC")); ++n)
        name = std::string(stamp) + "-" + std::to_string(n);
    return name;
}

// The names sort as their times do: the oldest pairs go first.
void removeOldest(const fs::path& folder) {
    std::vector<fs::path> bitmaps;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // Pairs are counted by their .BIN alone; an .INC without one is neither counted nor
        // removed.
        if (entry.path().extension() == ".BIN") bitmaps.push_back(entry.path());
    }
    if (bitmaps.size() <= keptRescues) return;
    std::sort(bitmaps.begin(), bitmaps.end());
    // With 52 bitmaps and 50 to keep, k takes 0 and 1. Adding on the left avoids an unsigned
    // subtraction.
    for (std::size_t k = 0; k + keptRescues < bitmaps.size(); ++k) {
        // A file that cannot be removed does not fail the rescue, whose new pair is already
        // written.
        std::error_code ignored;
        fs::remove(bitmaps[k], ignored);
        fs::remove(fs::path(bitmaps[k]).replace_extension(".INC"), ignored);
    }
}

}  // namespace

fs::path rescueFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    fs::path base;
    if (state != nullptr && fs::path(state).is_absolute()) {
        base = state;
    } else {
        // An unset or empty HOME falls back to the user's entry in the password database.
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home == '\0') {
            const passwd* user = getpwuid(getuid());
            if (user == nullptr) throw std::runtime_error("no home folder");
            home = user->pw_dir;
        }
        base = fs::path(home) / ".local" / "state";
    }
    return base / "nubrix" / "rescue";
}

fs::path writeRescue(const fs::path& folder, const Bitmap& bitmap, std::time_t when) {
    std::error_code made;
    fs::create_directories(folder, made);
    if (made) throw std::runtime_error(folder.string() + ": " + made.message());
    const std::string name = freeName(folder, when);
    const fs::path bitmapPath = folder / (name + ".BIN");
    writeNewFile(bitmapPath, std::string_view(reinterpret_cast<const char*>(bitmap.data()), bitmap.size()));
    writeNewFile(folder / (name + ".INC"), listingText(bitmap));
    removeOldest(folder);
    return bitmapPath;
}

void rescuePicture(const Bitmap& bitmap) {
    // Exceptions from finding the folder, writing or pruning end here, so that the caller can go
    // on with its exit.
    try {
        const fs::path path = writeRescue(rescueFolder(), bitmap, std::time(nullptr));
        std::fprintf(stderr, "nubrix: the unsaved picture was kept in %s and .INC\n", path.c_str());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "nubrix: the unsaved picture could not be kept: %s\n", failure.what());
    }
}

}  // namespace nubrix::linux_host
