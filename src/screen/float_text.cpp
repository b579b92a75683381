#include "screen/float_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace nubrix {
namespace {

// A decimal number: digits × 10^(exponent - digit count + 1), its first digit not 0.
struct Decimal {
    std::uint64_t digits;
    int count;
    int exponent;
};

std::uint64_t powerOfTen(int n) {
    std::uint64_t power = 1;
    while (n-- > 0) power *= 10;
    return power;
}

std::string scientific(const Decimal& number) {
    char text[40];
    std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(number.digits),
                  number.exponent - number.count + 1);
    return text;
}

bool readsBackAs(const Decimal& number, float value) {
    return std::strtof(scientific(number).c_str(), nullptr) == value;
}

// The number of `count` digits closest to the value, if it reads back as the value; else its
// neighbour on the value's other side, if that does.
std::optional<Decimal> closestReadingBack(float value, int count) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*e", count - 1, static_cast<double>(value));
    Decimal nearest{0, count, 0};
    const char* c = text;
    for (; *c != 'e'; ++c) {
        if (*c >= '0' && *c <= '9')
            nearest.digits = nearest.digits * 10 + static_cast<unsigned>(*c - '0');
    }
    nearest.exponent = std::atoi(c + 1);
    if (readsBackAs(nearest, value)) return nearest;

    Decimal other = nearest;
    const bool below =
        std::strtod(scientific(nearest).c_str(), nullptr) < static_cast<double>(value);
    const std::uint64_t smallest = powerOfTen(count - 1);
    if (below) {
        if (++other.digits == smallest * 10) {
            other.digits = smallest;
            ++other.exponent;
        }
    } else {
        if (other.digits == smallest) return std::nullopt;
        --other.digits;
    }
    if (readsBackAs(other, value)) return other;
    return std::nullopt;
}

}  // namespace

std::string shortestFixed(float value) {
    // A whole number is written exactly: as many characters as any other that reads back, and
    // closest to the value. Those below 2^53 (every position the status line shows) are exact
    // integers and are written without the C library's float printing, which costs more than
    // the rest of an edit loop turn.
    if (std::floor(value) == value && value < 0x1p53f)
        return std::to_string(static_cast<std::uint64_t>(value));
    if (std::floor(value) == value) {
        char text[48];
        std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
        return text;
    }
    Decimal number{0, 0, 0};
    for (int count = 1; count <= 9; ++count) {
        if (const auto found = closestReadingBack(value, count)) {
            number = *found;
            break;
        }
    }
    std::string digits = std::to_string(number.digits);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int count = static_cast<int>(digits.size());
    if (number.exponent >= count - 1)
        return digits + std::string(static_cast<std::size_t>(number.exponent - count + 1), '0');
    if (number.exponent >= 0) {
        const auto whole = static_cast<std::size_t>(number.exponent + 1);
        return digits.substr(0, whole) + "." + digits.substr(whole);
    }
    return "0." + std::string(static_cast<std::size_t>(-number.exponent - 1), '0') + digits;
}

}  // namespace nubrix
