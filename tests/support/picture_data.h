#pragma once
// Pictures for the tests of the picture files.
#include <string>

namespace nubrix::testing {

// 768 bytes of a random bitmap, the same for the same seed.
std::string randomBitmap(unsigned seed);

// The listing file that holds the given bitmap: 64 lines ended by CR LF.
std::string listingOf(const std::string& bitmap);

}  // namespace nubrix::testing
