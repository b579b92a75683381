#pragma once
// How a component of a drive C: path is spelled in the host folder: the codes 127 to 255 are
// their code page 437 characters in UTF-8, everything else stays as it is.
#include <cstdint>
#include <string>
#include <string_view>

namespace nubrix::posix {

std::string hostFileName(std::string_view component);

}  // namespace nubrix::posix
