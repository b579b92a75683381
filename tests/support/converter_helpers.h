#pragma once
// Pictures and small helpers for the converter's tests.
#include <functional>
#include <random>
#include <string>

#include "images/convert_error.h"

#include "picture/picture_format.h"

namespace nubrix::convert::testing {

inline Bitmap randomPicture(unsigned seed) {
    std::mt19937 random(seed);
    Bitmap bitmap{};
    for (auto& byte : bitmap) byte = static_cast<std::uint8_t>(random() & 0xFF);
    return bitmap;
}

// The reason of the ConvertError that `action` throws, or "no error".
inline std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ConvertError& error) {
        return error.what();
    }
    return "no error";
}

inline std::string bytesOf(const Bitmap& bitmap) { return std::string(bitmap.begin(), bitmap.end()); }

}  // namespace nubrix::convert::testing
