/*
 * Turns a picture into C source text: a comment, two size macros and a table of bytes in one of
 * three orders. writeCArray() takes the bytes from layoutBytes() and their description from
 * layoutComment(), so a change to an order must be made in both. It uses the name as given;
 * cIdentifier() makes a fitting one from a file's stem.
 */
#include "convert/c_array.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "convert/xbm_format.h"

namespace nubrix::convert {

Bitmap layoutBytes(const Bitmap& bitmap, CLayout layout) {
    Bitmap bytes{};
    switch (layout) {
    case CLayout::rows:
        return bitmap;
    case CLayout::rowsLsb:
        std::transform(bitmap.begin(), bitmap.end(), bytes.begin(), reversedBits);
        return bytes;
    case CLayout::pages:
        // The pixel at column 3, row 10 lies in page 1 at bit 2, so it adds 4 to byte 96 + 3 = 99.
        for (int page = 0; page < pictureHeight / 8; ++page) {
            for (int x = 0; x < pictureWidth; ++x) {
                int byte = 0;
                for (int bit = 0; bit < 8; ++bit) byte |= bitmapPixel(bitmap, x, page * 8 + bit) << bit;
                bytes[static_cast<std::size_t>(page * pictureWidth + x)] =
                    static_cast<std::uint8_t>(byte);
            }
        }
        return bytes;
    }
    return bytes;
}

namespace {

// writeCArray() puts the first "// " and the final dot around this text, so a second line must
// bring its own "// ", as the one for pages does.
std::string layoutComment(CLayout layout) {
    switch (layout) {
    case CLayout::rows:
        return "64 rows of 12 bytes, the top row first; the leftmost pixel of a byte is its bit 7";
    case CLayout::rowsLsb:
        return "64 rows of 12 bytes, the top row first; the leftmost pixel of a byte is its bit 0";
    case CLayout::pages:
        return "8 pages of 96 bytes, the top page first; byte x of page p is column x of rows\n"
               "// 8p to 8p + 7, the top row in bit 0";
    }
    return {};
}

}  // namespace

std::string writeCArray(const Bitmap& bitmap, const std::string& name, CLayout layout) {
    constexpr char digits[] = "0123456789ABCDEF";
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
        // Through unsigned char, as toupper is undefined for other negative values than EOF.
        return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
    std::string text = "// " + name + ": a picture of " + std::to_string(pictureWidth) + " x " +
                       std::to_string(pictureHeight) + " pixels, a set bit is a lit pixel.\n// " +
                       layoutComment(layout) + ".\n#include <stdint.h>\n\n#define " + upper + "_WIDTH " +
                       std::to_string(pictureWidth) + "\n#define " + upper + "_HEIGHT " +
                       std::to_string(pictureHeight) + "\n\nconst uint8_t " + name + "[" +
                       std::to_string(bitmapSize) + "] = {\n";
    const Bitmap bytes = layoutBytes(bitmap, layout);
    // Lines break after bytesPerRow bytes in every layout, so a page of 96 bytes takes eight
    // lines. C allows the comma after the last value.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += i % bytesPerRow == 0 ? "    " : " ";
        text += "0x";
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
        text += i % bytesPerRow == bytesPerRow - 1 ? ",\n" : ",";
    }
    text += "};\n";
    return text;
}

std::string cIdentifier(std::string_view stem) {
    static constexpr std::array<std::string_view, 44> keywords{
        "auto",     "break",  "case",   "char",     "const",    "continue", "default",  "do",
        "double",   "else",   "enum",   "extern",   "float",    "for",      "goto",     "if",
        "inline",   "int",    "long",   "register", "restrict", "return",   "short",    "signed",
        "sizeof",   "static", "struct", "switch",   "typedef",  "union",    "unsigned", "void",
        "volatile", "while",  "bool",   "true",     "false",    "alignas",  "alignof",  "nullptr",
        "uint8_t",  "_Bool",  "main",   "NULL"};
    std::string name;
    for (const char c : stem) name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    // "my-cat 2" has become "my_cat_2" and stays; "9LIVES" gets the prefix for its digit and "int"
    // as a keyword. The empty test comes first, as name[0] needs a character. Different stems can
    // end up equal, such as "A-B" and "A_B".
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) != 0 || name[0] == '_' ||
        std::find(keywords.begin(), keywords.end(), name) != keywords.end())
        name = "picture_" + name;
    return name;
}

}  // namespace nubrix::convert
