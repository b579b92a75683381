/*
 * Converts between XBM text and pictures in both directions. Reading takes one token reader
 * through the defines, the declaration and the array in that order, each stage handing its last
 * token to the next; a departure from the form ends in the reader's fail, so a partly filled image
 * is not returned. Writing builds the text straight from the editor's bytes, whose leftmost pixel
 * is in the high bit, so each byte goes through reversedBits.
 */
#include "images/xbm_format.h"

#include <cctype>
#include <optional>

#include "images/convert_error.h"
#include "images/source_tokens.h"

namespace nubrix::convert {

// Bit n moves to bit 7 - n: 0x01 becomes 0x80, and 0x16 (00010110) becomes 0x68 (01101000). Done
// twice it gives the byte back, so one function serves both directions.
std::uint8_t reversedBits(std::uint8_t byte) {
    std::uint8_t reversed = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (byte & (1 << bit)) reversed = static_cast<std::uint8_t>(reversed | (0x80 >> bit));
    }
    return reversed;
}

namespace {

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

GreyImage readXbm(std::string_view text, bool invert) {
    SourceTokens reader(text, SourceTokens::Hash::word);
    std::optional<long long> width;
    std::optional<long long> height;
    std::string_view token = reader.next();
    // The #define lines: name_width and name_height, perhaps the hot spot too.
    while (token.substr(0, 1) == "#") {
        if (token != "#define") reader.fail("expected #define, found " + reader.describe(token));
        const std::string_view name = reader.next();
        if (!endsWith(name, "_width") && !endsWith(name, "_height") && !endsWith(name, "_hot"))
            reader.fail("expected a define of _width, _height or a hot spot, found " + reader.describe(name));
        // The limit is far above what an int holds, so an oversized picture gets past the number
        // reader and is judged by checkImageSize, which has to run before the casts to int below.
        const long long value = reader.number(reader.next(), 1LL << 40, "a number");
        if (endsWith(name, "_width")) width = value;
        if (endsWith(name, "_height")) height = value;
        token = reader.next();
    }
    if (!width || !height) reader.fail("the XBM file lacks its _width or _height define");
    checkImageSize(*width, *height);

    // The declaration up to "{": storage words, the element type and name_bits[].
    bool bytes = false;
    // The two flags record that the words occurred, in whatever order; a length between the
    // brackets is passed over unread.
    bool named = false;
    while (token != "{") {
        if (token.empty()) reader.fail("expected the array of bits, found the end of the file");
        if (token == "short")
            reader.fail("16-bit items (the X10 form) are not read; convert the file to bytes");
        if (token == "char") bytes = true;
        if (endsWith(token, "_bits")) named = true;
        token = reader.next();
    }
    if (!bytes || !named) reader.fail("expected an array declaration \"char name_bits[]\" before \"{\"");

    GreyImage image(static_cast<int>(*width), static_cast<int>(*height));
    // Rounded up to whole bytes: a width of 10 gives (10 + 7) / 8 = 2 bytes a row, and with a
    // height of 3 the array needs 6.
    const auto rowBytes = static_cast<std::size_t>((*width + 7) / 8);
    const std::size_t needed = rowBytes * static_cast<std::size_t>(*height);
    const std::uint8_t litLevel = invert ? 0 : 255;
    const std::uint8_t darkLevel = invert ? 255 : 0;
    std::size_t count = 0;
    token = reader.next();
    while (token != "}") {
        // Tested before the byte is stored, which keeps y below the height.
        if (count == needed)
            reader.fail("more than the " + std::to_string(needed) + " bytes of a " + std::to_string(*width) +
                        " x " + std::to_string(*height) + " picture");
        const auto byte = static_cast<std::uint8_t>(reader.number(token, 255, "a number"));
        // In a picture 10 wide, byte 3 belongs to row 3 / 2 = 1 and starts at column 3 % 2 * 8 =
        // 8; the loop then stops after columns 8 and 9, and the six filler bits are ignored.
        const int y = static_cast<int>(count / rowBytes);
        const int first = static_cast<int>(count % rowBytes) * 8;
        for (int bit = 0; bit < 8 && first + bit < image.width; ++bit)
            image.levels[image.at(first + bit, y)] = (byte & (1 << bit)) ? litLevel : darkLevel;
        ++count;
        token = reader.next();
        // The token after a comma may be "}", so a trailing comma is accepted, as in C.
        if (token == ",") {
            token = reader.next();
        } else if (token != "}") {
            reader.fail("expected \",\" or \"}\", found " + reader.describe(token));
        }
    }
    if (count < needed)
        reader.fail("the array holds " + std::to_string(count) + " bytes, a " + std::to_string(*width) +
                    " x " + std::to_string(*height) + " picture needs " + std::to_string(needed));
    return image;
}

std::string writeXbm(const Bitmap& bitmap, const std::string& name, bool invert) {
    constexpr char digits[] = "0123456789abcdef";
    std::string xbm = "#define " + name + "_width " + std::to_string(pictureWidth) + "\n#define " + name +
                      "_height " + std::to_string(pictureHeight) + "\nstatic unsigned char " + name +
                      "_bits[] = {\n";
    for (std::size_t i = 0; i < bitmap.size(); ++i) {
        // The complement is taken as an int, so the cast back to a byte drops the high bits it
        // sets.
        const std::uint8_t byte = reversedBits(invert ? static_cast<std::uint8_t>(~bitmap[i]) : bitmap[i]);
        xbm += i % bytesPerRow == 0 ? "   " : " ";
        xbm += "0x";
        xbm += digits[byte >> 4];
        xbm += digits[byte & 15];
        xbm += i + 1 == bitmap.size() ? "};\n" : (i % bytesPerRow == bytesPerRow - 1 ? ",\n" : ",");
    }
    return xbm;
}

}  // namespace nubrix::convert
