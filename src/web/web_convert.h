#pragma once
// Files put on drive C: from the page, made into the editor's bitmap by the converter's own
// readers, placement and threshold, so that each upload becomes a whole .BIN and .INC pair. The
// browser decodes a PNG itself, in place of libpng.
#include <cstdint>
#include <string_view>

#include "picture/picture_format.h"

namespace nubrix::web {

enum class UploadFormat : std::uint8_t { decodedPng, pbm, xbm, bitmap, listing };

// `bytes`: for decodedPng the browser's pixels, RGBA with 8 bits a channel and no premultiplied
// alpha, `width` x `height`; otherwise the file as it stands (the size is read from it). A picture
// larger than the editor's is scaled down to fit. Throws convert::ConvertError.
Bitmap convertUpload(UploadFormat format, std::string_view bytes, int width, int height);

}  // namespace nubrix::web
