/*
 * A constant table ties each file format to its reader and writer through function pointers, and
 * three lookups find a row by file extension, by output name or by enum value. The small functions
 * around it adapt codecs of differing signatures to the shapes the table expects: a reader turns
 * bytes into an ArrayFile, and a writer asks the Files set for a sink by extension and fills it. A
 * null pointer in a row means the format has no such route, so callers must test it before
 * calling.
 */
#include "targets/formats.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "images/bmp_format.h"
#include "images/convert_error.h"
#include "targets/c_array.h"
#include "targets/rle.h"
#include "images/editor_files.h"
#include "images/gif_format.h"
#include "images/pbm_format.h"
#include "images/png_format.h"
#include "images/xbm_format.h"
#include "images/letter_case.h"

namespace nubrix::convert {
namespace {

// One call produces both files from the first frame, which is why the listing's own row has no
// writer. The artwork must hold at least one frame, since front() on an empty container is
// undefined.
void writeEditorPair(const Artwork& artwork, std::string_view, Files& files) {
    const Bitmap& bitmap = artwork.frames.front();
    // The view carries an explicit length, so zero bytes inside the bitmap are written instead of
    // ending the text.
    files.next(".BIN") << std::string_view(reinterpret_cast<const char*>(bitmap.data()), bitmap.size());
    files.next(".INC") << listingText(bitmap);
}

// Like the XBM and BMP writers below, this takes the first frame alone; later frames of an
// animation are not written.
void writePbmFile(const Artwork& artwork, std::string_view, Files& files) {
    files.next(".pbm") << writePbm(artwork.frames.front(), false);
}
void writeXbmFile(const Artwork& artwork, std::string_view, Files& files) {
    files.next(".xbm") << writeXbm(artwork.frames.front(), artwork.name, false);
}
void writeBmpFile(const Artwork& artwork, std::string_view, Files& files) {
    files.next(".bmp") << writeBmp(artwork.frames.front(), false);
}

// A .h file is a header, any other a source file of the one definition.
void writeCFile(const Artwork& artwork, std::string_view usage, Files& files) {
    // Only these two spellings select a header: "logo.h" does, while "logo.hpp" or a name without
    // an extension gives a source definition.
    const std::string extension = std::filesystem::path(artwork.fileName).extension().string();
    const bool header = extension == ".h" || extension == ".H";
    writeC(artwork, header ? CStyle::header : CStyle::source, usage, files.next(".c"));
}

// An assembler include, compressed or not: the compressed bytes follow the label NAME_rle (or
// NAME_rle_columns), after the decoder.
ArrayFile readAssemblyFile(std::string_view text) {
    const std::optional<bool> byColumns = compressionNamedInText(text);
    // Without a compression named in the text there is no decoder to skip, and the plain reader
    // takes the whole file.
    if (!byColumns) return readAssembly(text);
    const std::string label = *byColumns ? "_rle_columns" : "_rle";
    std::size_t line = 0;
    while (line < text.size()) {
        const std::size_t end = std::min(text.find('\n', line), text.size());
        std::string_view first = text.substr(line, end - line);
        // Cuts the line to its first word, so "logo_rle: .byte 1" leaves "logo_rle". An indented
        // line leaves nothing and is passed over.
        first = first.substr(0, first.find_first_of(": \t\r;"));
        // On a match, line stays at the start of the label's line. The two suffixes can't be
        // confused, as a name ending in "_rle_columns" does not end in "_rle".
        if (!first.empty() && lowerCase(first).ends_with(label)) break;
        line = end + 1;
    }
    ArrayFile file;
    // Taken from the untouched text, because the blanking below would wipe out a layout named
    // above the label.
    file.layout = layoutNamedInText(text);
    // The lines before the label (the decoder) left blank, so that an error names its own line.
    std::string data(text);
    // The bound matters when no label was found: 10 characters without a newline leave line at 11,
    // one past the end, and the whole copy is blanked.
    for (std::size_t at = 0; at < std::min(line, data.size()); ++at)
        if (data[at] != '\n') data[at] = ' ';
    try {
        file.frames = rleExpand(readAssemblyValues(data), *byColumns);
    } catch (const ConvertError& error) {
        // A value's error names its line already; one of the whole data, the last line.
        const std::string_view reason = error.what();
        // The bare throw passes on the original exception, so its line number is not prefixed a
        // second time.
        if (reason.substr(0, 5) == "line ") throw;
        throw ConvertError("line " + std::to_string(std::count(text.begin(), text.end(), '\n') + 1) + ": " +
                           std::string(reason));
    }
    return file;
}

// Raw bytes say nothing of their layout, so it is left unset; the listing below is always by rows.
ArrayFile readEditorBitmap(std::string_view bytes) { return {{readBitmapFile(bytes)}, std::nullopt}; }
ArrayFile readEditorListing(std::string_view text) { return {{readListing(text)}, CLayout::rows}; }

}  // namespace

// Frames (--frames) as a sprite sheet.
void writePngFile(const Artwork& artwork, std::string_view, Files& files) {
    // A column count of 0 or less puts the frames side by side: 6 frames then ask for 6 columns.
    const int columns = artwork.columns > 0 ? artwork.columns : static_cast<int>(artwork.frames.size());
    files.next(".png") << writePngSheet(artwork.frames, columns, artwork.scale, false);
}
void writeGifFile(const Artwork& artwork, std::string_view, Files& files) {
    files.next(".gif") << writeGif(artwork.frames, artwork.scale, artwork.rate, false);
}

// The table's rows; its length is theirs.
constexpr auto formatRows = std::to_array<FormatInfo>({
    {Format::bin,
     "bin",
     {".bin"},
     "the editor's bitmap, 768 bytes (written with its listing)",
     nullptr,
     readEditorBitmap,
     writeEditorPair,
     ".BIN"},
    {Format::inc,
     "inc",
     {".inc"},
     "the editor's listing, 64 lines of DB",
     nullptr,
     readEditorListing,
     nullptr,
     ""},
    {Format::png, "png", {".png"}, "PNG, any colour type and depth", readPng, nullptr, writePngFile, ".png"},
    {Format::pbm, "pbm", {".pbm"}, "PBM, plain or raw", readPbm, nullptr, writePbmFile, ".pbm"},
    {Format::xbm, "xbm", {".xbm"}, "X11 bitmap", readXbm, nullptr, writeXbmFile, ".xbm"},
    {Format::bmp, "bmp", {".bmp"}, "Windows bitmap, 1 bit a pixel", readBmp, nullptr, writeBmpFile, ".bmp"},
    {Format::gif,
     "gif",
     {".gif"},
     "GIF, an animation's frames each a picture",
     nullptr,
     nullptr,
     writeGifFile,
     ".gif"},
    {Format::c, "c", {".c", ".h"}, "a C array", nullptr, readArrayText, writeCFile, ".c"},
    {Format::python, "py", {".py"}, "a MicroPython bytearray", nullptr, readArrayText, nullptr, ""},
    {Format::rust, "rs", {".rs"}, "a Rust array", nullptr, readArrayText, nullptr, ""},
    {Format::assembly,
     "asm",
     {".s", ".asm", ".a"},
     "an assembler include of data directives",
     nullptr,
     readAssemblyFile,
     nullptr,
     ""},
});
// constinit makes the compiler set the span up before any dynamic initialiser runs, so static
// objects elsewhere never find it empty.
constinit const std::span<const FormatInfo> formats{formatRows};

const FormatInfo* formatOfExtension(std::string_view fileName) {
    const std::string extension = lowerCase(std::filesystem::path(fileName).extension().string());
    for (const FormatInfo& info : formats) {
        // Unused extension slots hold "", so without the emptiness test a name such as "README"
        // would match the first row. The name is already in lower case here, as the table's
        // entries are.
        if (!extension.empty() &&
            std::find(info.extensions.begin(), info.extensions.end(), extension) != info.extensions.end())
            return &info;
    }
    return nullptr;
}

// Matches names exactly, case included, and skips rows without a writer: "py" gives null although
// the table has that row.
const FormatInfo* formatNamed(std::string_view name) {
    for (const FormatInfo& info : formats) {
        if (info.write != nullptr && info.name == name) return &info;
    }
    return nullptr;
}

const FormatInfo& formatInfo(Format format) {
    for (const FormatInfo& info : formats) {
        if (info.format == format) return info;
    }
    // Reached only by a value outside the enumerators, since each of them has a row. A new
    // enumerator needs its row too, or it would silently be treated as the first format.
    return formats.front();
}

}  // namespace nubrix::convert
