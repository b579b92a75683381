#include "convert/converter.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "targets/c_array.h"
#include "targets/rle.h"
#include "images/convert_error.h"
#include "images/editor_files.h"
#include "images/gif_format.h"
#include "images/letter_case.h"
#include "files/file_name.h"
#include "picture/frame_names.h"

namespace nubrix::convert {
namespace {

// Larger inputs are refused before they are read.
constexpr off_t maxInputBytes = 64 * 1024 * 1024;

// The error number is passed in and not taken from errno here, since a close on the way may have
// changed errno.
[[noreturn]] void failRead(int error) {
    throw ConvertError(std::string("cannot read: ") + std::strerror(error));
}

[[noreturn]] void failTooLarge() {
    throw ConvertError("the file is larger than " + std::to_string(maxInputBytes / 1024 / 1024) + " MiB");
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
        // close may overwrite errno, so the reason is saved first.
        const int error = errno;
        if (!standardInput) ::close(descriptor);
        failRead(error);
    }
    // Standard input is exempt, because it may well be a pipe or a terminal; a named input has to
    // be a regular file.
    if (!standardInput && !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        if (S_ISDIR(status.st_mode)) failRead(EISDIR);
        const char* kind = kindOfFile(status.st_mode);
        throw ConvertError(std::string("cannot read: ") + (kind != nullptr ? kind : "a special file") +
                           ", not a regular file");
    }
    // Standard input redirected from a file counts as sized too, so its length is checked and its
    // buffer allocated at once.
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
        // A full buffer ends the reading of a sized file. For a stream it means that there may be
        // more: the buffer doubles, from 64 KiB, which takes ten doublings to 64 MiB, and may then
        // grow by one more byte. That extra byte tells an input of exactly 64 MiB, which is
        // accepted, from a longer one.
        if (done == contents.size()) {
            if (sized) break;
            if (done > static_cast<std::size_t>(maxInputBytes)) {
                error = EFBIG;
                break;
            }
            contents.resize(std::min(done * 2, static_cast<std::size_t>(maxInputBytes) + 1));
        }
        const ssize_t n = ::read(descriptor, contents.data() + done, contents.size() - done);
        // A signal interrupted the call before anything was read; nothing is lost by asking again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (!standardInput) ::close(descriptor);
    if (error == EFBIG) failTooLarge();
    // A sized file that ended early was shortened after fstat. It is reported as an I/O error, so
    // that half a picture is not taken for a whole one.
    if (error != 0 || (sized && done != contents.size())) failRead(error != 0 ? error : EIO);
    // Cuts off the unused part of a stream's buffer.
    contents.resize(done);
    // Device and inode identify the file under whatever name it is reached, which lets the writer
    // recognise the input among the outputs. Standard input has no such identity to give.
    if (standardInput) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

// The format of standard input, told from its first bytes: the extension it would have.
std::string extensionOfContents(const std::string& contents) {
    if (contents.compare(0, 4, "\x89PNG") == 0) return ".png";
    if (contents.compare(0, 4, "GIF8") == 0) return ".gif";
    if (contents.compare(0, 2, "BM") == 0) return ".bmp";
    if (contents.size() >= 2 && contents[0] == 'P' && (contents[1] == '1' || contents[1] == '4'))
        return ".pbm";
    if (contents.find("#define") != std::string::npos) return ".xbm";
    return contents.size() == bitmapSize ? ".bin" : ".inc";
}

// -o -: the one file of an output (the caller sees that there is one) to standard output, as it is
// made.
class StandardOutput final : public Files, public BlockSink {
public:
    Sink& next(std::string_view) override { return *this; }

private:
    void pass(std::string_view block) override {
        std::size_t written = 0;
        while (written < block.size()) {
            const ssize_t n = ::write(STDOUT_FILENO, block.data() + written, block.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                throw ConvertError(std::string("cannot write: ") + std::strerror(n < 0 ? errno : EIO), "-");
            written += static_cast<std::size_t>(n);
        }
    }
};

// What the options give every output's writer; the pictures, the name and the file are each
// output's own.
Artwork optionsArtwork(const Options& options) {
    Artwork artwork;
    artwork.shared = options.shared;
    artwork.compressed = options.compress;
    artwork.byColumns = options.byColumns;
    artwork.layout = options.outputLayout();
    artwork.scale = options.scale;
    artwork.rate = options.rate;
    artwork.columns = options.columns;
    return artwork;
}

// One lower-case letter is enough: ".bin" and ".Bin" count as lower, ".BIN" and an empty text do
// not. The cast is needed because std::islower is undefined for negative char values.
bool isLower(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; });
}

Bitmap inverted(Bitmap bitmap) {
    for (auto& byte : bitmap) byte = static_cast<std::uint8_t>(~byte);
    return bitmap;
}

// With `byte` 0 the question is whether all pixels are unlit, with 0xFF whether all are lit.
bool uniform(const Bitmap& bitmap, std::uint8_t byte) {
    return std::all_of(bitmap.begin(), bitmap.end(), [&](std::uint8_t b) { return b == byte; });
}

// How many outputs may wait for the placer (fewer make the threads wait for room more often; 32
// and 64 were as fast). Each holds its files open while it waits, while it is placed and until a
// converting thread closes them: counted four times over, of three files each, they keep to half
// the descriptors this process may have.
std::size_t placementRoom() {
    rlimit limit{};
    const rlim_t descriptors = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    return static_cast<std::size_t>(std::clamp<rlim_t>(descriptors / 2 / 4 / 3, 2, 64));
}

// The last ", " is replaced afterwards, so ".BIN, .INC, .PNG" becomes ".BIN, .INC or .PNG". This
// needs at least two extensions in the table: with one, rfind finds nothing and replace throws
// std::out_of_range.
std::string inputList() {
    std::string list;
    for (const FormatInfo& info : formats) {
        for (const std::string_view extension : info.extensions) {
            if (extension.empty()) continue;
            list += (list.empty() ? "" : ", ") + upperCase(extension);
        }
    }
    const std::size_t last = list.rfind(", ");
    return list.replace(last, 2, " or ");
}

}  // namespace

