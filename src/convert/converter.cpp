#include "convert/converter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "convert/c_array.h"
#include "convert/convert_error.h"
#include "convert/editor_files.h"
#include "convert/letter_case.h"
#include "files/file_name.h"

namespace nubrix::convert {
namespace {

// Larger inputs are refused before they are read.
constexpr off_t maxInputBytes = 64 * 1024 * 1024;

std::string readFile(const std::string& name) {
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) throw ConvertError(std::string("cannot read: ") + std::strerror(errno));
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
        ::close(descriptor);
        throw ConvertError(std::string("cannot read: ") +
                           (error != 0 ? std::strerror(error) : "not a file"));
    }
    if (status.st_size > maxInputBytes) {
        ::close(descriptor);
        throw ConvertError("the file is larger than " + std::to_string(maxInputBytes / 1024 / 1024) +
                           " MiB");
    }
    std::string contents(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::read(descriptor, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const int error = errno;
    ::close(descriptor);
    if (done != contents.size()) throw ConvertError(std::string("cannot read: ") + std::strerror(error));
    return contents;
}

bool isLower(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; });
}

Bitmap inverted(Bitmap bitmap) {
    for (auto& byte : bitmap) byte = static_cast<std::uint8_t>(~byte);
    return bitmap;
}

bool uniform(const Bitmap& bitmap, std::uint8_t byte) {
    return std::all_of(bitmap.begin(), bitmap.end(), [&](std::uint8_t b) { return b == byte; });
}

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
                    std::optional<CLayout> layout) {
    const FormatInfo* format = formatOfExtension(name);
    if (format == nullptr)
        throw ConvertError("cannot tell the format from the name; inputs end in " + inputList());
    if (contents.empty()) throw ConvertError("the file is empty");
    Reading reading;
    if (format->readImage != nullptr) {
        // The levels come swapped with --invert, and with them what dark and light are.
        RenderOptions render = options.render;
        if (options.invert && render.background != Background::automatic)
            render.background = render.background == Background::dark ? Background::light : Background::dark;
        const GreyImage image = format->readImage(contents, options.invert);
        const Bitmap bitmap = renderBitmap(image, render);
        reading.frames.push_back(bitmap);
        const auto differs = [&](std::size_t i) {
            return image.levels[i] != image.levels[0] || image.opaque[i] != image.opaque[0];
        };
        std::size_t i = 1;
        while (i < image.levels.size() && !differs(i)) ++i;
        reading.uniformFromVaried = (uniform(bitmap, 0) || uniform(bitmap, 0xFF)) && i < image.levels.size();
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

std::filesystem::path outputPath(const Options& options, const std::string& input, const std::string& suffix) {
    const bool pair = options.to != nullptr && options.to->format == Format::bin;
    const std::string extension =
        std::string(options.target != nullptr ? options.target->extension : options.to->outputExtension);
    if (!options.output.empty()) {
        std::filesystem::path output = options.output;
        const std::string given = output.extension().string();
        if (pair) {
            // NAME, NAME.BIN or NAME.INC: the pair takes the case of the extension given.
            const FormatInfo* format = formatOfExtension(output.string());
            const bool editorFile = format != nullptr && (format->format == Format::bin || format->format == Format::inc);
            if (editorFile) output.replace_extension();
            output += suffix;
            output += editorFile && isLower(given) ? lowerCase(extension) : extension;
            return output;
        }
        if (suffix.empty()) return output;
        output.replace_extension();
        output += suffix;
        output += given;
        return output;
    }
    const std::filesystem::path in = input;
    const std::filesystem::path folder =
        options.outputDir.empty() ? in.parent_path() : std::filesystem::path(options.outputDir);
    std::filesystem::path path = folder / in.stem();
    path += suffix;
    path += extension;
    return path;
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
    return StemAdvice{refused ? "a character the editor's file names refuse"
                              : "more than eight letters",
                      loadable};
}

Converter::Converter(Options options, mode_t umask, std::ostream& messages)
    : options_(std::move(options)), umask_(umask), messages_(messages) {}

void Converter::warn(const std::string& file, const std::string& warning) const {
    messages_ << "nubrix-convert: " << file << ": warning: " << warning << '\n';
}

Reading Converter::read(const std::string& input, std::optional<CLayout> layout) const {
    try {
        Reading reading = readPicture(input, readFile(input), options_, layout);
        if (reading.uniformFromVaried) {
            const bool unlit = uniform(reading.frames.front(), 0);
            warn(input, std::string("every pixel came out ") + (unlit ? "unlit" : "lit") + "; " +
                                (options_.invert ? "leave out --invert" : "try --invert") +
                                ", or another --threshold than " + std::to_string(options_.render.threshold));
        }
        return reading;
    } catch (ConvertError& error) {
        throw ConvertError(error.what(), error.file().empty() ? input : error.file());
    }
}

void Converter::write(const std::vector<Bitmap>& frames, const std::string& input) {
    const bool single = options_.target == nullptr && options_.to->format != Format::c;
    // A picture file holds one picture: several go to files numbered from 1.
    std::vector<std::vector<Bitmap>> outputs;
    if (single && frames.size() > 1) {
        for (const Bitmap& frame : frames) outputs.push_back({frame});
    } else {
        outputs.push_back(frames);
    }
    const Writer writer = options_.target != nullptr ? options_.target->write : options_.to->write;
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        const std::string suffix = outputs.size() > 1 ? "-" + std::to_string(k + 1) : "";
        const std::filesystem::path first = outputPath(options_, input, suffix);
        // Without --force no existing file is replaced, the input neither.
        std::error_code ignored;
        if (options_.force && std::filesystem::equivalent(first, input, ignored))
            throw ConvertError("is the input itself, which is not replaced", first.string());
        Artwork artwork;
        artwork.frames = outputs[k];
        artwork.name = options_.name.empty() ? cIdentifier(first.stem().string()) : options_.name;
        artwork.layout = options_.outputLayout();
        artwork.scale = options_.scale;
        artwork.framed = options_.frames || outputs[k].size() > 1;
        artwork.fileName = first.filename().string();
        const std::string usage =
            options_.target != nullptr ? usageLine(*options_.target, artwork.name, artwork.fileName) : "";
        const std::vector<Piece> pieces = writer(artwork, usage);
        std::vector<OutputFile> files;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const std::filesystem::path path = i == 0 ? first : besidePath(first, pieces[i].extension);
            if (i > 0 && options_.force && std::filesystem::equivalent(path, input, ignored))
                throw ConvertError("is the input itself, which is not replaced", path.string());
            files.push_back({path, pieces[i].contents});
        }
        writeOutputs(files, options_.force, umask_);
        if (options_.to != nullptr && options_.to->format == Format::bin) {
            if (const auto advice = stemAdvice(first.stem().string()))
                warn(first.string(), "the editor cannot load this name (" + advice->reason + "); " +
                                         advice->loadable + " would do");
        }
    }
}

