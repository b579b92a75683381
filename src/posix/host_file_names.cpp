#include "posix/host_file_names.h"

#include "pc/code_page_437.h"

namespace nubrix::posix {

std::string hostFileName(std::string_view component) {
    std::string name;
    for (const char byte : component) {
        const auto code = static_cast<std::uint8_t>(byte);
        // The codes below 127 are the host's own bytes, not the PC's pictures.
        pc::appendUtf8(name, code < 127 ? char32_t{code} : pc::cp437ToUnicode(code));
    }
    return name;
}

}  // namespace nubrix::posix
