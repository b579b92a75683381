#include "targets/formats.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "images/bmp_format.h"
#include "targets/c_array.h"
#include "images/editor_files.h"
#include "images/gif_format.h"
#include "images/pbm_format.h"
#include "images/png_format.h"
#include "images/xbm_format.h"
#include "images/letter_case.h"

namespace nubrix::convert {
namespace {

std::vector<Piece> writeEditorPair(const Artwork& artwork, std::string_view) {
    const Bitmap& bitmap = artwork.frames.front();
    return {{".BIN", std::string(bitmap.begin(), bitmap.end())}, {".INC", listingText(bitmap)}};
}

// Frames (--frames) as a sprite sheet.
std::vector<Piece> writePngFile(const Artwork& artwork, std::string_view) {
    const int columns = artwork.columns > 0 ? artwork.columns : static_cast<int>(artwork.frames.size());
    return {{".png", writePngSheet(artwork.frames, columns, artwork.scale, false)}};
}
std::vector<Piece> writeGifFile(const Artwork& artwork, std::string_view) {
    return {{".gif", writeGif(artwork.frames, artwork.scale, artwork.rate, false)}};
}
std::vector<Piece> writePbmFile(const Artwork& artwork, std::string_view) {
    return {{".pbm", writePbm(artwork.frames.front(), false)}};
}
std::vector<Piece> writeXbmFile(const Artwork& artwork, std::string_view) {
    return {{".xbm", writeXbm(artwork.frames.front(), artwork.name, false)}};
}
std::vector<Piece> writeBmpFile(const Artwork& artwork, std::string_view) {
    return {{".bmp", writeBmp(artwork.frames.front(), false)}};
}

// A .h file is a header, any other a source file of the one definition.
std::vector<Piece> writeCFile(const Artwork& artwork, std::string_view usage) {
    const std::string extension = std::filesystem::path(artwork.fileName).extension().string();
    const bool header = extension == ".h" || extension == ".H";
    return {{".c", writeC(artwork, header ? CStyle::header : CStyle::source, usage)}};
}

ArrayFile readEditorBitmap(std::string_view bytes) { return {{readBitmapFile(bytes)}, std::nullopt}; }
ArrayFile readEditorListing(std::string_view text) { return {{readListing(text)}, CLayout::rows}; }

}  // namespace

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
     readAssembly,
     nullptr,
     ""},
});
constinit const std::span<const FormatInfo> formats{formatRows};

const FormatInfo* formatOfExtension(std::string_view fileName) {
    const std::string extension = lowerCase(std::filesystem::path(fileName).extension().string());
    for (const FormatInfo& info : formats) {
        if (!extension.empty() &&
            std::find(info.extensions.begin(), info.extensions.end(), extension) != info.extensions.end())
            return &info;
    }
    return nullptr;
}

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
    return formats.front();
}

}  // namespace nubrix::convert
