// nubrix-convert under attack and at the edges of its file handling: inputs that are no regular
// file, outputs that are links or devices, pairs that cannot be placed, another converter on the
// same pair, stop signals, chunk bombs, no /proc, an array of 10,000 frames.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/png_samples.h"
#include "support/programs.h"
#include "support/converter_helpers.h"
#include "support/temporary_folder.h"
#include "targets/targets.h"

namespace nubrix::convert {
namespace {

using testing::bytesOf;
using testing::randomPicture;
using testing::runConvert;

std::vector<std::string> entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string whitePng() {
    return testing::encodePng(
        {96, 64, PNG_COLOR_TYPE_GRAY, 8, std::vector<std::uint16_t>(96 * 64, 255), {}, {}, false});
}

// A converter started in the background, waited for with a bound.
class Started {
public:
    // With `errors`, standard error goes to that file.
    Started(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
            const std::filesystem::path& errors = {}) {
        std::vector<std::string> command{NUBRIX_CONVERT_BINARY};
        command.insert(command.end(), arguments.begin(), arguments.end());
        pid_ = fork();
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (std::string& argument : command) argv.push_back(argument.data());
            argv.push_back(nullptr);
            if (chdir(folder.c_str()) != 0) _exit(250);
            if (!errors.empty()) {
                const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (file < 0 || dup2(file, 2) < 0) _exit(250);
            }
            execv(argv[0], argv.data());
            _exit(251);
        }
    }
    ~Started() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }

    // The exit status (128 + the signal that ended it); -1 when it still runs after a minute.
    int wait() {
        const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
        pollfd ended{handle, POLLIN, 0};
        const bool done = handle >= 0 && poll(&ended, 1, 60000) == 1;
        if (handle >= 0) close(handle);
        if (!done) return -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
};

// Waits (a minute at most) until process `pid` is blocked on a file lock.
bool waitsForALock(pid_t pid) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream locks("/proc/locks");
        std::string line;
        while (std::getline(locks, line)) {
            std::istringstream fields(line);
            std::string number, arrow, kind, advisory, mode, owner;
            fields >> number >> arrow >> kind >> advisory >> mode >> owner;
            if (arrow == "->" && owner == std::to_string(pid)) return true;
        }
        std::this_thread::yield();
    }
    return false;
}

struct Usage {
    int exitCode = -1;
    double seconds = 0;  // CPU time, user and system
    long peakKiB = 0;
    std::string errors;
};

