#pragma once
// Files put on drive C: from the page, made into the editor's bitmap by the converter's own
// readers, placement and threshold, so that each upload becomes a whole .BIN and .INC pair. The
// browser decodes a PNG itself, in place of libpng.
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

// The targets and layouts for the page's export, a JSON object: "targets", each with its name,
// help, extension, default layout and the layouts it takes, and "layouts", each with its name and
// help.
std::string exportChoices();

}  // namespace nubrix::web
