/*
 * Compares shortestFixed with fixed, hand-written texts and then with std::to_chars over a wide
 * sweep of floats. Both sides should give the fewest digits that read back as the same float,
 * without an exponent. The values passed are zero or positive and finite.
 */
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "screen/float_text.h"

namespace nubrix {
namespace {

std::string libraryFixed(float value) {
    char buffer[64];
    // Without a precision argument to_chars picks the shortest digits that round-trip. It writes
    // no terminating zero, so the string is built up to the returned pointer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

TEST(ShortestFixed, WritesTheNumbersOfTheFormattedPrint) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "0"},
        {1.0f, "1"},
        {0.5f, "0.5"},
        {0.1f, "0.1"},
        {2.5f, "2.5"},
        {100.0f, "100"},
        {1e10f, "10000000000"},
        {0.001f, "0.001"},
        {123456792.0f, "123456792"},
        {16777216.0f, "16777216"},
        {1.17549435e-38f, "0.000000000000000000000000000000000000011754944"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortestFixed(c.value), c.text) << c.text;
}

// The standard library's shortest form is the reference: every power of two, the numbers next to
// them, whole numbers and halves around the limits of exact integers, and random bit patterns.
TEST(ShortestFixed, AgreesWithTheStandardLibrary) {
    const auto expectSame = [](float value) {
        // The bit pattern in the message identifies the failing float exactly.
        EXPECT_EQ(shortestFixed(value), libraryFixed(value)) << std::bit_cast<std::uint32_t>(value);
    };
    // These exponents run from the smallest subnormal to the largest finite power of two. The gap
    // between floats usually changes at a power, so its two neighbours test uneven rounding
    // limits.
    for (int exponent = -149; exponent <= 127; ++exponent) {
        const float power = std::ldexp(1.0f, exponent);
        expectSame(power);
        expectSame(std::nextafter(power, 0.0f));
        expectSame(std::nextafter(power, std::numeric_limits<float>::infinity()));
    }
    for (int n = 0; n <= 100000; ++n) {
        expectSame(static_cast<float>(n) / 2);
        expectSame(static_cast<float>(n) / 100);
        // From 16777216 on, a float cannot hold every whole number, so the conversion rounds some
        // of these.
        expectSame(static_cast<float>(16777216 + 3 * n));
    }
    expectSame(std::numeric_limits<float>::max());
    expectSame(std::numeric_limits<float>::denorm_min());
    std::mt19937 random(16);
    std::uniform_int_distribution<std::uint32_t> bits(0, 0x7F7FFFFF);  // finite and positive
    for (int i = 0; i < 1000000; ++i) expectSame(std::bit_cast<float>(bits(random)));
}

}  // namespace
}  // namespace nubrix
