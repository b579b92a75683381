/*
 * Writes pictures as C, MicroPython or Rust source, plain or run-length compressed, and reads such
 * arrays back. Each writer sends a comment heading, size constants and the values to a Sink,
 * through helpers that take the brackets, prefixes and comment signs of the language; the
 * overloads without a Sink gather the same text in a string. Compressed output also carries a
 * decoder in the target language. The reader finds the array in the text, flattens its brackets
 * and cuts or expands the values into pictures, so names, suffixes and headings written here must
 * stay recognisable to it.
 */
#include "targets/c_array.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "images/convert_error.h"
#include "images/letter_case.h"
#include "images/source_tokens.h"
#include "targets/rle.h"
#include "targets/value_lines.h"

namespace nubrix::convert {
namespace {

// The std::string on the left makes each + append a character; a bare literal plus a char would be
// pointer arithmetic. 0xA5 becomes "0xA5".
std::string hexByte(std::uint8_t byte) {
    constexpr char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[byte >> 4] + digits[byte & 15];
}

// The opening comment lines, each between `open` and `close`, for the array `name`.
std::string heading(const Artwork& artwork, std::string_view name, std::string_view open,
                    std::string_view usage, std::string_view close = "") {
    const LayoutInfo& layout = layoutInfo(artwork.layout);
    const std::string begin = std::string(open) + " ";
    const std::string end = std::string(close) + "\n";
    std::string text = begin + std::string(name) + ", " +
                       (artwork.framed ? std::to_string(artwork.frames.size()) + " pictures" : "a picture") +
                       " of " + std::to_string(pictureWidth) + " x " + std::to_string(pictureHeight) +
                       " pixels, a set bit is a lit pixel." + end + begin + "layout " +
                       std::string(layout.name) + ", " + std::string(layout.comment) + "." + end;
    if (!usage.empty()) text += begin + std::string(usage) + end;
    return text;
}

// The bytes of every frame in the layout, 12 values a line; with `framed`, each frame in its own
// brackets.
void valueLines(const Artwork& artwork, std::string_view open, std::string_view close, Sink& sink) {
    // A picture of 768 bytes fills 64 lines of 12 values exactly, so the closing bracket lands on
    // a fresh line without a call to end().
    ValueLines lines(sink, artwork.framed ? "        " : "    ", " ", ",");
    for (const Bitmap& frame : artwork.frames) {
        if (artwork.framed) sink << "    " << open << "\n";
        for (const std::uint8_t byte : layoutBytes(frame, artwork.layout)) lines.add(hexByte(byte));
        // The comma follows the last picture too. C, Rust and Python accept it, and in Python it
        // is what makes a tuple of a single bytearray.
        if (artwork.framed) sink << "    " << close << ",\n";
    }
}

// For an artwork "cat" of 3 frames the last line is "#define CAT_FRAMES 3" in C, "CAT_FRAMES = 3"
// in Python and "pub const CAT_FRAMES: usize = 3;" in Rust. A given `type` also brings the
// semicolon, so the two languages without one must pass it empty.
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

// Flash where the board has it apart: avr-libc's PROGMEM on an AVR, and the pgmspace.h of the
// Arduino cores (ARM, ESP) elsewhere, which read it as plain memory. Only a macro of our own is
// defined, so that a library that defines PROGMEM or U8X8_PROGMEM later finds it free; and no
// __has_include, which cc65 cannot skip.
constexpr std::string_view flashBlock =
    "#if defined(__AVR__) || defined(ARDUINO)\n"
    "#include <avr/pgmspace.h>\n"
    "#endif\n"
    "#ifndef NUBRIX_FLASH\n"
    "#ifdef PROGMEM\n"
    "#define NUBRIX_FLASH PROGMEM\n"
    "#else\n"
    "#define NUBRIX_FLASH\n"
    "#endif\n"
    "#endif\n";

// Both styles get the NUBRIX_FLASH mark on the array and a decoder that reads through
// NUBRIX_FLASH_BYTE. The two must go together: on an AVR a plain pointer read would not fetch from
// flash.
bool inFlash(CStyle style) { return style == CStyle::progmem || style == CStyle::u8g2; }

// The compressed bytes of every frame, one stream after the other, 12 values a line, each line
// begun with `indent`.
void streamLines(const Artwork& artwork, std::string_view indent, Sink& sink) {
    ValueLines lines(sink, indent, " ", ",");
    for (std::size_t k = 0; k < artwork.frames.size(); ++k) {
        for (const char byte : rleFrame(artwork, k)) lines.add(hexByte(static_cast<std::uint8_t>(byte)));
    }
    // A compressed stream may stop at any count of values, so the last line can be partly filled
    // and has to be finished here.
    lines.end();
}

// The name of the array: NAME, or NAME_rle (NAME_rle_columns) for the compressed bytes.
std::string arrayName(const Artwork& artwork) {
    // readArrayText looks for these endings to tell the compressed array from the rest of the
    // text, so a change here must be made there as well.
    return artwork.name + (!artwork.compressed ? "" : artwork.byColumns ? "_rle_columns" : "_rle");
}

// The C decoder's name.
std::string decoderName(const Artwork& artwork, CStyle style) {
    // The flash decoder has its own name, and so its own guard, which lets headers of both kinds
    // be included in one source file.
    return std::string(artwork.byColumns ? "nubrix_rle_columns_expand" : "nubrix_rle_expand") +
           (inFlash(style) ? "_flash" : "");
}

// `const uint8_t name[N][768] NUBRIX_FLASH`, the declarator and what follows it.
std::string arrayDeclarator(const Artwork& artwork, CStyle style) {
    // With 3 frames of "cat" this gives cat[3][768], with one unframed picture cat[768]. The
    // header's extern line and the definition both come from here, so their types cannot drift
    // apart.
    std::string text = "const uint8_t " + arrayName(artwork);
    // Appended piece by piece: "[" + std::to_string(n) trips a false -Wrestrict in GCC 12 at -O3.
    const auto dimension = [&text](std::size_t size) {
        text += '[';
        text += std::to_string(size);
        text += ']';
    };
    if (artwork.compressed) {
        // Compressed pictures differ in length, so they share one flat array. Its size has to
        // equal the number of values that streamLines writes.
        dimension(rleSize(artwork));
    } else {
        if (artwork.framed) dimension(artwork.frames.size());
        dimension(bitmapSize);
    }
    if (inFlash(style)) text += " NUBRIX_FLASH";
    return text;
}

void arrayValues(const Artwork& artwork, Sink& sink) {
    if (artwork.compressed) {
        streamLines(artwork, "    ", sink);
    } else {
        valueLines(artwork, "{", "}", sink);
    }
}

// The decoder of the compressed bytes, once in a program however many headers bring it: for bytes
// in memory, or in flash (read with pgm_read_byte where the board has it); bytes in order, or
// down the columns of 64 rows of 12 bytes.
std::string cDecoder(const Artwork& artwork, CStyle style) {
    // Only the way a byte is fetched differs between memory and flash: `read` goes in front of
    // "(in++)", which gives "*(in++)" or "NUBRIX_FLASH_BYTE(in++)".
    const bool flash = inFlash(style);
    const std::string name = decoderName(artwork, style);
    const std::string guard = upperCase(name);
    const std::string read = flash ? "NUBRIX_FLASH_BYTE" : "*";
    // The guard is made from the decoder's name and not from the picture's, so the second header
    // with the same decoder skips it instead of defining it twice.
    std::string text = "#ifndef " + guard + "\n#define " + guard + "\n";
    if (flash)
        text +=
            "#ifndef NUBRIX_FLASH_BYTE\n#ifdef pgm_read_byte\n#define NUBRIX_FLASH_BYTE(p) pgm_read_byte(p)\n"
            "#else\n#define NUBRIX_FLASH_BYTE(p) (*(p))\n#endif\n#endif\n";
    // The function is static, so each source file that includes the header has its own copy. The
    // attribute keeps GNU compilers from warning in a file that uses only the sizes or the array.
    text +=
        "/* Expands one picture from `in` into the 768 bytes at `out`; returns where the next one\n"
        "   begins. */\n"
        "#ifdef __GNUC__\n__attribute__((unused))\n#endif\n"
        "static const uint8_t *" +
        name + "(const uint8_t *in, uint8_t *out)\n{\n";
    // The code 0x82 gives a count of 3 and one byte to repeat; 0x02 gives the same count and three
    // bytes to copy. The largest count is 128, which fits a uint8_t. In the column form `out`
    // steps back 755 at a column's foot, from offset 756 to 1. After the last byte, at 767, it
    // comes to 12, but nothing more is written if the end code follows.
    if (!artwork.byColumns) {
        text +=
            "    uint8_t code, count, value;\n"
            "    for (;;) {\n"
            "        code = " +
            read +
            "(in++);\n"
            "        if (code == 0x80) return in;\n"
            "        count = (uint8_t)((code & 0x7F) + 1);\n"
            "        if (code & 0x80) {\n"
            "            value = " +
            read +
            "(in++);\n"
            "            while (count--) *out++ = value;\n"
            "        } else {\n"
            "            while (count--) *out++ = " +
            read +
            "(in++);\n"
            "        }\n"
            "    }\n";
    } else {
        // Down a column of 64 bytes, 12 apart; from its foot to the top of the next.
        text +=
            "    uint8_t code, count, value = 0, left = 64;\n"
            "    for (;;) {\n"
            "        code = " +
            read +
            "(in++);\n"
            "        if (code == 0x80) return in;\n"
            "        count = (uint8_t)((code & 0x7F) + 1);\n"
            "        if (code & 0x80) value = " +
            read +
            "(in++);\n"
            "        while (count--) {\n"
            "            *out = (code & 0x80) ? value : " +
            read +
            "(in++);\n"
            "            if (--left != 0) {\n"
            "                out += 12;\n"
            "            } else {\n"
            "                out -= 755;\n"
            "                left = 64;\n"
            "            }\n"
            "        }\n"
            "    }\n";
    }
    return text + "}\n#endif\n";
}

// How the compressed bytes are expanded, for the heading.
std::string cDecoderUse(const Artwork& artwork, CStyle style) {
    // The sentence goes between comment signs in writeC, so it must not hold any of its own. For a
    // framed artwork it tells how to go on, since each call expands one picture.
    return "compressed (" + std::string(artwork.byColumns ? "rle-columns" : "rle") +
           "): " + decoderName(artwork, style) + "(" + arrayName(artwork) + ", buffer) expands " +
           (artwork.framed ? "the first picture" : "the picture") + " into uint8_t buffer[768]" +
           (artwork.framed ? " and returns where the next begins" : "");
}

}  // namespace

// The result takes one of three forms: a plain source without guard or `static`, a header that
// holds the array itself, or a header that only declares it. The last form needs the text of
// writeCDefinition in one source file, or the program will not link.
void writeC(const Artwork& artwork, CStyle style, std::string_view usage, Sink& sink) {
    const std::string guard = upperCase(artwork.name) + "_H";
    const bool declaration = artwork.shared && style != CStyle::source;
    std::string text = heading(artwork, artwork.name, "/*", usage, " */");
    if (artwork.compressed) text += "/* " + cDecoderUse(artwork, style) + " */\n";
    if (style != CStyle::source) text += "#ifndef " + guard + "\n#define " + guard + "\n";
    text += "#include <stdint.h>\n";
    // This block defines NUBRIX_FLASH, so it has to come before the declarator that uses it.
    if (inFlash(style)) text += flashBlock;
    text += '\n';
    text += sizeDefines(artwork, "#define ", " ", "");
    text += '\n';
    // The decoder goes into the header even when the array is only declared, since it is static
    // and cannot be reached in another source file.
    if (artwork.compressed) text += cDecoder(artwork, style) + "\n";
    if (declaration) {
        // One definition in the .c file, with C's linkage for a sketch in C++.
        sink << text + "#ifdef __cplusplus\nextern \"C\" {\n#endif\nextern " +
                    arrayDeclarator(artwork, style) + ";\n#ifdef __cplusplus\n}\n#endif\n";
    } else {
        // In a header the array is static, so several source files may include it without a clash
        // of names at link time, each with its own copy.
        if (style != CStyle::source) text += "static ";
        sink << text + arrayDeclarator(artwork, style) + " = {\n";
        arrayValues(artwork, sink);
        sink << "};\n";
    }
    // Closes the include guard opened above, under the same condition.
    if (style != CStyle::source) sink << "\n#endif\n";
}

std::string writeC(const Artwork& artwork, CStyle style, std::string_view usage) {
    StringSink sink;
    writeC(artwork, style, usage, sink);
    return std::move(sink.text);
}

// Goes with a header that writeC made from the same artwork and style with `shared` set. Including
// it brings stdint.h, NUBRIX_FLASH and the extern declaration, whose C linkage then holds for this
// definition as well. Another style here could change the flash mark and so disagree with the
// declaration.
void writeCDefinition(const Artwork& artwork, CStyle style, Sink& sink) {
    sink << heading(artwork, artwork.name, "/*", {}, " */") + "#include \"" + artwork.fileName + "\"\n\n" +
                arrayDeclarator(artwork, style) + " = {\n";
    arrayValues(artwork, sink);
    sink << "};\n";
}

// Only the picture, the name and the layout are set; everything else stays at the defaults of
// Artwork, and the empty usage leaves out its heading line.
std::string writeCArray(const Bitmap& bitmap, const std::string& name, CLayout layout) {
    Artwork artwork;
    artwork.frames = {bitmap};
    artwork.name = name;
    artwork.layout = layout;
    return writeC(artwork, CStyle::source, {});
}

namespace {

// The decoder, with `place` the index in `out` of the picture's k-th byte in the stream's order.
std::string microPythonDecoder(const Artwork& artwork) {
    // The stream runs down columns of 64 rows while the buffer runs along rows of 12 bytes. Byte
    // 65 of the stream is row 1 of column 1, so it goes to 1 * 12 + 1 = 13.
    const std::string place = artwork.byColumns ? "k % 64 * 12 + k // 64" : "k";
    return "def " + std::string(artwork.byColumns ? "nubrix_rle_columns_expand" : "nubrix_rle_expand") +
           "(data, at, out):\n"
           "    # Expands the picture at data[at] into out (768 bytes); returns where the next begins.\n"
           "    i = 0\n"
           "    while True:\n"
           "        code = data[at]\n"
           "        at += 1\n"
           "        if code == 0x80:\n"
           "            return at\n"
           "        count = (code & 0x7F) + 1\n"
           "        if code & 0x80:\n"
           "            value = data[at]\n"
           "            at += 1\n"
           "            for k in range(i, i + count):\n"
           "                out[" +
           place +
           "] = value\n"
           "        else:\n"
           "            for k in range(i, i + count):\n"
           "                out[" +
           place +
           "] = data[at + k - i]\n"
           "            at += count\n"
           "        i += count\n";
}

// The compressed bytes and their decoder; NAME is one buffer of 768 that NAME_fb draws, and
// NAME_show(k) expands picture k into it.
void compressedMicroPython(const Artwork& artwork, std::string_view usage, const std::string& format,
                           Sink& sink) {
    // The order of the module matters, as Python runs it from top to bottom on import: the data,
    // the decoder and the buffer must all exist before the calls at the end.
    const std::string& name = artwork.name;
    const std::string scheme = artwork.byColumns ? "rle-columns" : "rle";
    const std::string data = name + (artwork.byColumns ? "_rle_columns" : "_rle");
    const std::string expand = artwork.byColumns ? "nubrix_rle_columns_expand" : "nubrix_rle_expand";
    std::string text = heading(artwork, name, "#", usage);
    text += artwork.framed ? "# compressed (" + scheme + "): " + name + "_show(k) expands picture k into " +
                                 name + ", which " + name + "_fb draws\n"
                           : "# compressed (" + scheme + "): expanded into " + name + " when imported\n";
    sink << text + "import framebuf\n\n" + sizeDefines(artwork, "", " = ", "") + "\n" + data + " = bytes((\n";
    streamLines(artwork, "    ", sink);
    // The FrameBuffer works on the bytearray itself, so expanding another picture into it changes
    // what NAME_fb draws without making a new object.
    sink << "))\n\n\n" + microPythonDecoder(artwork) + "\n\n" + name + " = bytearray(" +
                std::to_string(bitmapSize) + ")\n" + name + "_fb = framebuf.FrameBuffer(" + name + ", " +
                std::to_string(pictureWidth) + ", " + std::to_string(pictureHeight) + ", " + format + ")\n";
    // With one picture there is nothing to choose, so it is expanded on import and neither the
    // table nor the function is written.
    if (!artwork.framed) {
        sink << expand + "(" + data + ", 0, " + name + ")\n";
        return;
    }
    // Where each picture's stream begins, counted as they are made again.
    sink << name + "_starts = (";
    std::size_t start = 0;
    // Streams of 40, 25 and 30 bytes begin at 0, 40 and 65. The streams have to come in the same
    // order as in streamLines, or the table would point into the wrong picture.
    for (std::size_t k = 0; k < artwork.frames.size(); ++k) {
        sink << (k > 0 ? ", " : "") + std::to_string(start);
        start += rleFrame(artwork, k).size();
    }
    // A tuple of one needs its comma: "(0)" would be a plain number in Python, and indexing it in
    // NAME_show would fail.
    sink << (artwork.frames.size() == 1 ? ",)\n\n\n" : ")\n\n\n");
    // The closing call expands the first picture, so the buffer is ready to draw as soon as the
    // module is imported.
    sink << "def " + name + "_show(k):\n    " + expand + "(" + data + ", " + name + "_starts[k], " + name +
                ")\n\n\n" + name + "_show(0)\n";
}

}  // namespace

void writeMicroPython(const Artwork& artwork, std::string_view usage, Sink& sink) {
    // The value of artwork.layout is the index here, without a check. The order must follow that
    // of the enumeration, and a new layout needs its own entry or the index runs past the end.
    constexpr std::array<std::string_view, 3> formats{"MONO_HLSB", "MONO_HMSB", "MONO_VLSB"};
    const auto format = "framebuf." + std::string(formats[static_cast<std::size_t>(artwork.layout)]);
    if (artwork.compressed) {
        compressedMicroPython(artwork, usage, format, sink);
        return;
    }
    const std::string size = std::to_string(pictureWidth) + ", " + std::to_string(pictureHeight);
    sink << heading(artwork, artwork.name, "#", usage) + "import framebuf\n\n" +
                sizeDefines(artwork, "", " = ", "") + "\n" + artwork.name + " = ";
    // Several pictures become a tuple of bytearrays and NAME_fb a matching tuple of frame buffers;
    // a single one gives one of each, without an index.
    if (artwork.framed) {
        sink << "(\n";
        valueLines(artwork, "bytearray((", "))", sink);
        sink << ")\n" + artwork.name + "_fb = tuple(framebuf.FrameBuffer(frame, " + size + ", " + format +
                    ") for frame in " + artwork.name + ")\n";
    } else {
        sink << "bytearray((\n";
        // The brackets are empty because an unframed artwork writes none around its values; the
        // bytearray's own stand outside.
        valueLines(artwork, "", "", sink);
        sink << "))\n" + artwork.name + "_fb = framebuf.FrameBuffer(" + artwork.name + ", " + size + ", " +
                    format + ")\n";
    }
}

std::string writeMicroPython(const Artwork& artwork, std::string_view usage) {
    StringSink sink;
    writeMicroPython(artwork, usage, sink);
    return std::move(sink.text);
}

namespace {

// The decoder takes slices, so a stream that breaks off or a picture longer than 768 bytes ends in
// a panic of the Rust program and not in a read or write out of bounds.
std::string rustDecoder(const Artwork& artwork) {
    std::string text =
        "/// Expands the picture at the start of `data` into `out`; returns the rest, where the next "
        "begins.\n"
        "#[allow(dead_code)]\n"
        "pub fn " +
        std::string(artwork.byColumns ? "nubrix_rle_columns_expand" : "nubrix_rle_expand") +
        "<'a>(mut data: &'a [u8], out: &mut [u8; 768]) -> &'a [u8] {\n"
        "    let mut at = 0;\n"
        "    loop {\n"
        "        let code = data[0];\n"
        "        data = &data[1..];\n"
        "        if code == 0x80 {\n"
        "            return data;\n"
        "        }\n"
        "        let count = usize::from(code & 0x7F) + 1;\n";
    // In byte order a run or a literal is one stretch of the output, filled or copied as a whole.
    // By columns each byte has its own place: byte 65 goes to 1 * 12 + 1 = 13. There `data` stays
    // put during the loop and moves on afterwards, by 1 for a run and by the count for a literal.
    if (!artwork.byColumns) {
        text +=
            "        if code & 0x80 != 0 {\n"
            "            out[at..at + count].fill(data[0]);\n"
            "            data = &data[1..];\n"
            "        } else {\n"
            "            out[at..at + count].copy_from_slice(&data[..count]);\n"
            "            data = &data[count..];\n"
            "        }\n";
    } else {
        // Byte k of the stream is row k % 64 of byte column k / 64.
        text +=
            "        for k in at..at + count {\n"
            "            out[k % 64 * 12 + k / 64] = if code & 0x80 != 0 { data[0] } else { data[k - at] };\n"
            "        }\n"
            "        data = &data[if code & 0x80 != 0 { 1 } else { count }..];\n";
    }
    return text + "        at += count;\n    }\n}\n";
}

}  // namespace

void writeRust(const Artwork& artwork, std::string_view usage, Sink& sink) {
    // The constants are in capitals, as Rust's naming lint asks for; the reader therefore compares
    // names in lower case.
    const std::string upper = upperCase(artwork.name);
    const std::string frame = "[u8; " + std::to_string(bitmapSize) + "]";
    // A program may use any of them, or only some: none is a warning when left unused.
    std::string text = heading(artwork, upper, "//", usage);
    const std::string data = upper + (artwork.byColumns ? "_RLE_COLUMNS" : "_RLE");
    if (artwork.compressed) {
        text += "// compressed (" + std::string(artwork.byColumns ? "rle-columns" : "rle") +
                "): " + (artwork.byColumns ? "nubrix_rle_columns_expand" : "nubrix_rle_expand") + "(&" +
                data + ", &mut buffer) expands " + (artwork.framed ? "the first picture" : "the picture") +
                " into a [u8; 768] and returns the rest, where the next begins\n";
    }
    // The attribute is part of the prefix, so it is repeated for each constant; in Rust it covers
    // only the item that follows it.
    text += sizeDefines(artwork, "#[allow(dead_code)]\npub const ", " = ", ": usize");
    if (artwork.compressed) {
        // Rust rejects an array whose stated length differs from its number of values, so rleSize
        // must agree exactly with what streamLines writes.
        sink << text + "#[allow(dead_code)]\npub const " + data + ": [u8; " +
                    std::to_string(rleSize(artwork)) + "] = [\n";
        streamLines(artwork, "    ", sink);
        sink << "];\n\n" + rustDecoder(artwork);
        return;
    }
    text += "#[allow(dead_code)]\npub const " + upper + ": ";
    // Three frames give [[u8; 768]; 3], the element type first and the count after it, the reverse
    // of C's order.
    text += artwork.framed ? "[" + frame + "; " + std::to_string(artwork.frames.size()) + "]" : frame;
    sink << text + " = [\n";
    valueLines(artwork, "[", "]", sink);
    sink << "];\n";
}

std::string writeRust(const Artwork& artwork, std::string_view usage) {
    StringSink sink;
    writeRust(artwork, usage, sink);
    return std::move(sink.text);
}

namespace {

bool opens(std::string_view token) { return token == "{" || token == "[" || token == "("; }
bool closes(std::string_view token) { return token == "}" || token == "]" || token == ")"; }
// Looks only at the first character; the whole token is checked when tokens.number reads it.
bool isNumber(std::string_view token) { return !token.empty() && token[0] >= '0' && token[0] <= '9'; }

}  // namespace

// Works in two passes over one token stream: first to the start of the array, then through its
// values until the first bracket closes. Text after that bracket is not read as values, so the
// tables and functions that follow do no harm.
ArrayFile readArrayText(std::string_view text) {
    SourceTokens tokens(text, SourceTokens::Hash::comment);
    std::string_view token = tokens.next();
    // A compressed array is the one named NAME_rle or NAME_rle_columns, after its decoder in C.
    const std::optional<bool> byColumns = compressionNamedInText(text);
    // The test asks whether a compression was found and not which one: a result that holds false,
    // for row order, still makes the search wait for the name. Without compression any array will
    // do.
    bool named = !byColumns;
    // Up to the "=" of the array: one followed by an opening bracket, bytearray( or bytes(.
    while (true) {
        // An empty token is the end of the text. fail() has to leave by an exception, for the loop
        // has no other way out here.
        if (token.empty())
            tokens.fail("expected an array: \"=\" followed by \"{\", \"[\", \"(\" or \"bytearray(\"");
        if (!named) {
            const std::string word = lowerCase(token);
            // The wait is needed because the C decoders contain "count = (uint8_t)", whose "=" and
            // bracket would pass for the array. Their own names end in "_expand" or "_flash" and
            // do not match.
            named = word.ends_with("_rle") || word.ends_with("_rle_columns");
            token = tokens.next();
        } else if (token == "=") {
            token = tokens.next();
            // In "CAT_WIDTH = 96" the token after the sign is a number, so the search goes on.
            // "bytes" counts only with compression, the one case where writeMicroPython uses it.
            if (opens(token) || token == "bytearray" || (byColumns && token == "bytes")) break;
        } else {
            token = tokens.next();
        }
    }
    std::vector<std::uint8_t> values;
    // After the first token this is never empty at the top of the loop, since the loop ends as
    // soon as the last bracket closes; that is what makes open.back() valid below.
    std::vector<char> open;  // the closing bracket each open one expects
    do {
        if (token == "bytearray" || token == "bytes") {
            const std::string word(token);
            token = tokens.next();
            // The "(" is not consumed here but falls through to the next test, which puts it on
            // the stack like other brackets.
            if (token != "(")
                tokens.fail("expected \"(\" after " + word + ", found " + tokens.describe(token));
        }
        if (opens(token)) {
            // Nested brackets are only matched and leave no mark in `values`: the division into
            // pictures is made later by size.
            open.push_back(token == "{" ? '}' : token == "[" ? ']' : ')');
        } else if (closes(token)) {
            if (token[0] != open.back())
                tokens.fail("expected \"" + std::string(1, open.back()) + "\", found " +
                            tokens.describe(token));
            open.pop_back();
        } else if (isNumber(token)) {
            // A value above the limit of 255 is refused by the reader, so the cast loses nothing.
            values.push_back(static_cast<std::uint8_t>(tokens.number(token, 255, "a value")));
            token = tokens.next();
            if (token != "," && !closes(token))
                tokens.fail("expected \",\" or a closing bracket, found " + tokens.describe(token));
            // The token after the number is already fetched, so this skips the fetch at the foot
            // of the loop; otherwise the comma or closing bracket would be lost.
            continue;
        } else if (token != ",") {
            // The end of the text inside the array also arrives here, as an empty token. Commas
            // are let through without being counted, so one before a closing bracket is accepted.
            tokens.fail("expected a value, found " + tokens.describe(token));
        }
        if (open.empty()) break;
        token = tokens.next();
    } while (true);
    ArrayFile file;
    file.layout = layoutNamedInText(text);
    if (byColumns) {
        // Where the array closed, as every error of the reader names a place.
        try {
            file.frames = rleExpand(values, *byColumns);
        } catch (const ConvertError& error) {
            // rleExpand knows only the values, so its message is raised again through the tokens
            // to gain a place in the text.
            tokens.fail(error.what());
        }
        return file;
    }
    // An empty array is refused apart, because 0 is a multiple of the picture size and would
    // otherwise give a file without pictures.
    if (values.empty() || values.size() % bitmapSize != 0)
        tokens.fail("the array holds " + std::to_string(values.size()) + " bytes, not a whole number of " +
                    std::to_string(bitmapSize) + "-byte pictures");
    // 1536 values give two pictures, from offsets 0 and 768. The check above guarantees that the
    // last copy stays within the values.
    for (std::size_t at = 0; at < values.size(); at += bitmapSize) {
        Bitmap frame{};
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(at), bitmapSize, frame.begin());
        file.frames.push_back(frame);
    }
    return file;
}

// A name may hold letters, digits and underscores but must not begin with a digit or an
// underscore. The cast to unsigned char is needed because isdigit and isalnum are undefined for
// negative values, which a plain char can have.
bool isIdentifier(std::string_view name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) != 0 || name[0] == '_')
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; });
}

// "my-cat.2" becomes "my_cat_2", while "2cat" becomes "picture_2cat" and an empty stem "picture_".
// Different stems can meet in one name: "a-b" and "a.b" both give "a_b".
std::string cIdentifier(std::string_view stem) {
    std::string name;
    for (const char c : stem) name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    if (!isIdentifier(name)) name = "picture_" + name;
    return name;
}

}  // namespace nubrix::convert
