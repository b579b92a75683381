// The page starts the program with nubrix_run() once drive C: is read in from the browser's
// storage, and again for each restart; the promise it gets resolves to the exit code. The files
// the page puts on drive C: itself are made by the converter's module (web_convert_main.cpp).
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
#include "pc/code_page_437.h"
#include "pc/host_commands.h"
#include "picture/picture_format.h"
#include "web/web_host.h"

namespace {

// clang-format off
// A picture for the page's history, the bitmap and the listing, and why it would be lost.
EM_JS(void, keepPicture, (const char* why, const char* bitmap, int bitmapLength, const char* listing,
                          int listingLength), {
    Module.page.keepPicture(UTF8ToString(why), HEAPU8.slice(bitmap, bitmap + bitmapLength),
                            HEAPU8.slice(listing, listing + listingLength));
});
// The name of the picture on the canvas, UTF-8, for the history's entries and downloads.
EM_JS(void, tellPictureName, (const char* name), {
    Module.page.pictureNamed(UTF8ToString(name));
});
// The animation the picture on the canvas is a frame of, "" for none: the page's export.
EM_JS(void, animationShown, (const char* stem), {
    Module.page.animationShown(UTF8ToString(stem));
});
// clang-format on

// The files a save replaces are kept by the page's store, which alone sees every tab's files.
// The page keeps what it is handed in its history, in the browser's storage or in this tab's
// memory; the pair a save replaces it keeps itself, as it stores the save.
bool keep(const nubrix::LostPicture& lost) {
    if (lost.why.starts_with("replaced ")) return true;
    keepPicture(lost.why.c_str(), lost.bitmap.data(), static_cast<int>(lost.bitmap.size()),
                lost.listing.data(), static_cast<int>(lost.listing.size()));
    return true;
}

void appendJson(std::string& json, std::string_view text) {
    json += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') json += '\\';
        json += c;
    }
    json += '"';
}

}  // namespace

// The host commands as the page shows them in its help, from the one table: a JSON list of
// {"label", "event", "keys", "help"}, the keys as the page takes them.
extern "C" EMSCRIPTEN_KEEPALIVE const char* nubrix_host_commands() {
    static const std::string json = [] {
        std::string list = "[";
        for (const nubrix::pc::HostCommandRow& row : nubrix::pc::hostCommandTable()) {
            if (list.size() > 1) list += ',';
            list += "{\"label\":";
            appendJson(list, row.label);
            list += ",\"event\":";
            appendJson(list, row.event);
            list += ",\"keys\":";
            appendJson(list, nubrix::pc::shortcutText(row.page));
            list += ",\"help\":";
            appendJson(list, row.help);
            list += '}';
        }
        return list + "]";
    }();
    return json.c_str();
}

// comeBack: the bitmap of the page's last unsaved session (768 bytes), typed onto the canvas as
// --resume types one in the window; null for a blank start.
extern "C" EMSCRIPTEN_KEEPALIVE int nubrix_run(const std::uint8_t* comeBack) {
    try {
        nubrix::web::WebDisplay display;
        nubrix::web::WebKeyboard keyboard(display);
        if (comeBack != nullptr) {
            nubrix::Bitmap bitmap{};
            std::copy_n(comeBack, bitmap.size(), bitmap.begin());
            keyboard.drawAtStart(nubrix::litPixels(bitmap));
        }
        nubrix::web::WebStreams streams;
        nubrix::web::WebFileSystem files("/C");
        nubrix::host::Host host{display, keyboard, streams, files};
        nubrix::ProgramSettings settings;
        // A lambda, not the function itself: the call of a plain function pointer compiles to the
        // same code as a call on the way to a wait, the two are merged, and the merged function is
        // not among those the wait's rewriting names (the checked page stops there).
        settings.keep = [](const nubrix::LostPicture& lost) { return keep(lost); };
        nubrix::animation::Animation animation(files, settings.keep);
        keyboard.setActions([&animation, &display](nubrix::pc::HostCommand command) {
            return nubrix::web::hostAction(command, animation, display);
        });
        settings.pictureName = [&](const nubrix::layout::PictureName& picture) {
            animation.setPicture(picture);
            nubrix::animation::showFrames(animation, display.frameView());
            const auto frame = animation.current();
            animationShown(frame && display.frameView().hasFrames() ? frame->stem.c_str() : "");
            display.showPictureName(picture);
            keyboard.setPictureName(picture.name);
            std::string name;
            for (const char c : picture.name)
                nubrix::pc::appendUtf8(name, nubrix::pc::cp437ToUnicode(static_cast<std::uint8_t>(c)));
            tellPictureName(name.c_str());
        };
        settings.watchUnsaved = [&keyboard](std::function<std::optional<nubrix::Bitmap>()> unsaved) {
            keyboard.watchUnsaved(std::move(unsaved));
        };
        return nubrix::runProgram(host, settings);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "nubrix: %s\n", failure.what());
        return 255;
    }
}
