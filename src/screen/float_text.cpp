#include "screen/float_text.h"

#include <array>
#include <compare>
#include <cstdint>
#include <cstring>

namespace nubrix {
namespace {

// An unsigned integer wide enough for every single-precision value scaled to whole numbers (the
// largest, 2^128, and the smallest, 2^-149 times ten to the 46th with room for the digit loop).
// Integer arithmetic only: the C library's float printing and reading are large and slow, and a
// whole number, the common case, needs none of it.
class Wide {
public:
    explicit Wide(std::uint32_t value) { limbs_[0] = value; }

    void multiply(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs_) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
    }
    void multiplyByPowerOfTwo(int exponent) {
        for (; exponent >= 16; exponent -= 16) multiply(1u << 16);
        multiply(1u << exponent);
    }
    // Divides by a small number and gives the remainder.
    std::uint32_t divide(std::uint32_t divisor) {
        std::uint64_t remainder = 0;
        for (auto limb = limbs_.rbegin(); limb != limbs_.rend(); ++limb) {
            const std::uint64_t part = (remainder << 32) | *limb;
            *limb = static_cast<std::uint32_t>(part / divisor);
            remainder = part % divisor;
        }
        return static_cast<std::uint32_t>(remainder);
    }
    bool isZero() const {
        for (const std::uint32_t limb : limbs_) {
            if (limb != 0) return false;
        }
        return true;
    }
    Wide operator+(const Wide& other) const {
        Wide sum = *this;
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            const std::uint64_t total = std::uint64_t{sum.limbs_[i]} + other.limbs_[i] + carry;
            sum.limbs_[i] = static_cast<std::uint32_t>(total);
            carry = total >> 32;
        }
        return sum;
    }
    // For other <= *this.
    Wide& operator-=(const Wide& other) {
        std::uint64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            const std::uint64_t taken = std::uint64_t{other.limbs_[i]} + borrow;
            borrow = limbs_[i] < taken ? 1 : 0;
            const std::uint64_t from = std::uint64_t{limbs_[i]} + (borrow << 32);
            limbs_[i] = static_cast<std::uint32_t>(from - taken);
        }
        return *this;
    }
    std::strong_ordering operator<=>(const Wide& other) const {
        for (std::size_t i = limbs_.size(); i-- > 0;) {
            if (limbs_[i] != other.limbs_[i]) return limbs_[i] <=> other.limbs_[i];
        }
        return std::strong_ordering::equal;
    }
    bool operator==(const Wide& other) const = default;

private:
    std::array<std::uint32_t, 12> limbs_{};
};

// A single-precision value as significand × 2^exponent.
struct Binary {
    std::uint32_t significand;
    int exponent;
    bool lowerGapHalf;  // a power of two: the next value down is half as far as the next one up
};

Binary decode(float value) {
    std::uint32_t bits;  // std::bit_cast, which not every standard library has yet
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>(bits >> 23);
    const std::uint32_t fraction = bits & 0x7FFFFF;
    if (biased == 0) return {fraction, -149, false};
    return {fraction | 0x800000, biased - 150, fraction == 0 && biased > 1};
}

bool isWhole(const Binary& number) {
    if (number.exponent >= 0) return true;
    if (number.exponent <= -24) return number.significand == 0;  // the significand has 24 bits
    return (number.significand & ((1u << -number.exponent) - 1)) == 0;
}

std::string wholeNumber(const Binary& number) {
    Wide value(number.significand);
    if (number.exponent > 0) value.multiplyByPowerOfTwo(number.exponent);
    std::string text;
    do {
        text.insert(text.begin(), static_cast<char>('0' + value.divide(10)));
    } while (!value.isZero());
    return text;
}

// The fewest decimal digits that read back as the value, the closest such if there are two
// (ties to the even digit): digits × 10^(exponent - digit count + 1). The value v lies in
// [v - lower gap / 2, v + upper gap / 2]; reading back rounds to nearest, ties to even, so the
// ends belong to v when its significand is even. Scaled to integers: v = value / scale, the
// half gaps below and above are lower / scale and upper / scale.
struct Decimal {
    std::uint64_t digits = 0;
    int count = 0;
    int exponent = 0;
};

Decimal shortestDigits(const Binary& number) {
    // Called for values that are not whole, so the exponent is negative.
    const int shift = number.lowerGapHalf ? 2 : 1;
    Wide value(number.significand);
    value.multiply(number.lowerGapHalf ? 4 : 2);
    Wide scale(1);
    scale.multiplyByPowerOfTwo(shift - number.exponent);
    Wide upper(number.lowerGapHalf ? 2 : 1);
    Wide lower(1);
    const bool endsBelong = number.significand % 2 == 0;
    const auto aboveOne = [&](const Wide& high) { return endsBelong ? high >= scale : high > scale; };

    // Scale by tens until the top of the interval lies in (0.1, 1].
    int power = 0;
    while (aboveOne(value + upper)) {
        scale.multiply(10);
        ++power;
    }
    for (;;) {
        Wide tenfold = value + upper;
        tenfold.multiply(10);
        if (aboveOne(tenfold)) break;
        value.multiply(10);
        upper.multiply(10);
        lower.multiply(10);
        --power;
    }

    Decimal result;
    result.exponent = power - 1;
    for (;;) {
        value.multiply(10);
        upper.multiply(10);
        lower.multiply(10);
        std::uint32_t digit = 0;
        while (value >= scale) {
            value -= scale;
            ++digit;
        }
        const bool low = endsBelong ? value <= lower : value < lower;
        const bool high = aboveOne(value + upper);
        if (low && high) {
            const auto twice = value + value;
            if (twice > scale || (twice == scale && digit % 2 == 1)) ++digit;
        } else if (high) {
            ++digit;
        }
        result.digits = result.digits * 10 + digit;
        ++result.count;
        if (low || high) return result;
    }
}

}  // namespace

std::string shortestFixed(float value) {
    const Binary number = decode(value);
    // A whole number is written exactly: as many characters as any other that reads back, and
    // closest to the value. Below 2^64 (every position the status line shows) it is an integer
    // type's text.
    if (isWhole(number)) {
        if (value < 0x1p64f) return std::to_string(static_cast<std::uint64_t>(value));
        return wholeNumber(number);
    }
    const Decimal decimal = shortestDigits(number);
    std::string digits = std::to_string(decimal.digits);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int count = static_cast<int>(digits.size());
    if (decimal.exponent >= count - 1)
        return digits + std::string(static_cast<std::size_t>(decimal.exponent - count + 1), '0');
    if (decimal.exponent >= 0) {
        const auto whole = static_cast<std::size_t>(decimal.exponent + 1);
        return digits.substr(0, whole) + "." + digits.substr(whole);
    }
    return "0." + std::string(static_cast<std::size_t>(-decimal.exponent - 1), '0') + digits;
}

}  // namespace nubrix
