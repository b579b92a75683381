// The page starts the program with nubrix_run() once drive C: is read in from the browser's
// storage, and again for each restart; the promise it gets resolves to the exit code.
#include <emscripten.h>

#include <cstdio>
#include <exception>

#include "editor/program.h"
#include "web/web_host.h"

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
        return nubrix::runProgram(host, settings);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "nubrix: %s\n", failure.what());
        return 255;
    }
}