Reading readPicture(const std::string& name, const std::string& contents, const Options& options,
                    std::optional<CLayout> layout, PngReader& png) {
    const FormatInfo* format = formatOfExtension(name == "-" ? "-" + extensionOfContents(contents) : name);
    if (format == nullptr)
        throw ConvertError("cannot tell the format from the name; inputs end in " + inputList());
    if (contents.empty()) throw ConvertError("the file is empty");
    Reading reading;
    // The levels come swapped with --invert, and with them what dark and light are.
    RenderOptions render = options.render;
    if (options.invert && render.background != Background::automatic)
        render.background = render.background == Background::dark ? Background::light : Background::dark;
    if (format->format == Format::gif) {
        GifReading gif = readGif(contents, options.invert, render);
        reading.frames = std::move(gif.frames);
        const Bitmap& first = reading.frames.front();
        reading.uniformFromVaried = (uniform(first, 0) || uniform(first, 0xFF)) && gif.varied;
        return reading;
    }
    if (format->readImage != nullptr) {
        bool varied = false;
        Bitmap bitmap{};
        if (format->format == Format::png) {
            bitmap = png.read(contents, options.invert, render, varied);
        } else {
            const GreyImage image = format->readImage(contents, options.invert);
            Renderer renderer(image.width, image.height, render);
            for (int y = 0; y < image.height; ++y)
                renderer.row(y, image.levels.data() + image.at(0, y), image.opaque.data() + image.at(0, y));
            bitmap = renderer.finish();
            varied = renderer.varied();
        }
        reading.frames.push_back(bitmap);
        reading.uniformFromVaried = (uniform(bitmap, 0) || uniform(bitmap, 0xFF)) && varied;
        return reading;
    }
    ArrayFile file;
    if (format->format == Format::bin && layout && contents.size() % bitmapSize == 0) {
        // Raw bytes in a layout given (the raw file beside an SSD1306 header): any number of
        // pictures. The editor's own bitmap is one, and read as rows.
        for (std::size_t at = 0; at < contents.size(); at += bitmapSize)
            file.frames.push_back(readBitmapFile(std::string_view(contents).substr(at, bitmapSize)));
    } else {
        file = format->readArray(contents);
    }
    for (const Bitmap& frame : file.frames) {
        const Bitmap bitmap = bitmapOfLayout(frame, file.layout.value_or(layout.value_or(CLayout::rows)));
        reading.frames.push_back(options.invert ? inverted(bitmap) : bitmap);
    }
    return reading;
}

