#pragma once
// Files put on drive C: from the page, made into the editor's bitmap by the converter's own
// readers, placement and threshold, so that each upload becomes a whole .BIN and .INC pair (the
// browser decodes an uploaded PNG); and the files the page exports, by nubrix-convert's writers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "picture/picture_format.h"

namespace nubrix::web {

enum class UploadFormat : std::uint8_t { decodedPng, pbm, xbm, bitmap, listing };

// `bytes`: for decodedPng the browser's pixels, RGBA with 8 bits a channel and no premultiplied
// alpha, `width` x `height`; otherwise the file as it stands (the size is read from it). A picture
// larger than the editor's is scaled down to fit. Throws convert::ConvertError.
Bitmap convertUpload(UploadFormat format, std::string_view bytes, int width, int height);

// What nubrix-convert writes for the bitmap of drive C:'s STEM.BIN with --target TARGET (and
// --layout LAYOUT, unless empty): the first piece the file STEM plus the target's extension, a
// second one beside it. Throws convert::ConvertError for a target or layout it does not take.
struct ExportedFile {
    std::string extension;
    std::string contents;
};
std::vector<ExportedFile> exportPicture(const Bitmap& bitmap, std::string_view stem, std::string_view target,
                                        std::string_view layout);

// What nubrix-convert writes with --to FORMAT (png or gif) for `frames`: one picture, or an
// animation's frames (--frames: a GIF, or a sprite sheet of `columns` frames a row, 0 for all in
// one), each pixel `scale` x `scale` (1 to 32), a GIF at `rate` frames a second (1 to 30). Throws
// convert::ConvertError for a format it does not write this way, or a number out of range.
std::string exportImage(const std::vector<Bitmap>& frames, std::string_view format, int scale, int rate,
                        int columns);

// The targets and layouts for the page's export, a JSON object: "targets", each with its name,
// help, extension, default layout and the layouts it takes, and "layouts", each with its name and
// help.
std::string exportChoices();

}  // namespace nubrix::web
