#include "convert/converter.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "convert/convert_error.h"
#include "convert/editor_files.h"
#include "convert/pbm_format.h"
#include "convert/png_format.h"
#include "convert/xbm_format.h"

namespace nubrix::convert {
namespace {

// Larger inputs are refused before they are read.
constexpr off_t maxInputBytes = 64 * 1024 * 1024;

[[noreturn]] void failRead(int error) {
    throw ConvertError(std::string("cannot read: ") + std::strerror(error));
}

[[noreturn]] void failTooLarge() {
    throw ConvertError("the file is larger than " + std::to_string(maxInputBytes / 1024 / 1024) + " MiB");
}

const char* kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// The whole of an input into `contents`: a regular file, or standard input for "-". A FIFO or a
// device is refused at once: it is opened without waiting for a writer and never read.
std::optional<FileIdentity> readInputFile(const std::string& name, std::string& contents) {
    const bool standardInput = name == "-";
    const int descriptor =
        standardInput ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) failRead(errno);
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        const int error = errno;
        if (!standardInput) ::close(descriptor);
        failRead(error);
    }
    if (!standardInput && !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        if (S_ISDIR(status.st_mode)) failRead(EISDIR);
        throw ConvertError(std::string("cannot read: ") + kindOf(status.st_mode) +
                           ", not a regular file");
    }
    const bool sized = S_ISREG(status.st_mode);
    if (sized && status.st_size > maxInputBytes) {
        if (!standardInput) ::close(descriptor);
        failTooLarge();
    }
    // A regular file in one read; standard input until it ends.
    contents.resize(sized ? static_cast<std::size_t>(status.st_size) : 65536);
    std::size_t done = 0;
    int error = 0;
    while (true) {
        if (done == contents.size()) {
            if (sized) break;
            if (done > static_cast<std::size_t>(maxInputBytes)) {
                error = EFBIG;
                break;
            }
            contents.resize(std::min(done * 2, static_cast<std::size_t>(maxInputBytes) + 1));
        }
        const ssize_t n = ::read(descriptor, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (!standardInput) ::close(descriptor);
    if (error == EFBIG) failTooLarge();
    if (error != 0 || (sized && done != contents.size())) failRead(error != 0 ? error : EIO);
    contents.resize(done);
    if (standardInput) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

// The format of standard input, told from its first bytes.
Format formatOfContents(const std::string& contents) {
    if (contents.size() >= 4 && contents.compare(0, 4, "\x89PNG") == 0) return Format::png;
    if (contents.size() >= 2 && contents[0] == 'P' && (contents[1] == '1' || contents[1] == '4'))
        return Format::pbm;
    if (contents.find("#define") != std::string::npos) return Format::xbm;
    return Format::bin;
}

void writeStandardOutput(std::string_view contents) {
    std::size_t written = 0;
    while (written < contents.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, contents.data() + written, contents.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw ConvertError(std::string("cannot write: ") + std::strerror(n < 0 ? errno : EIO), "-");
        written += static_cast<std::size_t>(n);
    }
}

std::filesystem::path withExtension(std::filesystem::path path, const std::string& extension) {
    path += extension;
    return path;
}

}  // namespace

Bitmap readPicture(const std::string& name, const std::string& contents, bool invert,
                   const RenderOptions& render, PngReader& png) {
    const bool standardInput = name == "-";
    const std::string extension = std::filesystem::path(name).extension().string();
    const std::optional<Format> format = standardInput ? formatOfContents(contents) : formatOfName(name);
    if (!format || *format == Format::c)
        throw ConvertError(
            "cannot tell the format from the name; inputs end in .BIN, .INC, .PNG, .PBM or .XBM");
    if (contents.empty()) throw ConvertError("the file is empty");
    switch (*format) {
    case Format::bin:
        if (standardInput) return contents.size() == bitmapSize ? readBitmapFile(contents) : readListing(contents);
        return extension.size() == 4 && (extension[1] == 'i' || extension[1] == 'I')
                   ? readListing(contents)
                   : readBitmapFile(contents);
    case Format::png:
        return png.read(contents, invert, render);
    case Format::pbm:
        return renderBitmap(readPbm(contents, invert), render);
    case Format::xbm:
        return renderBitmap(readXbm(contents, invert), render);
    case Format::c:
        break;
    }
    throw ConvertError("cannot tell the format from the name");
}

std::vector<std::filesystem::path> outputPaths(const Options& options, const std::string& input) {
    const Format format = *options.to;
    if (!options.output.empty()) {
        std::filesystem::path output = options.output;
        if (format != Format::bin) return {output};
        // NAME, NAME.BIN or NAME.INC: the pair takes the case of the extension given.
        const std::string extension = output.extension().string();
        bool lower = false;
        if (formatOfName(output.string()) == Format::bin) {
            lower = std::any_of(extension.begin(), extension.end(),
                                [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; });
            output.replace_extension();
        }
        return {withExtension(output, lower ? ".bin" : ".BIN"),
                withExtension(output, lower ? ".inc" : ".INC")};
    }
    const std::filesystem::path in = input;
    const std::filesystem::path folder =
        options.outputDir.empty() ? in.parent_path() : std::filesystem::path(options.outputDir);
    const std::filesystem::path base = folder / in.stem();
    switch (format) {
    case Format::bin:
        return {withExtension(base, ".BIN"), withExtension(base, ".INC")};
    case Format::png:
        return {withExtension(base, ".png")};
    case Format::pbm:
        return {withExtension(base, ".pbm")};
    case Format::xbm:
        return {withExtension(base, ".xbm")};
    case Format::c:
        return {withExtension(base, ".c")};
    }
    return {};
}

int availableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

struct Converter::Buffers {
    PngReader png;
    std::string input;
    std::string listing;
    std::string other;
};

Converter::Converter(Options options, std::ostream& messages)
    : options_(std::move(options)), messages_(messages) {
    for (const std::string& input : options_.inputs)
        paths_.push_back(options_.output == "-" ? std::vector<std::filesystem::path>{}
                                                : outputPaths(options_, input));
}

std::string Converter::clashes() const {
    // An output is known by its folder (the folder's identity where it exists) and its name.
    std::map<std::string, std::string> folderKeys;
    const auto keyOf = [&](const std::filesystem::path& path) {
        const std::string folder = path.parent_path().empty() ? "." : path.parent_path().string();
        auto [place, added] = folderKeys.try_emplace(folder);
        if (added) {
            struct stat status {};
            place->second = ::stat(folder.c_str(), &status) == 0
                                ? std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino)
                                : std::filesystem::absolute(folder).lexically_normal().string();
        }
        return place->second + "/" + path.filename().string();
    };
    std::map<std::string, std::size_t> writers;
    std::string messages;
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        for (const std::filesystem::path& path : paths_[i]) {
            const auto [writer, added] = writers.try_emplace(keyOf(path), i);
            if (added || writer->second == i) continue;
            messages += "nubrix-convert: " + options_.inputs[writer->second] + " and " +
                        options_.inputs[i] + " would both write " + path.string() +
                        "; nothing was converted\n";
            break;
        }
    }
    return messages;
}

