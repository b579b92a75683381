// The page's converter, a module of its own that the page loads at its first upload, listing or
// export, so that the editor's module stays small. The page calls nubrix_convert and
// nubrix_listing for the files it puts on drive C: itself, and nubrix_export, nubrix_export_image
// and nubrix_frames for the files it exports; each answer goes to Module.page.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "picture/picture_format.h"
#include "targets/c_array.h"
#include "targets/targets.h"
#include "web/web_convert.h"

namespace {

// clang-format off
EM_JS(void, giveResult, (int failed, const char* bytes, int length), {
    Module.page.takeResult(failed !== 0, HEAPU8.slice(bytes, bytes + length));
});
EM_JS(void, givePiece, (const char* extension, const char* bytes, int length), {
    Module.page.takePiece(UTF8ToString(extension), HEAPU8.slice(bytes, bytes + length));
});
// clang-format on

}  // namespace

// An upload in the format numbered as web::UploadFormat: the page gets the 768 bytes of its
// bitmap, or the converter's message.
extern "C" EMSCRIPTEN_KEEPALIVE void nubrix_convert(int format, const char* bytes, int length, int width,
                                                    int height) {
    try {
        const nubrix::Bitmap bitmap = nubrix::web::convertUpload(
            static_cast<nubrix::web::UploadFormat>(format),
            std::string_view(bytes, static_cast<std::size_t>(length)), width, height);
        giveResult(0, reinterpret_cast<const char*>(bitmap.data()), static_cast<int>(bitmap.size()));
    } catch (const std::exception& error) {  // the converter's message, or no memory for the picture
        const std::string_view message = error.what();
        giveResult(1, message.data(), static_cast<int>(message.size()));
    }
}

// The listing of a 768-byte bitmap, as a save writes it.
extern "C" EMSCRIPTEN_KEEPALIVE void nubrix_listing(const std::uint8_t* bytes) {
    nubrix::Bitmap bitmap;
    std::copy(bytes, bytes + bitmap.size(), bitmap.begin());
    const std::string listing = nubrix::listingText(bitmap);
    giveResult(0, listing.data(), static_cast<int>(listing.size()));
}

// The files nubrix-convert writes for the bitmap of STEM.BIN and a target (layout: "" for the
// target's own): each piece to the page, then an empty result; or the converter's message.
extern "C" EMSCRIPTEN_KEEPALIVE void nubrix_export(const std::uint8_t* bytes, const char* stem,
                                                   const char* target, const char* layout) {
    try {
        nubrix::Bitmap bitmap;
        std::copy(bytes, bytes + bitmap.size(), bitmap.begin());
        const std::vector<nubrix::web::ExportedFile> pieces =
            nubrix::web::exportPicture(bitmap, stem, target, layout);
        for (const nubrix::web::ExportedFile& piece : pieces)
            givePiece(piece.extension.c_str(), piece.contents.data(),
                      static_cast<int>(piece.contents.size()));
        giveResult(0, "", 0);
    } catch (const std::exception& error) {
        const std::string_view message = error.what();
        giveResult(1, message.data(), static_cast<int>(message.size()));
    }
}

// What nubrix-convert writes with --to FORMAT (png, gif) for `count` bitmaps of 768 bytes one
// after the other: one picture, or an animation's frames as with --frames (web::exportImage); or
// the converter's message.
extern "C" EMSCRIPTEN_KEEPALIVE void nubrix_export_image(const std::uint8_t* frames, int count,
                                                         const char* format, int scale, int rate,
                                                         int columns) {
    try {
        std::vector<nubrix::Bitmap> bitmaps(static_cast<std::size_t>(std::max(count, 0)));
        for (std::size_t k = 0; k < bitmaps.size(); ++k)
            std::copy_n(frames + k * bitmaps[k].size(), bitmaps[k].size(), bitmaps[k].begin());
        const std::string file = nubrix::web::exportImage(bitmaps, format, scale, rate, columns);
        giveResult(0, file.data(), static_cast<int>(file.size()));
    } catch (const std::exception& error) {
        const std::string_view message = error.what();
        giveResult(1, message.data(), static_cast<int>(message.size()));
    }
}

// The targets and layouts the export offers (web::exportChoices), as JSON.
extern "C" EMSCRIPTEN_KEEPALIVE void nubrix_export_choices() {
    const std::string choices = nubrix::web::exportChoices();
    giveResult(0, choices.data(), static_cast<int>(choices.size()));
}

// The names of the targets, one a line, for the page's choice of an export.
extern "C" EMSCRIPTEN_KEEPALIVE void nubrix_targets() {
    std::string names;
    for (const nubrix::convert::Target& target : nubrix::convert::targets)
        names += std::string(target.name) + "\n";
    giveResult(0, names.data(), static_cast<int>(names.size()));
}

// An animation's frames, `count` bitmaps of 768 bytes one after the other, as the first file of
// the target named `target` writes them for --frames, the array called `name`: its file name
// (stem and the target's extension), a line end, then its contents.
extern "C" EMSCRIPTEN_KEEPALIVE void nubrix_frames(const char* target, const char* name,
                                                   const std::uint8_t* frames, int count) {
    const nubrix::convert::Target* row = nubrix::convert::targetNamed(target);
    if (row == nullptr || count <= 0) {
        const std::string_view message = "no such target, or no frame";
        giveResult(1, message.data(), static_cast<int>(message.size()));
        return;
    }
    nubrix::convert::Artwork artwork;
    for (int k = 0; k < count; ++k) {
        nubrix::Bitmap bitmap;
        std::copy_n(frames + static_cast<std::ptrdiff_t>(k) * 768, bitmap.size(), bitmap.begin());
        artwork.frames.push_back(bitmap);
    }
    artwork.name = nubrix::convert::cIdentifier(name);
    artwork.layout = row->layout;
    artwork.framed = true;
    artwork.fileName = std::string(name) + std::string(row->extension);
    const std::vector<nubrix::convert::Piece> pieces = nubrix::convert::writtenPieces(
        row->write, artwork, nubrix::convert::usageLine(*row, artwork.name, artwork.fileName, true));
    const std::string file = artwork.fileName + "\n" + pieces.front().contents;
    giveResult(0, file.data(), static_cast<int>(file.size()));
}
