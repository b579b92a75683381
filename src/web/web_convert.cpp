#include "web/web_convert.h"

#include "images/convert_error.h"
#include "images/editor_files.h"
#include "images/pbm_format.h"
#include "images/render.h"
#include "images/xbm_format.h"

namespace nubrix::web {
namespace {

// What the converter's PNG reader makes of a decoded pixel: its grey level, and opaque when its
// alpha is at least half.
convert::GreyImage greyOfRgba(std::string_view rgba, int width, int height) {
    convert::checkImageSize(width, height);
    convert::GreyImage image(width, height);
    if (rgba.size() != image.levels.size() * 4)
        throw convert::ConvertError("the decoded picture is incomplete");
    for (std::size_t i = 0; i < image.levels.size(); ++i) {
        const auto red = static_cast<std::uint8_t>(rgba[i * 4]);
        const auto green = static_cast<std::uint8_t>(rgba[i * 4 + 1]);
        const auto blue = static_cast<std::uint8_t>(rgba[i * 4 + 2]);
        const auto alpha = static_cast<std::uint8_t>(rgba[i * 4 + 3]);
        const auto level = static_cast<std::uint8_t>(convert::greyOfColour(red, green, blue));
        image.opaque[i] = alpha >= 128 ? 1 : 0;
        image.levels[i] = image.opaque[i] != 0 ? level : 0;
    }
    return image;
}

}  // namespace

Bitmap convertUpload(UploadFormat format, std::string_view bytes, int width, int height) {
    if (bytes.empty()) throw convert::ConvertError("the file is empty");
    if (format == UploadFormat::bitmap) return convert::readBitmapFile(bytes);
    if (format == UploadFormat::listing) return convert::readListing(bytes);
    const convert::GreyImage image = format == UploadFormat::decodedPng ? greyOfRgba(bytes, width, height)
                                     : format == UploadFormat::pbm      ? convert::readPbm(bytes, false)
                                                                        : convert::readXbm(bytes, false);
    // nubrix-convert's defaults, and --fit for a picture larger than the editor's.
    convert::RenderOptions options;
    options.background = convert::Background::automatic;
    options.fit = image.width > pictureWidth || image.height > pictureHeight;
    return convert::renderBitmap(image, options);
}

}  // namespace nubrix::web