std::filesystem::path outputPath(const Options& options, const std::string& input,
                                 const std::string& suffix) {
    const bool pair = options.to != nullptr && options.to->format == Format::bin;
    const std::string extension = options.panel != nullptr
                                      ? "." + std::string(options.panel->name) + ".png"
                                      : std::string(options.target != nullptr ? options.target->extension
                                                                              : options.to->outputExtension);
    if (!options.output.empty()) {
        std::filesystem::path output = options.output;
        const std::string given = output.extension().string();
        if (pair) {
            // NAME, NAME.BIN or NAME.INC: the pair takes the case of the extension given.
            const FormatInfo* format = formatOfExtension(output.string());
            const bool editorFile =
                format != nullptr && (format->format == Format::bin || format->format == Format::inc);
            if (editorFile) output.replace_extension();
            output += suffix;
            output += editorFile && isLower(given) ? lowerCase(extension) : extension;
            return output;
        }
        const std::string stem = moduleStem(options, output.stem().string());
        if (suffix.empty() && stem == output.stem().string()) return output;
        output.replace_filename(stem + suffix + given);
        return output;
    }
    const std::filesystem::path in = input;
    const std::filesystem::path folder =
        options.outputDir.empty() ? in.parent_path() : std::filesystem::path(options.outputDir);
    std::filesystem::path path = folder / moduleStem(options, in.stem().string());
    path += suffix;
    path += extension;
    return path;
}

std::string moduleStem(const Options& options, const std::string& stem) {
    if (options.editorNames) return upperCase(stem);
    if (options.target == nullptr || !options.target->imported) return stem;
    return chosenName(cIdentifier(stem), *options.target).name;
}

std::filesystem::path besidePath(const std::filesystem::path& first, const std::string& extension) {
    std::filesystem::path path = first;
    path.replace_extension(isLower(first.extension().string()) ? lowerCase(extension) : extension);
    return path;
}

std::optional<StemAdvice> stemAdvice(const std::string& stem) {
    if (isPlainBaseName(stem)) return std::nullopt;
    std::string loadable;
    bool refused = false;
    for (const char c : stem) {
        const bool plain = isPlainBaseName(std::string(1, c));
        refused = refused || !plain;
        if (loadable.size() < 8) loadable += plain ? c : '_';
    }
    if (loadable.empty()) loadable = "PICTURE";
    return StemAdvice{refused ? "a character the editor's file names refuse" : "more than eight letters",
                      loadable};
}

std::vector<std::string> animationFrames(const std::string& input) {
    if (input == "-" || formatOfExtension(input) != nullptr) return {input};
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(input, error))) return {input};
    const std::filesystem::path given = input;
    const std::filesystem::path folder = given.parent_path().empty() ? "." : given.parent_path();
    const std::string stem = given.filename().string();
    // Number by number; a number given twice (NAME1 and NAME01) would be read twice.
    std::map<int, std::filesystem::path> found;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::filesystem::path name = entry->path().filename();
        if (lowerCase(name.extension().string()) != ".bin") continue;
        const std::optional<int> number = frameNumber(stem, name.stem().string());
        if (!number) continue;
        const auto [place, added] = found.try_emplace(*number, entry->path());
        if (!added)
            throw ConvertError(place->second.filename().string() + " and " + name.string() +
                               " are both frame " + std::to_string(*number));
    }
    if (found.empty())
        throw ConvertError("no such file, nor frames " + stem + "01.BIN to " + stem +
                           "99.BIN of an animation");
    std::vector<std::string> frames;
    frames.reserve(found.size());
    for (const auto& [number, path] : found)
        frames.push_back(given.parent_path().empty() ? path.filename().string() : path.string());
    return frames;
}

