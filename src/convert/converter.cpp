#include "convert/converter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "convert/convert_error.h"
#include "convert/editor_files.h"
#include "convert/pbm_format.h"
#include "convert/png_format.h"
#include "convert/xbm_format.h"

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

std::filesystem::path withExtension(std::filesystem::path path, const std::string& extension) {
    path += extension;
    return path;
}

}  // namespace

Bitmap readPicture(const std::string& name, const std::string& contents, bool invert,
                   const RenderOptions& render) {
    const std::string extension = std::filesystem::path(name).extension().string();
    const std::optional<Format> format = formatOfName(name);
    if (!format || *format == Format::c)
        throw ConvertError(
            "cannot tell the format from the name; inputs end in .BIN, .INC, .PNG, .PBM or .XBM");
    if (contents.empty()) throw ConvertError("the file is empty");
    switch (*format) {
    case Format::bin:
        return extension.size() == 4 && (extension[1] == 'i' || extension[1] == 'I')
                   ? readListing(contents)
                   : readBitmapFile(contents);
    case Format::png:
        return renderBitmap(readPng(contents, invert), render);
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

Converter::Converter(Options options, mode_t umask, std::ostream& messages)
    : options_(std::move(options)), umask_(umask), messages_(messages) {}

int Converter::run() {
    int status = 0;
    for (const std::string& input : options_.inputs) {
        try {
            convert(input);
        } catch (const ConvertError& error) {
            messages_ << "nubrix-convert: " << (error.file().empty() ? input : error.file()) << ": "
                      << error.what() << '\n';
            status = 1;
        }
    }
    messages_.flush();
    return status;
}

Bitmap Converter::readInput(const std::string& input) const {
    return readPicture(input, readFile(input), options_.invert, options_.render);
}

std::vector<OutputFile> Converter::encode(const Bitmap& bitmap, const std::string& input) const {
    const std::vector<std::filesystem::path> paths = outputPaths(options_, input);
    // Without --force no existing file is replaced, the input neither.
    for (const std::filesystem::path& path : paths) {
        std::error_code ignored;
        if (options_.force && std::filesystem::equivalent(path, input, ignored))
            throw ConvertError("is the input itself, which is not replaced", path.string());
    }
    const std::string name = cIdentifier(paths.front().stem().string());
    switch (*options_.to) {
    case Format::bin:
        return {{paths[0], std::string(bitmap.begin(), bitmap.end())}, {paths[1], listingText(bitmap)}};
    case Format::png:
        return {{paths[0], writePng(bitmap, options_.scale, options_.invert)}};
    case Format::pbm:
        return {{paths[0], writePbm(bitmap, options_.invert)}};
    case Format::xbm:
        return {{paths[0], writeXbm(bitmap, name, options_.invert)}};
    case Format::c:
        return {{paths[0], writeCArray(bitmap, name, options_.layout)}};
    }
    return {};
}

void Converter::convert(const std::string& input) {
    const Bitmap bitmap = readInput(input);
    writeOutputs(encode(bitmap, input), options_.force, umask_);
}

}  // namespace nubrix::convert