// A converter run that ends within a minute or is killed, what it used measured by the kernel.
Usage measured(const std::filesystem::path& folder, const std::vector<std::string>& arguments) {
    std::vector<std::string> command{NUBRIX_CONVERT_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    Usage usage;
    const pid_t child = fork();
    if (child == 0) {
        const int errors = open((folder / "errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (errors < 0 || dup2(errors, 2) < 0 || chdir(folder.c_str()) != 0) _exit(250);
        std::vector<char*> argv;
        for (std::string& argument : command) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(251);
    }
    const int handle = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    pollfd ended{handle, POLLIN, 0};
    if (handle < 0 || poll(&ended, 1, 60000) != 1) {
        kill(child, SIGKILL);
    }
    if (handle >= 0) close(handle);
    int status = 0;
    rusage resources{};
    wait4(child, &status, 0, &resources);
    usage.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    usage.seconds = static_cast<double>(resources.ru_utime.tv_sec + resources.ru_stime.tv_sec) +
                    static_cast<double>(resources.ru_utime.tv_usec + resources.ru_stime.tv_usec) / 1e6;
    usage.peakKiB = resources.ru_maxrss;
    std::ifstream errors(folder / "errors");
    usage.errors.assign(std::istreambuf_iterator<char>(errors), {});
    std::filesystem::remove(folder / "errors");
    return usage;
}

// gcc says so with __SANITIZE_ADDRESS__, clang with __has_feature.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
constexpr bool sanitized = __has_feature(address_sanitizer);
#else
constexpr bool sanitized = false;
#endif

TEST(ConvertSafety, AnInputThatIsNoRegularFileIsRefusedAtOnce) {
    const TemporaryFolder folder;
    ASSERT_EQ(mkfifo((folder / "pipe.png").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", folder / "zero.BIN");
    std::filesystem::create_directory(folder / "dir.png");
    std::filesystem::create_directory(folder / "out");
    // Nobody writes to the FIFO: opening it must not wait for a writer.
    const Usage run =
        measured(folder.path, {"--to", "bin", "--output-dir", "out", "pipe.png", "zero.BIN", "dir.png"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors,
              "nubrix-convert: pipe.png: cannot read: a FIFO, not a regular file\n"
              "nubrix-convert: zero.BIN: cannot read: a device, not a regular file\n"
              "nubrix-convert: dir.png: cannot read: Is a directory\n");
}

// Each output that is there and no regular file, with and without --force: the run fails and
// leaves it as it was.
void expectNeverReplaced(
    const TemporaryFolder& folder,
    const std::vector<std::tuple<std::vector<std::string>, std::string, std::string>>& cases) {
    for (const bool force : {false, true}) {
        for (const auto& [options, name, kind] : cases) {
            std::vector<std::string> arguments = options;
            if (force) arguments.push_back("--force");
            arguments.push_back("a.png");
            const auto run = runConvert(arguments, folder.path);
            EXPECT_EQ(run.exitCode, 1) << name;
            EXPECT_EQ(run.errors, "nubrix-convert: " + name + ": is " + kind +
                                      ", not a regular file; it is never replaced\n");
        }
    }
}

TEST(ConvertSafety, LinksFifosAndFoldersAreNeverReplaced) {
    const TemporaryFolder folder;
    folder.write("a.png", whitePng());
    folder.write("target", "kept");
    std::filesystem::create_symlink("target", folder / "link.pbm");
    std::filesystem::create_directory(folder / "dir.pbm");
    ASSERT_EQ(mkfifo((folder / "fifo.pbm").c_str(), 0644), 0);
    std::filesystem::create_symlink("target", folder / "pair.INC");
    expectNeverReplaced(folder, {
                                    {{"-o", "link.pbm"}, "link.pbm", "a symbolic link"},
                                    {{"-o", "dir.pbm"}, "dir.pbm", "a folder"},
                                    {{"-o", "fifo.pbm"}, "fifo.pbm", "a FIFO"},
                                    {{"--to", "bin", "-o", "pair"}, "pair.INC", "a symbolic link"},
                                });
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.pbm"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "pair.INC"));
    EXPECT_EQ(folder.read("target"), "kept");
    // Without --force the bitmap was placed before the listing failed, and went again.
    EXPECT_EQ(entries(folder.path),
              (std::vector<std::string>{"a.png", "dir.pbm", "fifo.pbm", "link.pbm", "pair.INC", "target"}));
}

// A device node of the test's own (the null device's numbers), never the system's: a fault here
// run as root would replace the node it aims at.
TEST(ConvertSafety, ADeviceIsNeverReplaced) {
    const TemporaryFolder folder;
    folder.write("a.png", whitePng());
    const auto device = folder / "null.pbm";
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no device node can be made here (" << std::strerror(errno)
                     << "): making one needs CAP_MKNOD";
    struct stat before {};
    ASSERT_EQ(lstat(device.c_str(), &before), 0);
    expectNeverReplaced(folder, {{{"-o", "null.pbm", "--to", "pbm"}, "null.pbm", "a device"}});
    struct stat after {};
    ASSERT_EQ(lstat(device.c_str(), &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(entries(folder.path), (std::vector<std::string>{"a.png", "null.pbm"}));
}

TEST(ConvertSafety, StandardInputAndOutput) {
    const TemporaryFolder folder;
    const Bitmap picture = randomPicture(5);
    folder.write("p.BIN", bytesOf(picture));
    auto run = runConvert({"--to", "pbm", "-o", "-", "p.BIN"}, folder.path);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "P4\n96 64\n" + bytesOf(picture));
    // Standard input: its format told from its bytes.
    for (const std::string& input : {run.output, bytesOf(picture), listingText(picture)}) {
        const auto back =
            testing::runProgram({NUBRIX_CONVERT_BINARY, "-o", "q.BIN", "--force", "-"}, folder.path, input);
        EXPECT_EQ(back.exitCode, 0) << back.errors;
        EXPECT_EQ(folder.read("q.BIN"), bytesOf(picture));
    }
    run = runConvert({"-o", "-", "--to", "bin", "p.BIN"}, folder.path);
    EXPECT_EQ(run.exitCode, 2);
    run = runConvert({"--to", "bin", "-"}, folder.path);
    EXPECT_EQ(run.exitCode, 2);
}

// The old pair stays whole when the second half cannot be placed: the listing's old file may not
// be replaced (an immutable file, for root on a file system that has the attribute).
TEST(ConvertSafety, APairIsPlacedWholeOrTheOldPairStays) {
    const TemporaryFolder folder;
    folder.write("a.png", whitePng());
    folder.write("a.BIN", "old bitmap");
    folder.write("a.INC", "old listing");
    if (testing::runProgram({"chattr", "+i", "a.INC"}, folder.path).exitCode != 0)
        GTEST_SKIP() << "no immutable files here";
    const auto run = runConvert({"--to", "bin", "--force", "a.png"}, folder.path);
    testing::runProgram({"chattr", "-i", "a.INC"}, folder.path);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, "nubrix-convert: a.INC: cannot write: Operation not permitted\n");
    EXPECT_EQ(folder.read("a.BIN"), "old bitmap");
    EXPECT_EQ(folder.read("a.INC"), "old listing");
    EXPECT_EQ(entries(folder.path), (std::vector<std::string>{"a.BIN", "a.INC", "a.png"}));
}

// Another converter (here the test) placing a pair in the folder holds its lock: this one waits
// for it before it writes anything, and a stop signal ends the wait with nothing left behind.
TEST(ConvertSafety, PairsInOneFolderArePlacedOneAfterTheOther) {
    const TemporaryFolder folder;
    folder.write("a.png", whitePng());
    std::filesystem::create_directory(folder / "out");
    const int lock = open((folder / "out").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    {
        Started run({"--to", "bin", "--output-dir", "out", "a.png"}, folder.path);
        ASSERT_TRUE(waitsForALock(run.pid()));
        EXPECT_EQ(entries(folder / "out"), std::vector<std::string>{});
        ASSERT_EQ(kill(run.pid(), SIGTERM), 0);
        EXPECT_EQ(run.wait(), 128 + SIGTERM);
        EXPECT_EQ(entries(folder / "out"), std::vector<std::string>{});
    }
    Started run({"--to", "bin", "--output-dir", "out", "a.png"}, folder.path);
    ASSERT_TRUE(waitsForALock(run.pid()));
    EXPECT_EQ(entries(folder / "out"), std::vector<std::string>{});
    ASSERT_EQ(flock(lock, LOCK_UN), 0);
    EXPECT_EQ(run.wait(), 0);
    close(lock);
    EXPECT_EQ(entries(folder / "out"), (std::vector<std::string>{"a.BIN", "a.INC"}));
}

// With --force, what takes an output's place while the run looks at it (here a folder, traded
// with the old file again and again) is never moved aside: it stays under one of its names, whole.
TEST(ConvertSafety, AForcedReplaceNeverMovesAsideWhatRacesIntoItsPlace) {
    const TemporaryFolder folder;
    folder.write("p.BIN", std::string(768, '\x5A'));
    folder.write("a.BIN", "old bitmap");
    folder.write("a.INC", "old listing");
    std::filesystem::create_directory(folder / "d");
    folder.write("d/mine", "keep me");
    std::atomic<bool> racing{true};
    std::thread racer([&] {
        const std::string file = (folder / "a.BIN").string();
        const std::string other = (folder / "d").string();
        while (racing) renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
    });
    for (int run = 0; run < 150; ++run)
        runConvert({"--force", "--to", "bin", "-o", "a", "p.BIN"}, folder.path);
    racing = false;
    racer.join();
    for (const std::string& name : entries(folder.path)) EXPECT_NE(name[0], '.') << name;
    const bool folderAsA = std::filesystem::is_directory(folder / "a.BIN");
    EXPECT_TRUE(folderAsA != std::filesystem::is_directory(folder / "d"));
    EXPECT_EQ(folder.read(folderAsA ? "a.BIN/mine" : "d/mine"), "keep me");
}

// A stop signal, whichever ends a process, is acted on once the pairs being placed are in, at any
// number of jobs: the run says so and leaves no half pair, no hidden file, and the rest unwritten.
TEST(ConvertSafety, AStopSignalEndsTheRunAfterThePairsInProgress) {
    const TemporaryFolder folder;
    std::filesystem::create_directory(folder / "in");
    constexpr int inputs = 20000;
    std::vector<std::string> names;
    for (int i = 0; i < inputs; ++i) {
        names.push_back("in/P" + std::to_string(i) + ".BIN");
        folder.write(names.back(), std::string(768, '\x5A'));
    }
    const struct {
        int signal;
        const char* name;
        const char* jobs;
    } cases[] = {
        {SIGTERM, "SIGTERM", "8"}, {SIGTERM, "SIGTERM", "1"}, {SIGUSR1, "SIGUSR1", "8"},
        {SIGALRM, "SIGALRM", "8"}, {SIGPIPE, "SIGPIPE", "8"},
    };
    for (const auto& c : cases) {
        const std::filesystem::path out = folder / "out";
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        std::vector<std::string> arguments{"-j", c.jobs, "--to", "bin", "--output-dir", "out"};
        arguments.insert(arguments.end(), names.begin(), names.end());
        Started run(arguments, folder.path, folder / "errors");
        // A bounded wait for the first pair to be placed.
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::filesystem::is_empty(out) && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        ASSERT_EQ(kill(run.pid(), c.signal), 0);
        EXPECT_EQ(run.wait(), 128 + c.signal) << c.name << " -j " << c.jobs;
        std::size_t bitmaps = 0;
        std::size_t listings = 0;
        for (const std::string& name : entries(out)) {
            EXPECT_NE(name[0], '.') << name;
            if (name.ends_with(".BIN")) ++bitmaps;
            if (name.ends_with(".INC")) {
                ++listings;
                EXPECT_TRUE(std::filesystem::exists(out / (name.substr(0, name.size() - 4) + ".BIN")))
                    << name;
            }
        }
        EXPECT_EQ(bitmaps, listings) << c.name << " -j " << c.jobs;
        EXPECT_LT(bitmaps, std::size_t{inputs})
            << c.name << " -j " << c.jobs << ": the stop came after every input";
        EXPECT_EQ(folder.read("errors"),
                  std::string("nubrix-convert: stopped by ") + c.name +
                      ": every output written is whole; the inputs not yet converted were left\n");
    }
}

// A file-size limit makes a write fail as a full disk does: a message, and no half pair.
TEST(ConvertSafety, AFileSizeLimitIsAMessageAndNoHalfPair) {
    const TemporaryFolder folder;
    folder.write("p.BIN", std::string(768, '\x5A'));
    const auto run = testing::runProgram({"sh", "-c", "ulimit -f 2 && exec \"$@\"", "sh",
                                          NUBRIX_CONVERT_BINARY, "--to", "bin", "-o", "Q", "p.BIN"},
                                         folder.path);
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(run.errors.find("File too large"), std::string::npos) << run.errors;
    EXPECT_EQ(entries(folder.path), std::vector<std::string>{"p.BIN"});
}

// The outputs that wait to be placed hold their files open: under a low limit of descriptors
// fewer of them wait, and every input still converts.
TEST(ConvertSafety, FewDescriptorsStillConvertEveryInputOnThreads) {
    const TemporaryFolder folder;
    std::filesystem::create_directory(folder / "out");
    std::vector<std::string> command{"sh",
                                     "-c",
                                     "ulimit -n 64 && exec \"$@\"",
                                     "sh",
                                     NUBRIX_CONVERT_BINARY,
                                     "-j",
                                     "4",
                                     "--to",
                                     "bin",
                                     "--output-dir",
                                     "out"};
    constexpr int inputs = 400;
    for (int i = 0; i < inputs; ++i) {
        command.push_back("P" + std::to_string(i) + ".BIN");
        folder.write(command.back(), bytesOf(randomPicture(static_cast<unsigned>(i))));
    }
    const auto run = testing::runProgram(command, folder.path);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(entries(folder / "out").size(), std::size_t{2 * inputs});
    EXPECT_EQ(folder.read("out/P399.BIN"), bytesOf(randomPicture(399)));
}

// Without /proc (a mount namespace with an empty /proc), and also without the capabilities that
// let root name a file from its descriptor.
TEST(ConvertSafety, OutputsAreWrittenWithoutProc) {
    // A sanitized build reads its options and checks for leaks through /proc.
    if (sanitized) GTEST_SKIP() << "the sanitizers need /proc";
    const TemporaryFolder folder;
    const Bitmap picture = randomPicture(6);
    const Bitmap other = randomPicture(7);
    folder.write("p.BIN", bytesOf(picture));
    folder.write("q.BIN", bytesOf(other));
    const std::string script = "mount -t tmpfs none /proc && exec \"$@\"";
    const std::vector<std::vector<std::string>> wrappers{
        {"unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh"},
        {"unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh", "setpriv",
         "--bounding-set=-all", "--inh-caps=-all"},
    };
    if (testing::runProgram({"unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh",
                             "test", "!", "-e", "/proc/self"},
                            folder.path)
            .exitCode != 0)
        GTEST_SKIP() << "no mount namespace here";
    for (std::size_t i = 0; i < wrappers.size(); ++i) {
        std::vector<std::string> command = wrappers[i];
        for (const std::string& argument :
             {std::string(NUBRIX_CONVERT_BINARY), std::string("--to"), std::string("bin"), std::string("-o"),
              "W" + std::to_string(i), std::string("p.BIN")})
            command.push_back(argument);
        const auto run = testing::runProgram(command, folder.path);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(folder.read("W" + std::to_string(i) + ".BIN"), bytesOf(picture));
        EXPECT_EQ(folder.read("W" + std::to_string(i) + ".INC"), listingText(picture));
        // Written by some threads, placed by another.
        const std::string out = "T" + std::to_string(i);
        std::filesystem::create_directory(folder / out);
        command = wrappers[i];
        for (const std::string& argument :
             {std::string(NUBRIX_CONVERT_BINARY), std::string("-j"), std::string("2"), std::string("--to"),
              std::string("bin"), std::string("--output-dir"), out, std::string("p.BIN"),
              std::string("q.BIN")})
            command.push_back(argument);
        const auto threads = testing::runProgram(command, folder.path);
        EXPECT_EQ(threads.exitCode, 0) << threads.errors;
        EXPECT_EQ(entries(folder / out), (std::vector<std::string>{"p.BIN", "p.INC", "q.BIN", "q.INC"}));
        EXPECT_EQ(folder.read(out + "/p.BIN"), bytesOf(picture));
        EXPECT_EQ(folder.read(out + "/q.INC"), listingText(other));
    }
    EXPECT_EQ(entries(folder.path).size(), 8U);
}

std::string pngChunk(const std::string& type, const std::string& data, std::uint32_t length) {
    std::string chunk;
    for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>((length >> shift) & 0xFF);
    const std::string body = type + data;
    chunk += body;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>((crc >> shift) & 0xFF);
    return chunk;
}

std::string pngChunk(const std::string& type, const std::string& data) {
    return pngChunk(type, data, static_cast<std::uint32_t>(data.size()));
}

std::string compressed(const std::string& data, int level = 9) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), level);
    out.resize(size);
    return out;
}

// Chunks that claim much (a text of 2 GB in a 49-byte file), or that would unpack to much (a
// hundred compressed texts of 8 MiB each), are skipped: the bounds are 128 MiB of memory and a
// second of processor time a megabyte of input.
TEST(ConvertSafety, ChunkBombsStayWithinTheBounds) {
    const TemporaryFolder folder;
    std::string header;
    for (const std::uint32_t value : {96U, 64U})
        for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>((value >> shift) & 0xFF);
    header += std::string("\x08\x00\x00\x00\x00", 5);
    const std::string start = "\x89PNG\r\n\x1A\n" + pngChunk("IHDR", header);
    const std::string pixels =
        pngChunk("IDAT", compressed(std::string(97 * 64, '\0'))) + pngChunk("IEND", "");
    folder.write("claim.png", start + pngChunk("tEXt", std::string("a\0b", 3), 0x7FFFFFF0));
    const std::string text =
        pngChunk("zTXt", std::string("k\0\0", 3) + compressed(std::string(8 << 20, 'x')));
    std::string many = start;
    for (int i = 0; i < 100; ++i) many += text;
    folder.write("texts.png", many + pixels);
    const double megabytes = static_cast<double>(many.size()) / 1e6;

    Usage usage = measured(folder.path, {"-j", "1", "--to", "bin", "claim.png"});
    EXPECT_EQ(usage.exitCode, 1);
    EXPECT_EQ(usage.errors, "nubrix-convert: claim.png: a damaged PNG file: the file ends early\n");
    if (!sanitized) {
        EXPECT_LT(usage.peakKiB, 128 * 1024);
    }
    usage = measured(folder.path, {"-j", "1", "--to", "bin", "texts.png"});
    EXPECT_EQ(usage.exitCode, 0) << usage.errors;
    EXPECT_EQ(folder.read("texts.BIN"), std::string(768, '\0'));
    EXPECT_LT(usage.seconds, megabytes);
    if (!sanitized) {
        EXPECT_LT(usage.peakKiB, 128 * 1024);
    }
}

// Pixel data that unpacks to more than its picture holds (compressed zeros, a thousand times their
// size) is refused before it is decoded, whatever the picture's size: libpng would unpack it all.
TEST(ConvertSafety, PixelDataPastWhatThePictureHoldsIsRefused) {
    const TemporaryFolder folder;
    const struct {
        const char* name;
        std::uint32_t width, height;
        const char* kind;  // bit depth, colour type, compression, filter, interlace
        std::uint64_t holds;
    } cases[] = {
        {"small.png", 96, 64, "\x08\x00\x00\x00\x00", 97 * 64},
        {"wide.png", 4000, 16, "\x10\x06\x00\x00\x00", (1 + 4000 * 8) * 16},
        {"interlaced.png", 96, 64, "\x01\x00\x00\x00\x01", 0},
    };
    const std::string zeros = compressed(std::string(64 << 20, '\0'));
    for (const auto& c : cases) {
        std::string header;
        for (const std::uint32_t value : {c.width, c.height})
            for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>((value >> shift) & 0xFF);
        header += std::string(c.kind, 5);
        folder.write(c.name, "\x89PNG\r\n\x1A\n" + pngChunk("IHDR", header) + pngChunk("IDAT", zeros) +
                                 pngChunk("IEND", ""));
        const Usage usage = measured(folder.path, {"-j", "1", "--to", "bin", "--fit", c.name});
        EXPECT_EQ(usage.exitCode, 1) << c.name;
        const std::string holds = c.holds != 0 ? " the " + std::to_string(c.holds) + " bytes that" : "";
        EXPECT_TRUE(usage.errors.starts_with(std::string("nubrix-convert: ") + c.name +
                                             ": its pixel data unpacks to more than"))
            << usage.errors;
        EXPECT_NE(usage.errors.find(holds + " a " + std::to_string(c.width) + " x " +
                                    std::to_string(c.height) + " picture of its kind holds\n"),
                  std::string::npos)
            << usage.errors;
        EXPECT_LT(usage.seconds, 1.0) << c.name;
    }
    // What a picture holds exactly is read as before.
    folder.write("exact.png", whitePng());
    EXPECT_EQ(measured(folder.path, {"-j", "1", "--to", "bin", "exact.png"}).exitCode, 0);
    EXPECT_EQ(folder.read("exact.BIN"), std::string(768, '\xFF'));
}

// An input of almost the largest size, its pixels stored uncompressed (4000 x 4096 RGBA), scaled to
// fit: the file and a few rows, not the area of the picture, are what stays in memory.
TEST(ConvertSafety, ALargeInputStaysWithinTheMemoryBound) {
    if (sanitized) GTEST_SKIP() << "the sanitizer's own memory would be measured";
    const TemporaryFolder folder;
    // Built and written in a scope of its own: a child's peak counts what it shares of this
    // process when it is forked.
    {
        const int width = 4000;
        const int height = 4096;
        std::string row(1, '\0');  // no filter
        for (int x = 0; x < width; ++x)
            row += x < width / 2 ? std::string(4, '\xFF') : std::string("\0\0\0\xFF", 4);
        std::string raw;
        raw.reserve(row.size() * height);
        for (int y = 0; y < height; ++y) raw += row;
        std::string header;
        for (const std::uint32_t value :
             {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)})
            for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>((value >> shift) & 0xFF);
        header += std::string("\x08\x06\x00\x00\x00", 5);
        const std::string file = "\x89PNG\r\n\x1A\n" + pngChunk("IHDR", header) +
                                 pngChunk("IDAT", compressed(raw, 0)) + pngChunk("IEND", "");
        ASSERT_LT(file.size(), 64U << 20);
        folder.write("big.png", file);
    }
    const Usage usage = measured(folder.path, {"-j", "1", "--to", "bin", "--fit", "big.png"});
    EXPECT_EQ(usage.exitCode, 0) << usage.errors;
    // 63 x 64 at column 16; the white half is columns 16 to 46 (the 32nd is half white).
    Bitmap expected{};
    for (int y = 0; y < 64; ++y)
        for (int x = 16; x <= 46; ++x) setBitmapPixel(expected, x, y, true);
    EXPECT_EQ(folder.read("big.BIN"), bytesOf(expected));
    EXPECT_LT(usage.peakKiB, 128 * 1024);
}

// --frames of 10,000 pictures (one file listed 10,000 times): each output file is written as it is
// made, so that what stays in memory is the pictures' 768 bytes each (7.5 MiB), not the 50 MB of
// text, which took over 130 MiB when each file was built whole. The bytes are those the same
// writers give gathered in a string, as the page's module takes them.
TEST(ConvertSafety, TenThousandFramesAreWrittenAsTheyAreMade) {
    const TemporaryFolder folder;
    const Bitmap picture = randomPicture(31);
    folder.write("walk.BIN", bytesOf(picture));
    // Under the sanitizers, whose own memory would be measured, only the bytes are checked, on
    // fewer frames: 10,000 take them more than a minute.
    const std::size_t count = sanitized ? 1000 : 10000;
    std::string list;
    for (std::size_t i = 0; i < count; ++i) list += "walk.BIN\n";
    folder.write("list", list);
    struct Case {
        std::string target;
        std::vector<std::string> options;
    };
    // Plain rows; the start of each compressed picture listed after the data; the compressed
    // size declared before it, and a second file (the one definition of --extern).
    const std::vector<Case> cases{{"c", {}},
                                  {"micropython", {"--compress", "rle"}},
                                  {"adafruit-gfx", {"--compress", "rle", "--extern"}}};
    for (const Case& c : cases) {
        std::filesystem::remove_all(folder / "out");
        std::filesystem::create_directory(folder / "out");
        std::vector<std::string> arguments{"-j", "1", "--frames", "--target", c.target};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {"--files-from", "list", "--output-dir", "out"});
        const Usage usage = measured(folder.path, arguments);
        ASSERT_EQ(usage.exitCode, 0) << c.target << ": " << usage.errors;
        if (!sanitized) {
            EXPECT_LT(usage.peakKiB, 40 * 1024) << c.target;
        }
        // The whole text, made only now: the child's peak counts what this process holds at the fork.
        const Target& target = *targetNamed(c.target);
        Artwork artwork;
        artwork.frames.assign(count, picture);
        artwork.name = "walk";
        artwork.layout = target.layout;
        artwork.framed = true;
        artwork.compressed = !c.options.empty();
        artwork.shared = c.options.size() > 2;
        artwork.fileName = "walk" + std::string(target.extension);
        const std::vector<Piece> pieces =
            writtenPieces(target.write, artwork, usageLine(target, artwork.name, artwork.fileName, true));
        ASSERT_FALSE(pieces.empty());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const std::string name =
                "out/walk" + (i == 0 ? std::string(target.extension) : pieces[i].extension);
            const std::optional<std::string> written = folder.read(name);
            ASSERT_TRUE(written) << name;
            EXPECT_EQ(written->size(), pieces[i].contents.size()) << name;
            EXPECT_TRUE(*written == pieces[i].contents) << name << " differs from the text gathered whole";
        }
        EXPECT_EQ(entries(folder / "out").size(), pieces.size()) << c.target;
    }
}

}  // namespace
}  // namespace nubrix::convert
