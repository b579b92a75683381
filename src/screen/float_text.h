#pragma once
// A single-precision number in full decimal notation, with the fewest digits that read back as
// the same number: the text of std::to_chars(..., std::chars_format::fixed), which not every
// standard library has for floating point.
#include <string>

namespace nubrix {

// For a finite value of at least zero.
std::string shortestFixed(float value);

}  // namespace nubrix
