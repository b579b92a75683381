/*
 * Translates between code page 437 codes, Unicode characters and UTF-8 bytes. One table serves
 * both directions of the code page: a code indexes it, and a character is searched for in it. The
 * UTF-8 functions do not use the table, so text passes between UTF-8 and the code page by way of a
 * char32_t. No state is kept between calls.
 */
#include "pc/code_page_437.h"

#include <array>

namespace nubrix::pc {
namespace {

// Code page 437, one line for each row of sixteen codes. Code 0 shows as a blank on the PC; the
// figure space keeps it apart from code 32.
constexpr std::array<std::array<char32_t, 16>, 16> cp437{{
    {U'\u2007', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼'},
    {U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼'},
    {U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/'},
    {U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?'},
    {U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O'},
    {U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_'},
    {U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o'},
    {U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂'},
    {U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å'},
    {U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ'},
    {U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»'},
    {U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐'},
    {U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧'},
    {U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀'},
    {U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩'},
    {U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0'},
}};

}  // namespace

// The high four bits choose the row and the low four the column: 0xE1 is row 14, column 1, the
// sharp s. Both stay below 16 for every byte, so `at` cannot throw.
char32_t cp437ToUnicode(std::uint8_t code) { return cp437.at(code / 16).at(code % 16); }

std::optional<std::uint8_t> unicodeToCp437(char32_t character) {
    // Printable ASCII has equal codes on both sides and skips the search. 127 is left out because
    // that code shows a house; the control characters are not in the table and give nothing.
    if (character >= 32 && character < 127) return static_cast<std::uint8_t>(character);
    for (int code = 0; code < 256; ++code) {
        if (cp437ToUnicode(static_cast<std::uint8_t>(code)) == character)
            return static_cast<std::uint8_t>(code);
    }
    return std::nullopt;
}

// An empty result means that more bytes are needed. A result without a character means malformed
// input, and its length says how many bytes to step over.
std::optional<Utf8Character> decodeUtf8(std::string_view bytes) {
    if (bytes.empty()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return Utf8Character{1, lead};
    std::size_t length = 0;
    char32_t character = 0;
    char32_t smallest = 0;  // below it the encoding is overlong
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        character = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        character = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        character = lead & 0x07;
        smallest = 0x10000;
    } else {
        // A stray continuation byte, or a lead that could start only an overlong or too large
        // character, is passed over alone.
        return Utf8Character{1, std::nullopt};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) return std::nullopt;
        const auto next = static_cast<unsigned char>(bytes[i]);
        // The offending byte is not counted, since it may begin the next character: E2 41 gives
        // length 1, and 41 then decodes as A.
        if ((next & 0xC0) != 0x80) return Utf8Character{i, std::nullopt};
        character = (character << 6) | (next & 0x3F);
    }
    const bool surrogate = character >= 0xD800 && character <= 0xDFFF;
    // Well-formed bytes can still spell a forbidden value: E0 80 80 gives 0, below 0x800, and ED
    // A0 80 gives the surrogate 0xD800. All three bytes are passed over.
    if (character < smallest || character > 0x10FFFF || surrogate) return Utf8Character{length, std::nullopt};
    return Utf8Character{length, character};
}

// Nothing is checked here: the caller must pass a valid character, no surrogate and at most
// 0x10FFFF. For 0x20AC the three-byte branch appends E2 82 AC.
void appendUtf8(std::string& out, char32_t character) {
    const auto byte = [&](char32_t value) { out.push_back(static_cast<char>(value)); };
    if (character < 0x80) {
        byte(character);
    } else if (character < 0x800) {
        byte(0xC0 | (character >> 6));
        byte(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        byte(0xE0 | (character >> 12));
        byte(0x80 | ((character >> 6) & 0x3F));
        byte(0x80 | (character & 0x3F));
    } else {
        byte(0xF0 | (character >> 18));
        byte(0x80 | ((character >> 12) & 0x3F));
        byte(0x80 | ((character >> 6) & 0x3F));
        byte(0x80 | (character & 0x3F));
    }
}

}  // namespace nubrix::pc
