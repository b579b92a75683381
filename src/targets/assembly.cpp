#include "targets/assembly.h"

#include "images/letter_case.h"
#include "targets/rle.h"

namespace nubrix::convert {
namespace {

std::string hexValue(std::uint8_t byte, HexNotation notation) {
    constexpr char digits[] = "0123456789ABCDEF";
    const std::string pair{digits[byte >> 4], digits[byte & 15]};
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

// A decoder's lines: a label alone on its line, an instruction indented.
class Code {
public:
    Code(const Dialect& dialect, std::string name) : dialect_(dialect), name_(std::move(name)) {}
    Code& label(std::string_view label) {
        text_ += name_ + "_" + std::string(label) + (dialect_.labelColon ? ":\n" : "\n");
        return *this;
    }
    // `line` with {N} for the picture's name.
    Code& operator()(std::string_view line) {
        std::string expanded(line);
        for (std::size_t at = expanded.find("{N}"); at != std::string::npos; at = expanded.find("{N}"))
            expanded.replace(at, 3, name_);
        text_ += "        " + expanded + "\n";
        return *this;
    }
    std::string text() const { return text_; }

private:
    const Dialect& dialect_;
    std::string name_;
    std::string text_;
};

// The 6502's: two zero-page pointers, the bytes in and the picture out.
std::string decoder6502(const Dialect& dialect, const std::string& name) {
    const std::string in = upperCase(name) + "_IN";
    const std::string out = upperCase(name) + "_OUT";
    Code code(dialect, name);
    const auto next = [&](const std::string& pointer, std::string_view then) {
        code("inc " + pointer)("bne {N}_" + std::string(then))("inc " + pointer + "+1").label(then);
    };
    code.label("expand")("ldy #0").label("next")("lda (" + in + "),y");
    next(in, "code");
    code("cmp #128")("beq {N}_done")("tax")("bcc {N}_literal")("and #127")("tax")("inx")("lda (" + in +
                                                                                         "),y");
    next(in, "run");
    code("sta (" + out + "),y");
    next(out, "runs");
    code("dex")("bne {N}_run")("beq {N}_next").label("literal")("inx").label("copy")("lda (" + in + "),y");
    next(in, "put");
    code("sta (" + out + "),y");
    next(out, "copies");
    code("dex")("bne {N}_copy")("beq {N}_next").label("done")("rts");
    return "; " + name + "_expand expands one picture from the bytes at " + in + " into " + out +
           " (zero page; set them\n; to " + name + "_rle and the 768 bytes of a buffer), and leaves " + in +
           " at the next picture.\n; It uses A, X and Y.\n" + constant(dialect, in, 0xFB) +
           constant(dialect, out, 0xFD) + code.text();
}

// The Z80's: HL in, DE out.
std::string decoderZ80(const Dialect& dialect, const std::string& name) {
    Code code(dialect, name);
    code.label("expand")("ld a,(hl)")("inc hl")("cp 128")("ret z")("jr c,{N}_literal")("and 127")("inc a")(
            "ld b,a")("ld a,(hl)")("inc hl")
        .label("run")("ld (de),a")("inc de")("djnz {N}_run")("jr {N}_expand")
        .label("literal")("inc a")("ld c,a")("ld b,0")("ldir")("jr {N}_expand");
    return "; " + name + "_expand expands one picture from the bytes at HL into the 768 bytes at DE, and\n" +
           "; leaves HL at the next picture. It uses A, B and C.\n" + code.text();
}

// The x86's, the same in 16, 32 and 64 bits: (E/R)SI in, (E/R)DI out.
std::string decoderX86(const Dialect& dialect, const std::string& name) {
    Code code(dialect, name);
    code.label("expand")("lodsb")("cmp al, 128")("je {N}_done")("jb {N}_literal")("and al, 127")("inc al")(
            "movzx ecx, al")("lodsb")("rep stosb")("jmp {N}_expand")
        .label("literal")("inc al")("movzx ecx, al")("rep movsb")("jmp {N}_expand")
        .label("done")("ret");
    return "; " + name + "_expand expands one picture from the bytes at SI into the 768 bytes at DI (ESI\n" +
           "; and EDI, RSI and RDI in 32 and 64 bits; ES:DI in real mode), and leaves SI at the next\n" +
           "; picture. It uses AL and CX; the direction flag is clear.\n" + code.text();
}

std::string dataLines(const std::string& bytes, const Dialect& dialect) {
    std::string text;
    const std::string indent = "        " + std::string(dialect.directive) + " ";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += i % bytesPerRow == 0 ? indent : ",";
        text += hexValue(static_cast<std::uint8_t>(bytes[i]), dialect.hex);
        if (i % bytesPerRow == bytesPerRow - 1 || i + 1 == bytes.size()) text += "\n";
    }
    return text;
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
    if (artwork.compressed) {
        switch (dialect.processor) {
        case Processor::mos6502:
            text += decoder6502(dialect, artwork.name);
            break;
        case Processor::z80:
            text += decoderZ80(dialect, artwork.name);
            break;
        case Processor::x86:
            text += decoderX86(dialect, artwork.name);
            break;
        case Processor::none:
            break;
        }
        return text + "; the compressed (rle) pictures, one after the other\n" + artwork.name + "_rle" +
               (dialect.labelColon ? ":\n" : "\n") + dataLines(rleStream(artwork), dialect);
    }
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
