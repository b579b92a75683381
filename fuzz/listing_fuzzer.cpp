// The listing reader on arbitrary text. It either refuses the text with a reason that names a line,
// or gives a bitmap; that bitmap's own listing, as the editor writes it, reads back to the same
// bitmap.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "images/convert_error.h"
#include "images/editor_files.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "listing_fuzzer: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    nubrix::Bitmap bitmap{};
    try {
        bitmap = nubrix::convert::readListing(text);
    } catch (const nubrix::convert::ConvertError& error) {
        if (std::string_view(error.what()).substr(0, 5) != "line ") fail("a refusal that names no line");
        return 0;
    }
    if (nubrix::convert::readListing(nubrix::listingText(bitmap)) != bitmap)
        fail("the listing of a bitmap reads back differently");
    return 0;
}
