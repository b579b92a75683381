/*
 * Checks the code page 437 table in both directions and the UTF-8 encoder and decoder used with
 * it. The decoder has three answers to tell apart: a character with its length, a length without a
 * character for malformed bytes, and nothing at all when the input is empty or stops in
 * mid-sequence.
 */
#include "pc/code_page_437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace nubrix::pc {
namespace {

TEST(CodePage437, Cp437RoundTripsThroughUnicodeForAllCodes) {
    std::set<char32_t> seen;
    // An int, as a std::uint8_t would wrap from 255 to 0 and never end the loop.
    for (int code = 0; code < 256; ++code) {
        const char32_t character = cp437ToUnicode(static_cast<std::uint8_t>(code));
        // Two codes sharing a character could not both survive the way back.
        EXPECT_TRUE(seen.insert(character).second) << code;
        // Never a control character of ASCII or of Latin-1.
        EXPECT_FALSE(character < 0x20 || (character >= 0x7F && character < 0xA0)) << code;
        EXPECT_EQ(unicodeToCp437(character), code) << code;

        std::string utf8;
        appendUtf8(utf8, character);
        const auto decoded = decodeUtf8(utf8);
        ASSERT_TRUE(decoded) << code;
        EXPECT_EQ(decoded->length, utf8.size()) << code;
        EXPECT_EQ(decoded->character, character) << code;
    }
}

TEST(CodePage437, Cp437NamedCodes) {
    EXPECT_EQ(cp437ToUnicode(1), U'☺');
    EXPECT_EQ(cp437ToUnicode(26), U'→');
    EXPECT_EQ(cp437ToUnicode(65), U'A');
    EXPECT_EQ(cp437ToUnicode(127), U'⌂');
    EXPECT_EQ(cp437ToUnicode(130), U'é');
    EXPECT_EQ(cp437ToUnicode(219), U'█');
    EXPECT_EQ(cp437ToUnicode(225), U'ß');
    EXPECT_EQ(cp437ToUnicode(255), U'\u00A0');
    EXPECT_EQ(unicodeToCp437(U'€'), std::nullopt);
    EXPECT_EQ(unicodeToCp437(U'\n'), std::nullopt);
    // Code 127 is the house, so the control character 0x7F has no code of its own.
    EXPECT_EQ(unicodeToCp437(0x7F), std::nullopt);
}

TEST(CodePage437, MalformedAndUnfinishedUtf8) {
    // The length is how much to skip. "\xC3(" skips one byte, which keeps the bracket for the next
    // call, while the surrogate D800 and 0x110000, well formed but out of range, are skipped
    // whole.
    const struct {
        std::string_view bytes;
        std::size_t length;
    } malformed[] = {{"\xFF", 1},         {"\xC0\x80", 1}, {"\xE0\x80\x80", 3},
                     {"\xED\xA0\x80", 3}, {"\xC3(", 1},    {"\xF4\x90\x80\x80", 4}};
    for (const auto& m : malformed) {
        const auto decoded = decodeUtf8(m.bytes);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->length, m.length);
        EXPECT_EQ(decoded->character, std::nullopt);
    }
    EXPECT_EQ(decodeUtf8("\xE2\x96"), std::nullopt);
    EXPECT_EQ(decodeUtf8(""), std::nullopt);
}

}  // namespace
}  // namespace nubrix::pc