// Counts the processors this process may run on, which can be fewer than the machine has, for
// example under taskset. If the question fails the answer is 1, so there is at least one worker.
int availableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

// What a thread keeps from one input to the next. Each worker has its own, so using it needs no
// lock, and the string's memory can be reused for the next file.
struct Converter::Buffers {
    PngReader png;
    std::string input;
};

struct Converter::Delivery {
    Delivery(Placer& placer, std::size_t index, const std::string& input)
        : placer(placer), index(index), input(input) {}

    Placer& placer;
    std::size_t index;
    const std::string& input;
    std::optional<FileIdentity> identity;
    // The converting thread's: whether anything of the input was handed to the placer.
    bool handed = false;
    // The placer's: the messages of what it placed so far, and whether any of it failed.
    std::string messages;
    bool failed = false;
};

struct Converter::Placement {
    std::shared_ptr<Delivery> delivery;
    // The files of one output, or none at the input's end.
    std::optional<OutputFiles::Written> files;
    // The messages that come before the files are placed, whether they are or not, and those that
    // come only once they are.
    std::string before;
    std::string placed;
    // The input's end: once it is placed, its messages are reported; `failed` when the converting
    // thread failed it (its message in `before`).
    bool end = false;
    bool failed = false;
};

// The placing of the outputs the converting threads have written, by one thread at a time and in
// the order they are handed over: the entries of an output folder are made one at a time anyway,
// under the folder's lock in the kernel, where threads that each made their own met and spun. A
// thread that hands over an output while no other places takes the turn and places what waits,
// until nothing does; the others go on to their next inputs meanwhile, and wait (asleep) only
// when many outputs wait already. So that the placing thread does little more than give names,
// what it placed is closed and freed by the others, as they hand over their next.
class Converter::Placer {
public:
    // `room`: how many placements may wait, each of them holding open files.
    Placer(std::size_t room, std::function<void(Placement&, OutputFiles::KeptLock&)> place)
        : room_(room), place_(std::move(place)) {}

    void hand(Placement placement) {
        std::vector<Placement> placed;  // freed once the lock is given up
        std::unique_lock lock(mutex_);
        if (waiting_.size() >= room_ && placing_) {
            ++full_;
            roomMade_.wait(lock, [&] { return waiting_.size() < room_ || !placing_; });
            --full_;
        }
        waiting_.push_back(std::move(placement));
        placed.swap(placed_);
        if (placing_) {
            // Each thread that finds room wakes the next one waiting for it.
            const bool wake = full_ > 0 && waiting_.size() < room_;
            lock.unlock();
            if (wake) roomMade_.notify_one();
            return;
        }
        placing_ = true;
        std::vector<Placement> taken;
        while (!waiting_.empty()) {
            taken.swap(waiting_);
            const bool wake = full_ > 0;
            lock.unlock();
            if (wake) roomMade_.notify_one();
            {
                // The folder's lock is kept from one pair to the next of those taken at once.
                OutputFiles::KeptLock kept;
                for (Placement& each : taken) place_(each, kept);
            }
            lock.lock();
            if (placed_.empty()) {
                placed_.swap(taken);
            } else {
                std::move(taken.begin(), taken.end(), std::back_inserter(placed_));
                taken.clear();
            }
        }
        placing_ = false;
        const bool wake = full_ > 0;
        lock.unlock();
        if (wake) roomMade_.notify_one();
    }

private:
    const std::size_t room_;
    const std::function<void(Placement&, OutputFiles::KeptLock&)> place_;
    std::mutex mutex_;
    std::condition_variable roomMade_;
    std::vector<Placement> waiting_;
    std::vector<Placement> placed_;  // to be closed and freed by the next thread that hands over
    bool placing_ = false;           // a thread has the turn
    int full_ = 0;                   // the threads waiting for room
};

