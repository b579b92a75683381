// The save pass and the load pass of one picture, on the in-memory drive and on a folder of the
// host.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "files/channel_table.h"
#include "layout/screen_layout.h"
#include "memory/memory_file_system.h"
#include "memory/memory_host.h"
#include "posix/posix_file_system.h"
#include "bench_hosts.h"
#include "passes/picture_passes.h"
#include "screen/screen.h"

namespace nubrix {
namespace {

// A fresh folder of the host, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        // mkdtemp replaces the six X's in place, so the string must be writable and holds the
        // folder's real name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "nubrix-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch folder");
        path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // The overload with an error code reports a failed removal there and not by an exception,
        // which would end the program if it left a destructor.
        std::filesystem::remove_all(path, ignored);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path path;
};

// The canvas with a picture on it, and the channels on the given drive.
class PictureBench {
public:
    explicit PictureBench(host::FileSystem& files) : channels_(files, devices_) {
        screen_.setScreenMode(1);
        for (int y = 0; y < layout::canvas.height; ++y) {
            for (int x = 0; x < layout::canvas.width; ++x) {
                // Sets two pixels in every five, shifted from row to row: row 0 sets columns 0 and
                // 3 (0 % 5 = 0, 21 % 5 = 1), row 1 columns 1 and 4 (10 % 5 = 0, 31 % 5 = 1).
                if ((x * 7 + y * 3) % 5 < 2) screen_.setPixel(layout::canvas.x + x, layout::canvas.y + y, 1);
            }
        }
    }
    void save() { savePass(screen, channels, "PICTURE"); }
    void load() { loadPass(screen, channels, "PICTURE"); }

private:
    host::MemoryDisplay display_;
    host::MemoryKeyboard keyboard_;
    host::MemoryStreams console_;
    NoDevices devices_;
    FailureSite site_;
    // Members are built in the order of declaration, so the display, keyboard and console must
    // stay above the screen that is given them.
    Screen screen_{display_, keyboard_, console_};
    ChannelTable channels_;

public:
    // The passes take these wrappers, which share one failure site; they must stay below the
    // screen, channels and site they are built from.
    Traced<Screen> screen{screen_, site_};
    Traced<ChannelTable> channels{channels_, site_};
};

// The bitmap's size alone: a save also writes a listing, which the reported rate leaves out.
constexpr int bytesPerPicture = bytesPerRow * layout::canvas.height;

void BM_SavePass_MemoryDrive(benchmark::State& state) {
    host::MemoryFileSystem files;
    PictureBench bench(files);
    for (auto _ : state) bench.save();
    // A missing file counts as empty here and so fails the size check too.
    if (files.contents("C:\\PICTURE.BIN").value_or("").size() != bytesPerPicture)
        state.SkipWithError("no bitmap saved");
    state.SetBytesProcessed(state.iterations() * bytesPerPicture);
}
BENCHMARK(BM_SavePass_MemoryDrive);

void BM_LoadPass_MemoryDrive(benchmark::State& state) {
    host::MemoryFileSystem files;
    PictureBench bench(files);
    // Gives the loads their file, outside the timed loop. Loading merges the picture onto the same
    // picture, so the canvas stays the same for every iteration.
    bench.save();
    for (auto _ : state) bench.load();
    state.SetBytesProcessed(state.iterations() * bytesPerPicture);
}
BENCHMARK(BM_LoadPass_MemoryDrive);

void BM_SavePass_HostFolder(benchmark::State& state) {
    // Declared first and so destroyed last, once the bench and the file system using the folder
    // are gone.
    const ScratchFolder folder;
    posix::PosixFileSystem files(folder.path.string());
    PictureBench bench(files);
    for (auto _ : state) bench.save();
    if (std::filesystem::file_size(folder.path / "PICTURE.BIN") != bytesPerPicture)
        state.SkipWithError("no bitmap saved");
    state.SetBytesProcessed(state.iterations() * bytesPerPicture);
}
BENCHMARK(BM_SavePass_HostFolder);

void BM_LoadPass_HostFolder(benchmark::State& state) {
    const ScratchFolder folder;
    posix::PosixFileSystem files(folder.path.string());
    PictureBench bench(files);
    bench.save();
    for (auto _ : state) bench.load();
    state.SetBytesProcessed(state.iterations() * bytesPerPicture);
}
BENCHMARK(BM_LoadPass_HostFolder);

}  // namespace
}  // namespace nubrix