int Converter::run() {
    int status = 0;
    // --layout is the layout of the array written; only where none is written, of those read.
    const bool arrayOutput = options_.target != nullptr || options_.to->format == Format::c;
    const std::optional<CLayout> layout = arrayOutput ? std::nullopt : options_.layout;
    const auto report = [&](const std::string& input, const ConvertError& error) {
        messages_ << "nubrix-convert: " << (error.file().empty() ? input : error.file()) << ": "
                  << error.what() << '\n';
        status = 1;
    };
    if (options_.frames) {
        // One array of every input's pictures: written only when every input could be read.
        std::vector<Bitmap> frames;
        for (const std::string& input : options_.inputs) {
            try {
                const Reading reading = read(input, layout);
                frames.insert(frames.end(), reading.frames.begin(), reading.frames.end());
            } catch (const ConvertError& error) {
                report(input, error);
            }
        }
        if (status == 0) {
            try {
                write(frames, options_.inputs.front());
            } catch (const ConvertError& error) {
                report(options_.inputs.front(), error);
            }
        }
    } else {
        for (const std::string& input : options_.inputs) {
            try {
                write(read(input, layout).frames, input);
            } catch (const ConvertError& error) {
                report(input, error);
            }
        }
    }
    messages_.flush();
    return status;
}

int Converter::verify() {
    const std::string& file = options_.inputs[0];
    const std::string& picture = options_.inputs[1];
    try {
        // The file as it stands, in --layout where it names none; the picture as a conversion
        // with these options reads it.
        Options asItStands = options_;
        asItStands.invert = false;
        const Reading held = readPicture(file, readFile(file), asItStands, options_.layout);
        const Reading expected = read(picture, std::nullopt);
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
                                (lit ? "lit" : "unlit") + " here, " + (lit ? "unlit" : "lit") + " in " + picture;
                }
            }
            if (differ > 0)
                throw ConvertError(std::to_string(differ) + " pixels differ" +
                                   (held.frames.size() > 1 ? " in picture " + std::to_string(k + 1) : "") +
                                   " from " + picture + "; " + first);
        }
    } catch (const ConvertError& error) {
        messages_ << "nubrix-convert: " << (error.file().empty() ? file : error.file()) << ": " << error.what()
                  << '\n';
        messages_.flush();
        return 1;
    }
    return 0;
}

}  // namespace nubrix::convert