// The stream is held by reference and must outlive the converter.
Converter::Converter(Options options, std::ostream& messages)
    : options_(std::move(options)), messages_(messages) {}

// Warnings go into the caller's text and not to the stream, so that run can put them out in the
// order of the inputs.
void Converter::warn(std::string& messages, const std::string& file, const std::string& warning) const {
    messages += "nubrix-convert: " + file + ": warning: " + warning + "\n";
}

void Converter::note(std::string& messages, const std::string& file, const std::string& note) const {
    messages += "nubrix-convert: " + file + ": note: " + note + "\n";
}

Reading Converter::read(Buffers& buffers, const std::string& input, std::optional<CLayout> layout,
                        std::string& messages, std::optional<FileIdentity>* identity) const {
    try {
        const std::optional<FileIdentity> read = readInputFile(input, buffers.input);
        if (identity != nullptr) *identity = read;
        Reading reading = readPicture(input, buffers.input, options_, layout, buffers.png);
        if (reading.uniformFromVaried) {
            const bool unlit = uniform(reading.frames.front(), 0);
            warn(messages, input,
                 std::string("every pixel came out ") + (unlit ? "unlit" : "lit") + "; " +
                     (options_.invert ? "leave out --invert" : "try --invert") +
                     ", or another --threshold than " + std::to_string(options_.render.threshold));
        }
        return reading;
    } catch (ConvertError& error) {
        throw ConvertError(error.what(), error.file().empty() ? input : error.file());
    }
}

