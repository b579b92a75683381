#pragma once
#include <cstdint>

namespace nubrix {

// True for the scan codes of the extended keys that the keyboard delivers; the rest are dropped.
bool isDeliveredScanCode(std::uint8_t scan);

}  // namespace nubrix
