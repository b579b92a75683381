#include "targets/assembly.h"

#include "images/letter_case.h"

namespace nubrix::convert {
namespace {

std::string hexValue(std::uint8_t byte, HexNotation notation) {
    constexpr char digits[] = "0123456789ABCDEF";
    std::string pair{digits[byte >> 4], digits[byte & 15]};
    switch (notation) {
    case HexNotation::dollar:
        return "$" + pair;
    case HexNotation::cPrefix:
        return "0x" + pair;
    case HexNotation::hSuffix:
        return "0" + pair + "H";  // the leading 0 keeps A to F from reading as a name
    }
    return pair;
}

std::string constant(const Dialect& dialect, const std::string& name, std::size_t value) {
    const std::string number = std::to_string(value);
    if (dialect.equateFirst) return std::string(dialect.equate) + " " + name + " = " + number + "\n";
    if (dialect.equate == "=") return name + " = " + number + "\n";
    return name + (dialect.equateColon ? ": " : " ") + std::string(dialect.equate) + " " + number + "\n";
}

}  // namespace

std::string writeAssembly(const Artwork& artwork, const Dialect& dialect, std::string_view usage) {
    const LayoutInfo& layout = layoutInfo(artwork.layout);
    // No colon in a comment: xa takes one there for the end of a statement.
    std::string text = "; " + artwork.name + ", " +
                       (artwork.framed ? std::to_string(artwork.frames.size()) + " pictures" : "a picture") +
                       " of " + std::to_string(pictureWidth) + " x " + std::to_string(pictureHeight) +
                       " pixels, a set bit is a lit pixel; " + std::to_string(bitmapSize) +
                       " bytes a picture.\n; layout " + std::string(layout.name) + ", " +
                       std::string(layout.comment) + ".\n";
    if (!usage.empty()) text += "; " + std::string(usage) + "\n";
    // The constants as C has them: NAME_WIDTH, NAME_HEIGHT, NAME_FRAMES.
    const std::string upper = upperCase(artwork.name);
    text += constant(dialect, upper + "_WIDTH", pictureWidth);
    text += constant(dialect, upper + "_HEIGHT", pictureHeight);
    if (artwork.framed) text += constant(dialect, upper + "_FRAMES", artwork.frames.size());
    text += artwork.name + (dialect.labelColon ? ":\n" : "\n");
    const std::string indent = "        " + std::string(dialect.directive) + " ";
    for (const Bitmap& frame : artwork.frames) {
        const Bitmap bytes = layoutBytes(frame, artwork.layout);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            text += i % bytesPerRow == 0 ? indent : ",";
            text += hexValue(bytes[i], dialect.hex);
            if (i % bytesPerRow == bytesPerRow - 1) text += "\n";
        }
    }
    return text;
}

}  // namespace nubrix::convert