int Converter::run() {
    const std::size_t count = options_.inputs.size();
    if (const std::string clash = clashes(); !clash.empty()) {
        messages_ << clash;
        messages_.flush();
        return 2;
    }

    // The stop signals reach this thread alone, through a descriptor; the workers never see them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction action {};
        // One that was ignored when the run began stays ignored.
        if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN)
            sigaddset(&stopSignals, signal);
    }
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &stopSignals, &before);
    const int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC);
    const int finished = eventfd(0, EFD_CLOEXEC);

    // Each input's message waits until those of the inputs before it are written.
    std::mutex messagesMutex;
    std::vector<std::optional<std::string>> results(count);
    std::vector<bool> done(count, false);
    std::size_t written = 0;
    bool failed = false;
    const auto report = [&](std::size_t index, std::optional<std::string> message) {
        const std::lock_guard guard(messagesMutex);
        results[index] = std::move(message);
        done[index] = true;
        while (written < count && done[written]) {
            if (results[written]) {
                messages_ << *results[written];
                failed = true;
            }
            results[written].reset();
            ++written;
        }
        if (written == count) {
            messages_.flush();
            const std::uint64_t one = 1;
            if (::write(finished, &one, sizeof one) < 0) {
                // The main thread then waits for the threads themselves.
            }
        }
    };

    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        Buffers buffers;
        for (std::size_t index = next++; index < count; index = next++) {
            try {
                convert(buffers, index);
                report(index, std::nullopt);
            } catch (const ConvertError& error) {
                report(index, "nubrix-convert: " +
                                  (error.file().empty() ? options_.inputs[index] : error.file()) + ": " +
                                  error.what() + "\n");
            }
        }
    };
    const int jobs = options_.jobs > 0 ? options_.jobs : availableProcessors();
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < std::min<std::size_t>(static_cast<std::size_t>(jobs), count); ++i)
        threads.emplace_back(work);

    std::array<pollfd, 2> waits{{{finished, POLLIN, 0}, {signals, POLLIN, 0}}};
    while (finished >= 0 && signals >= 0 && ::poll(waits.data(), waits.size(), -1) < 0 && errno == EINTR) {
    }
    if (signals >= 0 && (waits[1].revents & POLLIN) != 0) {
        signalfd_siginfo info{};
        if (::read(signals, &info, sizeof info) == sizeof info) {
            const auto signal = static_cast<int>(info.ssi_signo);
            // What is being placed is finished first; then the signal ends the run as it would have.
            outputs_.stop();
            {
                const std::lock_guard guard(messagesMutex);
                messages_.flush();
            }
            std::signal(signal, SIG_DFL);
            sigset_t only;
            sigemptyset(&only);
            sigaddset(&only, signal);
            pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
            std::raise(signal);
            std::_Exit(128 + signal);
        }
    }
    for (std::thread& thread : threads) thread.join();
    if (signals >= 0) ::close(signals);
    if (finished >= 0) ::close(finished);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return failed ? 1 : 0;
}

