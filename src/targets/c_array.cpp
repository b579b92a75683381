#include "targets/c_array.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "images/convert_error.h"
#include "images/letter_case.h"
#include "images/source_tokens.h"

namespace nubrix::convert {
namespace {

std::string hexByte(std::uint8_t byte) {
    constexpr char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[byte >> 4] + digits[byte & 15];
}

// The opening comment lines, each begun with `comment`.
std::string heading(const Artwork& artwork, std::string_view comment, std::string_view usage) {
    const LayoutInfo& layout = layoutInfo(artwork.layout);
    std::string text = std::string(comment) + " " + artwork.name + ", " +
                       (artwork.framed ? std::to_string(artwork.frames.size()) + " pictures" : "a picture") +
                       " of " + std::to_string(pictureWidth) + " x " + std::to_string(pictureHeight) +
                       " pixels, a set bit is a lit pixel.\n" + std::string(comment) + " layout " +
                       std::string(layout.name) + ", " + std::string(layout.comment) + ".\n";
    if (!usage.empty()) text += std::string(comment) + " " + std::string(usage) + "\n";
    return text;
}

// The bytes of every frame in the layout, 12 values a line, each line begun with `indent`; with
// `framed`, each frame in its own brackets.
std::string valueLines(const Artwork& artwork, std::string_view open, std::string_view close) {
    std::string text;
    const std::string indent = artwork.framed ? "        " : "    ";
    for (const Bitmap& frame : artwork.frames) {
        if (artwork.framed) text += "    " + std::string(open) + "\n";
        const Bitmap bytes = layoutBytes(frame, artwork.layout);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            text += i % bytesPerRow == 0 ? indent : " ";
            text += hexByte(bytes[i]);
            text += i % bytesPerRow == bytesPerRow - 1 ? ",\n" : ",";
        }
        if (artwork.framed) text += "    " + std::string(close) + ",\n";
    }
    return text;
}

std::string sizeDefines(const Artwork& artwork, std::string_view define, std::string_view assign,
                        std::string_view type) {
    const std::string upper = upperCase(artwork.name);
    const auto line = [&](std::string_view what, std::size_t value) {
        return std::string(define) + upper + "_" + std::string(what) + std::string(type) +
               std::string(assign) + std::to_string(value) + (type.empty() ? "\n" : ";\n");
    };
    std::string text = line("WIDTH", pictureWidth) + line("HEIGHT", pictureHeight);
    if (artwork.framed) text += line("FRAMES", artwork.frames.size());
    return text;
}

constexpr std::string_view progmemBlock =
    "#if defined(__has_include)\n"
    "#if __has_include(<avr/pgmspace.h>)\n"
    "#include <avr/pgmspace.h>\n"
    "#endif\n"
    "#elif defined(__AVR__)\n"
    "#include <avr/pgmspace.h>\n"
    "#endif\n"
    "#ifndef PROGMEM\n"
    "#define PROGMEM\n"
    "#endif\n";

}  // namespace

std::string writeC(const Artwork& artwork, CStyle style, std::string_view usage) {
    const std::string guard = upperCase(artwork.name) + "_H";
    std::string text = heading(artwork, "//", usage);
    if (style != CStyle::source) text += "#ifndef " + guard + "\n#define " + guard + "\n";
    text += "#include <stdint.h>\n";
    if (style == CStyle::progmem || style == CStyle::u8g2) text += progmemBlock;
    if (style == CStyle::u8g2) text += "#ifndef U8X8_PROGMEM\n#define U8X8_PROGMEM PROGMEM\n#endif\n";
    text += "\n" + sizeDefines(artwork, "#define ", " ", "") + "\n";
    if (style != CStyle::source) text += "static ";
    text += "const uint8_t " + artwork.name;
    if (artwork.framed) text += "[" + std::to_string(artwork.frames.size()) + "]";
    text += "[" + std::to_string(bitmapSize) + "]";
    if (style == CStyle::progmem) text += " PROGMEM";
    if (style == CStyle::u8g2) text += " U8X8_PROGMEM";
    text += " = {\n" + valueLines(artwork, "{", "}") + "};\n";
    if (style != CStyle::source) text += "\n#endif\n";
    return text;
}

std::string writeCArray(const Bitmap& bitmap, const std::string& name, CLayout layout) {
    Artwork artwork;
    artwork.frames = {bitmap};
    artwork.name = name;
    artwork.layout = layout;
    return writeC(artwork, CStyle::source, {});
}

