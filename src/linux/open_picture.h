#pragma once
// `nubrix PICTURE.png` (PBM, XBM, BMP, a C array ...): a picture of another format, read as
// nubrix-convert reads it, for the editor to type onto the canvas under a name it can save.
#include <optional>
#include <string>

#include "picture/picture_format.h"

namespace nubrix::linux_host {

struct OpenedPicture {
    Bitmap bitmap{};
    std::string name;  // the file's stem, or the nearest base name the editor can save under
    std::string note;  // what the user should know (a name changed, a picture scaled ...); "" for nothing
};

// A file name whose extension is a format the converter reads, other than the editor's own files.
bool isConvertedPicture(const std::string& path);

// Reads the picture with nubrix-convert's defaults (its threshold, the automatic background), and
// as --fit does when it is larger than the canvas. Throws std::runtime_error with the reason.
OpenedPicture openPicture(const std::string& path);

}  // namespace nubrix::linux_host
