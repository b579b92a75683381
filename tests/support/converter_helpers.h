#pragma once
// Pictures and small helpers for the converter's tests.
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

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

// The names `nameOf` gives a table's rows, an empty one left out, `between` them and `last` before
// the last: the lists the messages name, made from the tables so that a new row needs no test edit.
template <typename Rows, typename Name>
std::string namesOf(const Rows& rows, Name nameOf, std::string_view between = ", ",
                    std::string_view last = ", ") {
    std::vector<std::string> names;
    for (const auto& row : rows) {
        const std::string_view name = nameOf(row);
        if (!name.empty()) names.emplace_back(name);
    }
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? std::string(last) : std::string(between)) + names[i];
    return list;
}

}  // namespace nubrix::convert::testing
