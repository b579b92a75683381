#pragma once
// Writing the outputs of the conversions of one run, each conversion all or none: every output is
// written, as its writer makes it, to a file that has no name yet (or a hidden temporary name) in
// its folder, and the outputs are given their names only when all of them are complete. Shared by
// the threads of a run.
#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "images/artwork.h"

namespace nubrix::convert {

// Which file a name is: the device and inode.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// What a file that is not a regular file is, for a message: "a symbolic link", "a folder",
// "a device", "a FIFO" or "a socket"; null for a regular file.
const char* kindOfFile(mode_t mode);

class OutputFiles {
public:
    OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;
    ~OutputFiles();

    // Writes one output or a pair, the files of `paths`: `produce` writes each in turn, begun with
    // Files::next, straight to the file. An output goes only to a free name or, with `replace`, over a
    // regular file that is not `input`; never over a link, a folder or a device. When a pair
    // replaces old files, the old ones are kept under hidden names until both new ones are in
    // place, and put back when one of them cannot be. Two pairs in one folder are placed one after
    // the other, by this run or any other (an advisory lock on the folder). New files get 0666 less
    // the umask. Throws ConvertError naming the output; none of the outputs is then left behind.
    void write(const std::vector<std::filesystem::path>& paths, const std::function<void(Files&)>& produce,
               bool replace, const std::optional<FileIdentity>& input);

    // For a stop signal: waits for the outputs being placed, removes every temporary file and
    // places nothing after it.
    void stop();

    class Folder;
    // How a finished file without a name gets one; a lesser way is taken once a better one fails.
    enum class LinkWay { emptyPath, procPath, named };

private:
    Folder& folder(const std::filesystem::path& output);

    std::mutex foldersMutex_;
    std::map<std::string, std::unique_ptr<Folder>> folders_;
    std::atomic<LinkWay> linkWay_{LinkWay::emptyPath};
    // Every write holds it shared; stop() takes it for good. Temporary names exist only within a
    // write, so none is left once stop() holds it.
    std::shared_mutex placing_;
    // Set as stop() begins: a write not yet begun waits on stopped_, which stop() holds for good,
    // so that the writes still to come cannot keep it from placing_ (whose readers go first).
    std::atomic<bool> stopping_{false};
    std::mutex stopped_;
};

}  // namespace nubrix::convert