void Converter::write(std::vector<Bitmap> frames, const std::string& input,
                      const std::optional<FileIdentity>& identity, std::string& messages,
                      const std::shared_ptr<Delivery>& delivery) {
    const Format format = options_.to != nullptr ? options_.to->format : Format::c;
    const bool pair = options_.target == nullptr && format == Format::bin;
    // An array or a GIF holds every picture, and so does the sprite sheet of --to png --frames.
    const bool single = options_.target == nullptr && format != Format::c && format != Format::gif &&
                        !(format == Format::png && options_.frames);
    // A picture file holds one picture: several go to files numbered from 1; the editor's pairs
    // as an animation's frames, NAME01 on.
    std::vector<std::vector<Bitmap>> outputs;
    if (single && frames.size() > 1) {
        for (const Bitmap& frame : frames) outputs.push_back({frame});
    } else {
        outputs.push_back(std::move(frames));
    }
    const Writer writer = options_.target != nullptr ? options_.target->write : options_.to->write;
    const bool standardOutput = options_.output == "-";
    const auto suffixOf = [&](std::size_t k) -> std::string {
        return outputs.size() == 1 ? ""
               : pair              ? frameName("", static_cast<int>(k + 1))
                                   : "-" + std::to_string(k + 1);
    };
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        const std::string suffix = suffixOf(k);
        const std::filesystem::path first =
            standardOutput ? std::filesystem::path("picture") : outputPath(options_, input, suffix);
        if (options_.target != nullptr && options_.target->imported && !standardOutput) {
            const std::string given =
                std::filesystem::path(options_.output.empty() ? input : options_.output).stem().string() +
                suffix;
            if (given != first.stem().string())
                note(messages, input,
                     "a module named '" + given + "' cannot be imported; written as " +
                         first.filename().string());
        }
        // The C targets' rule of names holds for the C and XBM formats too.
        const bool cFormat = options_.to != nullptr &&
                             (options_.to->format == Format::c || options_.to->format == Format::xbm);
        const Target* rules = options_.target != nullptr ? options_.target
                              : cFormat                  ? targetNamed("c")
                                                         : nullptr;
        ChosenName chosen{options_.name.empty() ? cIdentifier(first.stem().string()) : options_.name, {}};
        if (rules != nullptr) chosen = chosenName(chosen.name, *rules);
        if (!chosen.note.empty()) note(messages, input, chosen.note);
        Artwork artwork = optionsArtwork(options_);
        artwork.frames = std::move(outputs[k]);
        artwork.name = chosen.name;
        artwork.framed = options_.frames || artwork.frames.size() > 1;
        artwork.fileName = first.filename().string();
        const std::size_t bytes = artwork.compressed ? rleSize(artwork) : artwork.frames.size() * bitmapSize;
        if (options_.target != nullptr && options_.target->addressable != 0 &&
            bytes > options_.target->addressable) {
            const std::string limit =
                std::to_string(artwork.frames.size()) +
                (artwork.compressed ? " compressed pictures are " : " pictures are ") +
                std::to_string(bytes) + " bytes, more than the " +
                std::to_string(options_.target->addressable) +
                " bytes an 8-bit processor addresses; the assembler wraps its addresses";
            if (options_.strict) throw ConvertError(limit + " (--strict)");
            warn(messages, input, limit);
        }
        const std::string usage = options_.target != nullptr ? usageLine(*options_.target, artwork.name,
                                                                         artwork.fileName, artwork.framed)
                                                             : "";
        const auto produce = [&](Files& files) {
            if (options_.panel != nullptr) {
                files.next(".png") << previewPng(artwork.frames.front(), *options_.panel);
            } else {
                writer(artwork, usage, files);
            }
        };
        if (options_.panel != nullptr && k == 0) note(messages, input, placeOnPanel(*options_.panel));
        if (standardOutput) {
            if (!furtherExtensions_.empty() || outputs.size() != 1)
                throw ConvertError("-o - takes one file, and this output is several", "-");
            StandardOutput out;
            produce(out);
            out.flush();
            continue;
        }
        if (k == 0 && !options_.frames) {
            // Every file of every picture, claimed before the first is written.
            std::vector<std::filesystem::path> paths;
            for (std::size_t j = 0; j < outputs.size(); ++j) {
                const auto all = filesOf(outputPath(options_, input, suffixOf(j)));
                paths.insert(paths.end(), all.begin(), all.end());
            }
            claim(paths, input);
        }
        std::string placed;
        if (pair) {
            if (const auto advice = stemAdvice(first.stem().string()))
                warn(placed, first.string(),
                     "the editor cannot load this name (" + advice->reason + "); " + advice->loadable +
                         " would do");
        }
        if (delivery == nullptr) {
            // Without --force no existing file is replaced; the input never.
            outputs_.write(filesOf(first), produce, options_.force, identity);
            messages += placed;
            continue;
        }
        Placement placement{delivery, outputs_.written(filesOf(first), produce, true), std::move(messages),
                            std::move(placed)};
        messages.clear();
        delivery->handed = true;
        delivery->placer.hand(std::move(placement));
    }
}

std::string Converter::outputKey(const std::filesystem::path& path) {
    const std::string folder = path.parent_path().empty() ? "." : path.parent_path().string();
    auto [place, added] = folderKeys_.try_emplace(folder);
    if (added) {
        struct stat status {};
        place->second = ::stat(folder.c_str(), &status) == 0
                            ? std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino)
                            : std::filesystem::absolute(folder).lexically_normal().string();
    }
    return place->second + "/" + path.filename().string();
}

std::vector<std::filesystem::path> Converter::filesOf(const std::filesystem::path& first) const {
    std::vector<std::filesystem::path> paths{first};
    for (const std::string& extension : furtherExtensions_) paths.push_back(besidePath(first, extension));
    return paths;
}

void Converter::claim(const std::vector<std::filesystem::path>& paths, const std::string& input) {
    const std::lock_guard guard(claimsMutex_);
    std::vector<std::string> keys;
    for (const std::filesystem::path& path : paths) {
        keys.push_back(outputKey(path));
        const auto writer = claims_.find(keys.back());
        if (writer != claims_.end() && writer->second != input)
            throw ConvertError("it would write " + path.string() + ", which " + writer->second +
                               " writes too; nothing of it was written");
    }
    for (const std::string& key : keys) claims_.emplace(key, input);
}

