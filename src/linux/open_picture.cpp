/*
 * Decides by file extension whether a picture goes through the converter, then turns such a file
 * into a bitmap, a name and a note. The caller checks the extension first, since openPicture does
 * not repeat that test. The whole file is read into memory, converted at its own size and, if that
 * fails, once more scaled to fit. What was changed or left out on the way gathers in the note.
 */
#include "linux/open_picture.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "convert/command_line.h"
#include "convert/converter.h"
#include "images/convert_error.h"
#include "images/png_format.h"
#include "targets/formats.h"

namespace nubrix::linux_host {

// An unknown extension gives null and so false; the caller then treats the argument as the name of
// a picture to load.
bool isConvertedPicture(const std::string& path) {
    const convert::FormatInfo* format = convert::formatOfExtension(path);
    return format != nullptr && format->format != convert::Format::bin &&
           format->format != convert::Format::inc;
}

OpenedPicture openPicture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": " + std::strerror(errno));
    const std::string contents{std::istreambuf_iterator<char>(in), {}};
    if (in.bad()) throw std::runtime_error(path + ": it cannot be read");
    // The converter's own defaults, as its command line gives them.
    convert::Options options = convert::parseCommandLine({"--to", "bin", path}).options;
    OpenedPicture opened;
    convert::Reading reading;
    convert::PngReader png;
    try {
        reading = convert::readPicture(path, contents, options, std::nullopt, png);
    } catch (const convert::ConvertError&) {
        // Larger than the canvas: scaled down, as --fit does. Any other fault comes again.
        options.render.fit = true;
        // This second try follows any ConvertError, so the message thrown is the one from the
        // scaled attempt.
        try {
            reading = convert::readPicture(path, contents, options, std::nullopt, png);
        } catch (const convert::ConvertError& failure) {
            throw std::runtime_error(path + ": " + failure.what());
        }
        opened.note = "scaled down to fit the canvas, as nubrix-convert --fit does";
    }
    if (reading.frames.empty()) throw std::runtime_error(path + ": no picture in it");
    // Only the first frame is kept; the check above makes front() valid.
    opened.bitmap = reading.frames.front();
    const auto addNote = [&](const std::string& note) {
        opened.note += (opened.note.empty() ? "" : "; ") + note;
    };
    if (reading.frames.size() > 1)
        addNote("the first of its " + std::to_string(reading.frames.size()) + " pictures");
    if (reading.uniformFromVaried)
        addNote("every pixel came out alike: nubrix-convert --invert or --threshold may do better");
    // Only the last extension goes: "art/cat.v2.png" gives "cat.v2".
    const std::string stem = std::filesystem::path(path).stem().string();
    opened.name = stem;
    if (const auto advice = convert::stemAdvice(stem)) {
        opened.name = advice->loadable;
        addNote("named " + advice->loadable + ", as '" + stem + "' is no name the editor can save under (" +
                advice->reason + ")");
    }
    return opened;
}

}  // namespace nubrix::linux_host
