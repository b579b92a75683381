// The reader of C, MicroPython and Rust arrays on arbitrary text. It either refuses the text with a
// reason that names a line, or gives whole pictures; those pictures, written again as a C header in
// the layout the text named, read back to the same bytes and layout.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "targets/c_array.h"
#include "images/convert_error.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "array_text_fuzzer: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nubrix::convert;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ArrayFile file;
    try {
        file = readArrayText(text);
    } catch (const ConvertError& error) {
        if (std::string_view(error.what()).substr(0, 5) != "line ") fail("a refusal that names no line");
        return 0;
    }
    if (file.frames.empty()) fail("no picture, yet no refusal");
    Artwork artwork;
    artwork.layout = file.layout.value_or(CLayout::rows);
    for (const nubrix::Bitmap& bytes : file.frames)
        artwork.frames.push_back(bitmapOfLayout(bytes, artwork.layout));
    artwork.name = "p";
    artwork.framed = file.frames.size() > 1;
    const ArrayFile again = readArrayText(writeC(artwork, CStyle::header, {}));
    if (again.frames != file.frames) fail("the pictures written again read back differently");
    if (again.layout != artwork.layout) fail("the layout written again reads back differently");
    return 0;
}