std::string Converter::clashes() {
    // What the writer makes of a blank picture names its files: the extensions are always the same.
    const Writer writer = options_.target != nullptr ? options_.target->write : options_.to->write;
    Artwork blank = optionsArtwork(options_);
    blank.frames = {Bitmap{}};
    blank.name = "picture";
    blank.fileName = "picture";
    const std::vector<Piece> pieces = writtenPieces(writer, blank, "");
    for (std::size_t i = 1; i < pieces.size(); ++i) furtherExtensions_.push_back(pieces[i].extension);
    if (options_.frames || options_.output == "-") return {};
    std::map<std::string, std::size_t> writers;
    std::string messages;
    for (std::size_t i = 0; i < options_.inputs.size(); ++i) {
        for (const std::filesystem::path& path : filesOf(outputPath(options_, options_.inputs[i]))) {
            const auto [writer, added] = writers.try_emplace(outputKey(path), i);
            if (added || writer->second == i) continue;
            messages += "nubrix-convert: " + options_.inputs[writer->second] + " and " + options_.inputs[i] +
                        " would both write " + path.string() + "; nothing was converted\n";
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
    // --layout is the layout of the array written; only where none is written, of those read.
    const bool arrayOutput = options_.target != nullptr || options_.to->format == Format::c;
    const std::optional<CLayout> layout = arrayOutput ? std::nullopt : options_.layout;
    const auto failure = [&](const std::string& input, const ConvertError& error) {
        return "nubrix-convert: " + (error.file().empty() ? input : error.file()) + ": " + error.what() +
               "\n";
    };
    if (options_.frames) {
        // One array of every input's pictures: written only when every input could be read.
        Buffers buffers;
        std::string messages;
        bool failed = false;
        std::vector<Bitmap> frames;
        // A picture an input, mostly: room for them at once, not twice over while the array grows.
        frames.reserve(options_.inputs.size());
        for (const std::string& given : options_.inputs) {
            std::vector<std::string> inputs{given};
            try {
                inputs = animationFrames(given);
            } catch (const ConvertError& error) {
                messages += failure(given, error);
                failed = true;
                continue;
            }
            for (const std::string& input : inputs) {
                try {
                    const Reading reading = read(buffers, input, layout, messages, nullptr);
                    frames.insert(frames.end(), reading.frames.begin(), reading.frames.end());
                } catch (const ConvertError& error) {
                    messages += failure(input, error);
                    failed = true;
                }
            }
        }
        if (!failed) {
            try {
                write(std::move(frames), options_.inputs.front(), std::nullopt, messages);
            } catch (const ConvertError& error) {
                messages += failure(options_.inputs.front(), error);
                failed = true;
            }
        }
        messages_ << messages;
        messages_.flush();
        return failed ? 1 : 0;
    }

    // The stop signals reach this thread alone, through a descriptor; the workers never see them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    // Every signal whose default ends the process, so that none can end it in the middle of a
    // pair; a file-size limit makes a write fail as a full disk does, with its message.
    std::signal(SIGXFSZ, SIG_IGN);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                             SIGPIPE, SIGXCPU, SIGPWR, SIGIO, SIGSTKFLT}) {
        struct sigaction action {};
        // One that was ignored when the run began stays ignored.
        if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN)
            sigaddset(&stopSignals, signal);
    }
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &stopSignals, &before);
    const int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC);
    const int finished = eventfd(0, EFD_CLOEXEC);

    // Each input's messages wait until those of the inputs before it are written.
    std::mutex messagesMutex;
    std::vector<std::string> results(count);
    std::vector<bool> done(count, false);
    std::size_t written = 0;
    bool failed = false;
    const auto report = [&](std::size_t index, std::string messages, bool ok) {
        const std::lock_guard guard(messagesMutex);
        results[index] = std::move(messages);
        done[index] = true;
        failed = failed || !ok;
        while (written < count && done[written]) {
            messages_ << results[written];
            results[written].clear();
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

    const std::size_t jobs = std::min<std::size_t>(
        static_cast<std::size_t>(options_.jobs > 0 ? options_.jobs : availableProcessors()), count);
    // With more than one converting thread, their outputs are placed in turns (a thread alone
    // places its own as it goes).
    std::unique_ptr<Placer> placer;
    if (jobs > 1) {
        placer =
            std::make_unique<Placer>(placementRoom(), [&](Placement& placement, OutputFiles::KeptLock& kept) {
                Delivery& delivery = *placement.delivery;
                if (!delivery.failed) {
                    delivery.messages += placement.before;
                    delivery.failed = placement.failed;
                    if (placement.files) {
                        try {
                            outputs_.place(*placement.files, options_.force, delivery.identity, &kept);
                            delivery.messages += placement.placed;
                        } catch (const ConvertError& error) {
                            delivery.messages += failure(delivery.input, error);
                            delivery.failed = true;
                        }
                    }
                }
                // After a failure nothing more of the input is placed.
                if (placement.end) report(delivery.index, std::move(delivery.messages), !delivery.failed);
            });
    }
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        Buffers buffers;
        for (std::size_t index = next++; index < count; index = next++) {
            const std::string& input = options_.inputs[index];
            const auto delivery =
                placer ? std::make_shared<Delivery>(*placer, index, input) : std::shared_ptr<Delivery>();
            std::string messages;
            bool ok = true;
            try {
                std::optional<FileIdentity> identity;
                Reading reading = read(buffers, input, layout, messages, &identity);
                if (delivery) delivery->identity = identity;
                write(std::move(reading.frames), input, identity, messages, delivery);
            } catch (const ConvertError& error) {
                messages += failure(input, error);
                ok = false;
            }
            if (delivery && delivery->handed) {
                placer->hand({delivery, std::nullopt, std::move(messages), {}, true, !ok});
            } else {
                report(index, std::move(messages), ok);
            }
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < jobs; ++i) threads.emplace_back(work);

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
                const char* name = sigabbrev_np(signal);
                messages_ << "nubrix-convert: stopped by "
                          << (name != nullptr ? "SIG" + std::string(name) : std::to_string(signal))
                          << ": every output written is whole; the inputs not yet converted were left\n";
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
    placer.reset();
    if (signals >= 0) ::close(signals);
    if (finished >= 0) ::close(finished);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return failed ? 1 : 0;
}

int Converter::verify() {
    const std::string& file = options_.inputs[0];
    const std::string& picture = options_.inputs[1];
    Buffers buffers;
    std::string messages;
    try {
        // The file as it stands, in --layout where it names none; the picture as a conversion
        // with these options reads it.
        Options asItStands = options_;
        asItStands.invert = false;
        readInputFile(file, buffers.input);
        const Reading held = readPicture(file, buffers.input, asItStands, options_.layout, buffers.png);
        const Reading expected = read(buffers, picture, std::nullopt, messages, nullptr);
        messages_ << messages;
        if (held.frames.size() != expected.frames.size())
            throw ConvertError("holds " + std::to_string(held.frames.size()) + " pictures, " + picture + " " +
                               std::to_string(expected.frames.size()));
        for (std::size_t k = 0; k < held.frames.size(); ++k) {
            int differ = 0;
            std::string first;
            for (int y = 0; y < pictureHeight; ++y) {
                for (int x = 0; x < pictureWidth; ++x) {
                    const bool lit = bitmapPixel(held.frames[k], x, y);
                    if (lit == bitmapPixel(expected.frames[k], x, y)) continue;
                    if (differ++ == 0)
                        first = "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " +
                                (lit ? "lit" : "unlit") + " here, " + (lit ? "unlit" : "lit") + " in " +
                                picture;
                }
            }
            if (differ > 0)
                throw ConvertError(std::to_string(differ) + " pixels differ" +
                                   (held.frames.size() > 1 ? " in picture " + std::to_string(k + 1) : "") +
                                   " from " + picture + "; " + first);
        }
    } catch (const ConvertError& error) {
        messages_ << "nubrix-convert: " << (error.file().empty() ? file : error.file()) << ": "
                  << error.what() << '\n';
        messages_.flush();
        return 1;
    }
    return 0;
}

}  // namespace nubrix::convert
