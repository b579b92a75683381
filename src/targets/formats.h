#pragma once
// The file formats nubrix-convert reads and writes, one row each: the name --to takes, the
// extensions an input is known by, the reader and the writer.
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "images/artwork.h"
#include "images/grey_image.h"

namespace nubrix::convert {

enum class Format { bin, inc, png, pbm, xbm, bmp, gif, c, python, rust, assembly };

struct FormatInfo {
    Format format;
    std::string_view name;
    std::array<std::string_view, 3> extensions;  // lower case, with the dot; "" fills the rest
    std::string_view help;
    // A picture of any size and grey levels, with `invert` its levels swapped; or the bytes of an
    // array. One of the two, or neither for a format of several pictures read in its own way (GIF).
    GreyImage (*readImage)(std::string_view bytes, bool invert);
    ArrayFile (*readArray)(std::string_view bytes);
    // For --to: the writer and the extension of what it writes; none where the format is only
    // read, or written through a target.
    Writer write;
    std::string_view outputExtension;
};

extern const std::span<const FormatInfo> formats;

// The writers of --to png (several frames as a sprite sheet) and --to gif, the table's own, for
// the page's converter, which takes them without the table and so without the readers.
void writePngFile(const Artwork& artwork, std::string_view usage, Files& files);
void writeGifFile(const Artwork& artwork, std::string_view usage, Files& files);

// The format of a file name's extension, in either case.
const FormatInfo* formatOfExtension(std::string_view fileName);
const FormatInfo* formatNamed(std::string_view name);
const FormatInfo& formatInfo(Format format);

}  // namespace nubrix::convert