std::string writeMicroPython(const Artwork& artwork, std::string_view usage) {
    constexpr std::array<std::string_view, 3> formats{"MONO_HLSB", "MONO_HMSB", "MONO_VLSB"};
    const auto format = "framebuf." + std::string(formats[static_cast<std::size_t>(artwork.layout)]);
    const std::string size = std::to_string(pictureWidth) + ", " + std::to_string(pictureHeight);
    std::string text = heading(artwork, "#", usage) + "import framebuf\n\n" +
                       sizeDefines(artwork, "", " = ", "") + "\n" + artwork.name + " = ";
    if (artwork.framed) {
        text += "(\n" + valueLines(artwork, "bytearray((", "))") + ")\n";
        text += artwork.name + "_fb = tuple(framebuf.FrameBuffer(frame, " + size + ", " + format +
                ") for frame in " + artwork.name + ")\n";
    } else {
        text += "bytearray((\n" + valueLines(artwork, "", "") + "))\n";
        text +=
            artwork.name + "_fb = framebuf.FrameBuffer(" + artwork.name + ", " + size + ", " + format + ")\n";
    }
    return text;
}

std::string writeRust(const Artwork& artwork, std::string_view usage) {
    const std::string upper = upperCase(artwork.name);
    const std::string frame = "[u8; " + std::to_string(bitmapSize) + "]";
    Artwork named = artwork;
    named.name = upper;
    std::string text = heading(named, "//", usage) + sizeDefines(named, "pub const ", " = ", ": usize") +
                       "pub const " + upper + ": ";
    text += artwork.framed ? "[" + frame + "; " + std::to_string(artwork.frames.size()) + "]" : frame;
    text += " = [\n" + valueLines(artwork, "[", "]") + "];\n";
    return text;
}

namespace {

bool opens(std::string_view token) { return token == "{" || token == "[" || token == "("; }
bool closes(std::string_view token) { return token == "}" || token == "]" || token == ")"; }
bool isNumber(std::string_view token) { return !token.empty() && token[0] >= '0' && token[0] <= '9'; }

}  // namespace

ArrayFile readArrayText(std::string_view text) {
    SourceTokens tokens(text, SourceTokens::Hash::comment);
    std::string_view token = tokens.next();
    // Up to the "=" of the array: one followed by an opening bracket or bytearray(.
    while (true) {
        if (token.empty())
            tokens.fail("expected an array: \"=\" followed by \"{\", \"[\", \"(\" or \"bytearray(\"");
        if (token == "=") {
            token = tokens.next();
            if (opens(token) || token == "bytearray") break;
        } else {
            token = tokens.next();
        }
    }
    std::vector<std::uint8_t> values;
    std::vector<char> open;  // the closing bracket each open one expects
    do {
        if (token == "bytearray") {
            token = tokens.next();
            if (token != "(") tokens.fail("expected \"(\" after bytearray, found " + tokens.describe(token));
        }
        if (opens(token)) {
            open.push_back(token == "{" ? '}' : token == "[" ? ']' : ')');
        } else if (closes(token)) {
            if (token[0] != open.back())
                tokens.fail("expected \"" + std::string(1, open.back()) + "\", found " +
                            tokens.describe(token));
            open.pop_back();
        } else if (isNumber(token)) {
            values.push_back(static_cast<std::uint8_t>(tokens.number(token, 255, "a value")));
            token = tokens.next();
            if (token != "," && !closes(token))
                tokens.fail("expected \",\" or a closing bracket, found " + tokens.describe(token));
            continue;
        } else if (token != ",") {
            tokens.fail("expected a value, found " + tokens.describe(token));
        }
        if (open.empty()) break;
        token = tokens.next();
    } while (true);
    if (values.empty() || values.size() % bitmapSize != 0)
        tokens.fail("the array holds " + std::to_string(values.size()) + " bytes, not a whole number of " +
                    std::to_string(bitmapSize) + "-byte pictures");
    ArrayFile file;
    file.layout = layoutNamedInText(text);
    for (std::size_t at = 0; at < values.size(); at += bitmapSize) {
        Bitmap frame{};
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(at), bitmapSize, frame.begin());
        file.frames.push_back(frame);
    }
    return file;
}

namespace {

constexpr std::string_view keywords[]{
    // C
    "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else", "enum", "extern",
    "float", "for", "goto", "if", "inline", "int", "long", "register", "restrict", "return", "short",
    "signed", "sizeof", "static", "struct", "switch", "typedef", "union", "unsigned", "void", "volatile",
    "while", "bool", "true", "false", "alignas", "alignof", "nullptr", "uint8_t", "_Bool", "main", "NULL",
    // Python, besides those of C
    "and", "as", "assert", "async", "await", "class", "def", "del", "elif", "except", "finally", "from",
    "global", "import", "in", "is", "lambda", "nonlocal", "not", "or", "pass", "raise", "try", "with",
    "yield", "None", "True", "False"};

}  // namespace

bool isPlainIdentifier(std::string_view name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) != 0 || name[0] == '_')
        return false;
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_') return false;
    }
    return std::find(std::begin(keywords), std::end(keywords), name) == std::end(keywords);
}

std::string cIdentifier(std::string_view stem) {
    std::string name;
    for (const char c : stem) name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    if (!isPlainIdentifier(name)) name = "picture_" + name;
    return name;
}

}  // namespace nubrix::convert