void Converter::convert(Buffers& buffers, std::size_t index) {
    const std::string& input = options_.inputs[index];
    const std::optional<FileIdentity> identity = readInputFile(input, buffers.input);
    const Bitmap bitmap = readPicture(input, buffers.input, options_.invert, options_.render, buffers.png);
    const std::vector<std::filesystem::path>& paths = paths_[index];
    const std::string name = cIdentifier(paths.empty() ? "picture" : paths.front().stem().string());
    std::vector<OutputFile> outputs;
    switch (*options_.to) {
    case Format::bin:
        buffers.listing = listingText(bitmap);
        outputs = {{paths[0], std::string_view(reinterpret_cast<const char*>(bitmap.data()), bitmap.size())},
                   {paths[1], buffers.listing}};
        break;
    case Format::png:
        buffers.other = writePng(bitmap, options_.scale, options_.invert);
        break;
    case Format::pbm:
        buffers.other = writePbm(bitmap, options_.invert);
        break;
    case Format::xbm:
        buffers.other = writeXbm(bitmap, name, options_.invert);
        break;
    case Format::c:
        buffers.other = writeCArray(bitmap, name, options_.layout);
        break;
    }
    if (outputs.empty()) {
        if (paths.empty()) return writeStandardOutput(buffers.other);
        outputs = {{paths[0], buffers.other}};
    }
    outputs_.write(outputs, options_.force, identity);
}

}  // namespace nubrix::convert
