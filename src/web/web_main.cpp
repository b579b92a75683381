// The page starts the program with nubrix_run() once drive C: is read in from the browser's
// storage, and again for each restart; the promise it gets resolves to the exit code. The page
// also calls nubrix_convert and nubrix_listing for the files it puts on drive C: itself.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "editor/program.h"
#include "picture/picture_format.h"
#include "web/web_convert.h"
#include "web/web_host.h"

namespace {

// clang-format off
// A picture for the page's history, the bitmap and the listing, and why it would be lost.
EM_JS(void, keepPicture, (const char* why, const char* bitmap, int bitmapLength, const char* listing,
                          int listingLength), {
    Module.page.keepPicture(UTF8ToString(why), HEAPU8.slice(bitmap, bitmap + bitmapLength),
                            HEAPU8.slice(listing, listing + listingLength));
});
EM_JS(void, giveResult, (int failed, const char* bytes, int length), {
    Module.page.takeResult(failed !== 0, HEAPU8.slice(bytes, bytes + length));
});
// clang-format on

// The files a save replaces are kept by the page's store, which alone sees every tab's files.
void keep(const nubrix::LostPicture& lost) {
    if (lost.why.starts_with("replaced ")) return;
    keepPicture(lost.why.c_str(), lost.bitmap.data(), static_cast<int>(lost.bitmap.size()), lost.listing.data(),
                static_cast<int>(lost.listing.size()));
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int nubrix_run() {
    try {
        nubrix::web::WebDisplay display;
        nubrix::web::WebKeyboard keyboard(display);
        nubrix::web::WebStreams streams;
        nubrix::web::WebFileSystem files("/C");
        nubrix::host::Host host{display, keyboard, streams, files};
        nubrix::ProgramSettings settings;
        settings.pictureName = [&](const nubrix::layout::PictureName& picture) {
            display.showPictureName(picture);
            keyboard.setPictureName(picture.name);
        };
        // A lambda, not the function itself: the call of a plain function pointer compiles to the
        // same code as a call on the way to a wait, the two are merged, and the merged function is
        // not among those the wait's rewriting names (the checked page stops there).
        settings.keep = [](const nubrix::LostPicture& lost) { keep(lost); };
        settings.watchUnsaved = [&keyboard](std::function<std::optional<nubrix::Bitmap>()> unsaved) {
            keyboard.watchUnsaved(std::move(unsaved));
        };
        return nubrix::runProgram(host, settings);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "nubrix: %s\n", failure.what());
        return 255;
    }
}

// An upload in the format numbered as web::UploadFormat: the page gets the 768 bytes of its
// bitmap, or the converter's message.
extern "C" EMSCRIPTEN_KEEPALIVE void nubrix_convert(int format, const char* bytes, int length, int width,
                                                    int height) {
    try {
        const nubrix::Bitmap bitmap =
            nubrix::web::convertUpload(static_cast<nubrix::web::UploadFormat>(format),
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
