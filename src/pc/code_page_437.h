#pragma once
// Code page 437, the PC's character set, and its characters in Unicode and UTF-8.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nubrix::pc {

// Codes 0-31 and 127 are the PC's pictures; 0 shows as a blank.
char32_t cp437ToUnicode(std::uint8_t code);
std::optional<std::uint8_t> unicodeToCp437(char32_t character);

// The first character of UTF-8 text: its length in bytes, and the character unless the bytes are
// malformed. Nothing while the text ends inside a character.
struct Utf8Character {
    std::size_t length;
    std::optional<char32_t> character;
};
std::optional<Utf8Character> decodeUtf8(std::string_view bytes);
void appendUtf8(std::string& out, char32_t character);

}  // namespace nubrix::pc
