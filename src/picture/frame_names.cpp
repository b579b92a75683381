/*
 * Builds frame names from a stem and a number, and reads them back. Both readers split off the
 * stem and pass the rest to one helper, so they accept the same numbers; only frameOf limits the
 * stem itself.
 */
#include "picture/frame_names.h"

namespace nubrix {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// One or two digits, 1 to 99.
std::optional<int> number(std::string_view digits) {
    // With at most two characters, front and back are all of them.
    if (digits.empty() || digits.size() > 2 || !isDigit(digits.front()) || !isDigit(digits.back()))
        return std::nullopt;
    const int value = digits.size() == 1 ? digits[0] - '0' : (digits[0] - '0') * 10 + (digits[1] - '0');
    // Refuses "0" and "00".
    if (value < 1) return std::nullopt;
    return value;
}

}  // namespace

std::string frameName(std::string_view stem, int number) {
    std::string name(stem);
    // 7 gives "07", 42 gives "42".
    name += static_cast<char>('0' + number / 10 % 10);
    name += static_cast<char>('0' + number % 10);
    return name;
}

std::optional<int> frameNumber(std::string_view stem, std::string_view baseName) {
    // The strict size check also keeps baseName[i] below in range.
    if (stem.empty() || baseName.size() <= stem.size()) return std::nullopt;
    for (std::size_t i = 0; i < stem.size(); ++i) {
        if (upper(stem[i]) != upper(baseName[i])) return std::nullopt;
    }
    return number(baseName.substr(stem.size()));
}

std::optional<FrameOf> frameOf(std::string_view baseName) {
    std::size_t digits = 0;
    while (digits < 2 && digits < baseName.size() && isDigit(baseName[baseName.size() - 1 - digits]))
        ++digits;
    const std::size_t stemSize = baseName.size() - digits;
    // "NAME123" is refused: two digits are taken, leaving a stem that ends in 1.
    if (stemSize == 0 || stemSize > maxFrameStem || isDigit(baseName[stemSize - 1])) return std::nullopt;
    const std::optional<int> value = number(baseName.substr(stemSize));
    if (!value) return std::nullopt;
    return FrameOf{std::string(baseName.substr(0, stemSize)), *value};
}

}  // namespace nubrix
