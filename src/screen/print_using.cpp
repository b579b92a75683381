// Formatted printing: numbers through a picture such as "(##/##)".
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/run_time_error.h"
#include "screen/float_text.h"
#include "screen/screen.h"

namespace nubrix {

namespace {

// A string of decimal digits plus one.
std::string addOne(std::string digits) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
        digits.insert(digits.begin(), '1');
    } else {
        ++digits[i - 1];
    }
    return digits;
}

// The leading `keep` digits of a whole number, rounded with a half going away from zero; the
// exponent grows by one when the rounding carries into a new digit.
std::string roundDigits(std::string digits, std::size_t keep, int& exponent) {
    const bool up = digits.size() > keep && digits[keep] >= '5';
    digits.resize(std::min(keep, digits.size()));
    if (!up) return digits;
    digits = addOne(digits);
    if (digits.size() > keep) {
        digits.pop_back();
        ++exponent;
    }
    return digits;
}

}  // namespace

std::string formatUsingField(double value, int positions) {
    const float single = static_cast<float>(value);
    const bool negative = single < 0.0f;
    const float magnitude = std::fabs(single);
    // A small whole number that fits its field, as every position of the status line: its digits
    // alone, without the general path's text of the whole value.
    if (magnitude < 0x1p24f && magnitude == std::floor(magnitude)) {
        char digits[16];
        const char* end =
            std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(magnitude)).ptr;
        const int length = static_cast<int>(end - digits) + (negative ? 1 : 0);
        if (length <= positions) {
            std::string text(static_cast<std::size_t>(positions - length), ' ');
            if (negative) text += '-';
            text.append(digits, static_cast<std::size_t>(end - digits));
            return text;
        }
    }
    // The decimal digits of the single-precision value, as it would be written out in full.
    const std::string decimal = shortestFixed(std::fabs(single));
    const std::size_t point = decimal.find('.');
    std::string whole = decimal.substr(0, point);
    if (point != std::string::npos && point + 1 < decimal.size() && decimal[point + 1] >= '5')
        whole = addOne(whole);
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));

    std::string text = negative ? "-" : "";
    if (!whole.empty()) {
        text += whole;
    } else if (!(negative && positions == 1)) {
        text += '0';
    }

    const int n = positions;
    const int length = static_cast<int>(text.size());
    if (length < n) return std::string(static_cast<std::size_t>(n - length), ' ') + text;
    if (length == n) return text;
    if (length - n <= 4 || n < 2) return "%" + text;
    // Rounded once, from the value's own digits: 1499999.5 gives 1E+06, not 2E+06.
    std::string digits = decimal.substr(0, point);
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    int exponent = static_cast<int>(digits.size()) - (n - 1);
    if (point != std::string::npos) digits += decimal.substr(point + 1);
    const std::string mantissa = roundDigits(digits, static_cast<std::size_t>(n - 1), exponent);
    char exponentText[8];
    std::snprintf(exponentText, sizeof exponentText, "E+%02d", exponent);
    return std::string("%") + (negative ? "-" : " ") + mantissa + exponentText;
}

void Screen::printUsing(std::string_view picture, std::initializer_list<double> values) {
    std::size_t position = 0;
    // Prints the picture's characters up to its next field and returns the field's length, or 0
    // when the picture's end comes first.
    auto printUpToField = [&]() -> int {
        while (position < picture.size() && picture[position] != '#')
            printChar(static_cast<std::uint8_t>(picture[position++]));
        int length = 0;
        while (position < picture.size() && picture[position] == '#') {
            ++position;
            ++length;
        }
        return length;
    };
    if (picture.find('#') == std::string_view::npos) {
        printUpToField();
        raiseError(ErrorNumber::illegalFunctionCall);
    }
    for (const double value : values) {
        int field = printUpToField();
        if (field == 0) {
            position = 0;
            field = printUpToField();
        }
        if (field > 24) raiseError(ErrorNumber::illegalFunctionCall);
        for (const char c : formatUsingField(value, field)) printChar(static_cast<std::uint8_t>(c));
    }
    if (position >= picture.size()) return;
    while (position < picture.size() && picture[position] != '#')
        printChar(static_cast<std::uint8_t>(picture[position++]));
}

}  // namespace nubrix
