// The reader of assembler data on arbitrary text. It either refuses the text with a reason that
// names a line, or gives whole pictures; those pictures, written again in two dialects, read back
// to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "targets/assembly.h"
#include "images/convert_error.h"
#include "images/editor_files.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "assembly_fuzzer: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nubrix::convert;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ArrayFile file;
    try {
        file = readAssembly(text);
    } catch (const ConvertError& error) {
        if (std::string_view(error.what()).substr(0, 5) != "line ") fail("a refusal that names no line");
        return 0;
    }
    if (file.frames.empty()) fail("no picture, yet no refusal");
    Artwork artwork;
    artwork.frames = file.frames;  // written in rows, so the bytes stay as they are
    artwork.name = "p";
    artwork.framed = file.frames.size() > 1;
    for (const Dialect& dialect : {Dialect{false, "!byte", HexNotation::dollar, "="},
                                   Dialect{true, "DEFB", HexNotation::hSuffix, "EQU"}}) {
        if (readAssembly(writeAssembly(artwork, dialect, {})).frames != file.frames)
            fail("the pictures written again read back differently");
    }
    return 0;
}
