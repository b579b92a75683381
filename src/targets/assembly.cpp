/*
 * Writes pictures as assembler source, with the label form, data directive, number notation and
 * constant syntax taken from a Dialect. Comment lines and size constants come first; plain
 * pictures then follow as bytes in the chosen layout, while compressed ones come after a decoder
 * for the dialect's processor, where one is set. The decoders share one stream format: a code
 * below 128 copies the next code + 1 bytes, one above 128 repeats a single byte (code & 127) + 1
 * times, and 128 itself ends the picture. A change to that format has to reach each decoder.
 */
#include "targets/assembly.h"

#include "images/letter_case.h"
#include "targets/rle.h"
#include "targets/value_lines.h"

namespace nubrix::convert {
namespace {

// The byte 0xA5 gives $A5, 0xA5 or 0A5H: the high four bits pick the first digit, the low four the
// second.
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
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    return pair;
}

// With a value of 3 the forms are ".equ name = 3", "name = 3", "name: equ 3" and "name equ 3".
// equateFirst is tested first, so it wins over the other two settings. The number is always
// decimal and does not depend on the dialect's hexadecimal notation.
std::string constant(const Dialect& dialect, const std::string& name, std::size_t value) {
    const std::string number = std::to_string(value);
    if (dialect.equateFirst) return std::string(dialect.equate) + " " + name + " = " + number + "\n";
    if (dialect.equate == "=") return name + " = " + number + "\n";
    return name + (dialect.equateColon ? ": " : " ") + std::string(dialect.equate) + " " + number + "\n";
}

// A decoder's lines: a label alone on its line, an instruction indented.
class Code {
public:
    // Both calls return the object itself, so a decoder reads as one chain of lines in the order
    // they are assembled.
    Code(const Dialect& dialect, std::string name) : dialect_(dialect), name_(std::move(name)) {}
    Code& label(std::string_view label) {
        // The picture's name leads every label, which keeps the decoders of two differently named
        // pictures apart in one program.
        text_ += name_ + "_" + std::string(label) + (dialect_.labelColon ? ":\n" : "\n");
        return *this;
    }
    // `line` with {N} for the picture's name.
    Code& operator()(std::string_view line) {
        std::string expanded(line);
        // The search starts afresh after each replacement, so a line may hold {N} several times.
        // The name must not contain {N} itself, or the loop would not end.
        for (std::size_t at = expanded.find("{N}"); at != std::string::npos; at = expanded.find("{N}"))
            expanded.replace(at, 3, name_);
        text_ += "        " + expanded + "\n";
        return *this;
    }
    std::string text() const { return text_; }

private:
    // Held by reference: the dialect must outlive this object, as it does in the decoder
    // functions, where both last for the call.
    const Dialect& dialect_;
    std::string name_;
    std::string text_;
};

// The 6502's: two zero-page pointers, the bytes in and the picture out.
std::string decoder6502(const Dialect& dialect, const std::string& name) {
    const std::string in = upperCase(name) + "_IN";
    const std::string out = upperCase(name) + "_OUT";
    Code code(dialect, name);
    // Steps a 16-bit pointer: the high byte is raised only when the low byte wraps to 0. The
    // branch target is set right behind, so the code goes on at `then` either way. INC leaves A
    // and X alone, so the byte just loaded and the count survive.
    const auto next = [&](const std::string& pointer, std::string_view then) {
        code("inc " + pointer)("bne {N}_" + std::string(then))("inc " + pointer + "+1").label(then);
    };
    code.label("expand")("ldy #0").label("next")("lda (" + in + "),y");
    next(in, "code");
    // CMP sets the carry for 128 and up, and TAX does not touch it, so BCC still sees the
    // comparison. A code of 130 becomes 2 in X and then 3 with INX: three copies of the next byte.
    code("cmp #128")("beq {N}_done")("tax")("bcc {N}_literal")("and #127")("tax")("inx")("lda (" + in +
                                                                                         "),y");
    next(in, "run");
    // The loop returns to this store and not to the load, for A keeps the repeated byte
    // throughout.
    code("sta (" + out + "),y");
    next(out, "runs");
    // The BEQ is always taken, since BNE has just let a zero count through; it serves as a short
    // jump. For a literal X still holds the code, so INX alone makes the count.
    code("dex")("bne {N}_run")("beq {N}_next").label("literal")("inx").label("copy")("lda (" + in + "),y");
    next(in, "put");
    code("sta (" + out + "),y");
    next(out, "copies");
    code("dex")("bne {N}_copy")("beq {N}_next").label("done")("rts");
    // Each pointer takes two bytes of zero page: IN is 251 and 252, OUT is 253 and 254, so they do
    // not overlap.
    return "; " + name + "_expand expands one picture from the bytes at " + in + " into " + out +
           " (zero page; set them\n; to " + name + "_rle and the 768 bytes of a buffer), and leaves " + in +
           " at the next picture.\n; It uses A, X and Y.\n" + constant(dialect, in, 0xFB) +
           constant(dialect, out, 0xFD) + code.text();
}

// The same down the 12 byte columns: OUT steps 12 bytes, and from a column's foot to the next's
// top, with a count of the rows left in zero page too.
std::string columnsDecoder6502(const Dialect& dialect, const std::string& name) {
    const std::string in = upperCase(name) + "_IN";
    const std::string out = upperCase(name) + "_OUT";
    const std::string left = upperCase(name) + "_LEFT";
    Code code(dialect, name);
    // The step routine needs A for its sums, so a run loads its byte again for every copy and
    // moves IN on only after the last one. DEX comes after the call, because its zero flag steers
    // the loop. At a column's foot OUT goes back 2 * 256 + 243 = 755 bytes: from offset 63 * 12 =
    // 756 to offset 1, the top of the second column.
    code.label("expand")("lda #64")("sta " + left)("ldy #0")
        .label("next")("lda (" + in + "),y")("inc " + in)("bne {N}_code")("inc " + in + "+1")
        .label("code")("cmp #128")("beq {N}_done")("tax")("bcc {N}_literal")("and #127")("tax")("inx")
        .label("run")("lda (" + in + "),y")("sta (" + out + "),y")("jsr {N}_step")("dex")("bne {N}_run")(
            "inc " + in)("bne {N}_next")("inc " + in + "+1")("jmp {N}_next")
        .label("literal")("inx")
        .label("copy")("lda (" + in + "),y")("sta (" + out + "),y")("inc " + in)("bne {N}_put")("inc " + in +
                                                                                                "+1")
        .label("put")("jsr {N}_step")("dex")("bne {N}_copy")("beq {N}_next")
        .label("done")("rts")
        .label("step")("dec " + left)("beq {N}_wrap")("clc")("lda " + out)("adc #12")("sta " + out)(
            "bcc {N}_stepped")("inc " + out + "+1")
        .label("stepped")("rts")
        .label("wrap")("lda #64")("sta " + left)("sec")("lda " + out)("sbc #243")("sta " + out)(
            "lda " + out + "+1")("sbc #2")("sta " + out + "+1")("rts");
    // LEFT is one byte at 250, just below the two pointers.
    return "; " + name + "_expand expands one picture from the bytes at " + in + " into " + out +
           " (zero page; set them\n; to " + name +
           "_rle_columns and the 768 bytes of a buffer), down each of its 12 byte columns,\n; and leaves " +
           in + " at the next picture. It uses A, X, Y and " + left + ".\n" + constant(dialect, left, 0xFA) +
           constant(dialect, in, 0xFB) + constant(dialect, out, 0xFD) + code.text();
}

// The Z80's: HL in, DE out.
std::string decoderZ80(const Dialect& dialect, const std::string& name) {
    Code code(dialect, name);
    // The count is at most 127 + 1 = 128, so it fits B for DJNZ. LDIR counts in BC, which is why a
    // literal puts its count in C and clears B.
    code.label("expand")("ld a,(hl)")("inc hl")("cp 128")("ret z")("jr c,{N}_literal")("and 127")("inc a")(
            "ld b,a")("ld a,(hl)")("inc hl")
        .label("run")("ld (de),a")("inc de")("djnz {N}_run")("jr {N}_expand")
        .label("literal")("inc a")("ld c,a")("ld b,0")("ldir")("jr {N}_expand");
    return "; " + name + "_expand expands one picture from the bytes at HL into the 768 bytes at DE, and\n" +
           "; leaves HL at the next picture. It uses A, B and C.\n" + code.text();
}

// The same down the 12 byte columns: DE steps 12 bytes, C counts the rows left.
std::string columnsDecoderZ80(const Dialect& dialect, const std::string& name) {
    Code code(dialect, name);
    // The step routine saves HL on the stack and borrows it for the addition, as DE cannot be
    // added to directly. EX leaves the flags alone, so the jump still tests DEC C. Adding 64781 in
    // 16 bits is the same as taking away 755, since 65536 - 755 = 64781.
    code.label("expand")("ld c,64")
        .label("next")("ld a,(hl)")("inc hl")("cp 128")("ret z")("jr c,{N}_literal")("and 127")("inc a")(
            "ld b,a")
        .label("run")("ld a,(hl)")("ld (de),a")("call {N}_step")("djnz {N}_run")("inc hl")("jr {N}_next")
        .label("literal")("inc a")("ld b,a")
        .label("copy")("ld a,(hl)")("ld (de),a")("inc hl")("call {N}_step")("djnz {N}_copy")("jr {N}_next")
        .label("step")("push hl")("ex de,hl")("dec c")("jr z,{N}_wrap")("ld de,12")("add hl,de")("ex de,hl")(
            "pop hl")("ret")
        .label("wrap")("ld c,64")("ld de,64781")("add hl,de")("ex de,hl")("pop hl")("ret");
    return "; " + name + "_expand expands one picture from the bytes at HL into the 768 bytes at DE, down\n" +
           "; each of its 12 byte columns, and leaves HL at the next picture. It uses A, B, C and DE.\n" +
           code.text();
}

// The x86's, the same in 16, 32 and 64 bits: (E/R)SI in, (E/R)DI out.
std::string decoderX86(const Dialect& dialect, const std::string& name) {
    Code code(dialect, name);
    // MOVZX clears the upper bits of ECX, so REP finds the right count in CX, ECX or RCX. Without
    // it an old value in the high bytes would lengthen the copy.
    code.label("expand")("lodsb")("cmp al, 128")("je {N}_done")("jb {N}_literal")("and al, 127")("inc al")(
            "movzx ecx, al")("lodsb")("rep stosb")("jmp {N}_expand")
        .label("literal")("inc al")("movzx ecx, al")("rep movsb")("jmp {N}_expand")
        .label("done")("ret");
    return "; " + name + "_expand expands one picture from the bytes at SI into the 768 bytes at DI (ESI\n" +
           "; and EDI, RSI and RDI in 32 and 64 bits; ES:DI in real mode), and leaves SI at the next\n" +
           "; picture. It uses AL and CX; the direction flag is clear.\n" + code.text();
}

// The same down the 12 byte columns: DI steps 12 bytes (in the width of the BITS it is assembled
// in), DL counts the rows left.
std::string columnsDecoderX86(const Dialect& dialect, const std::string& name) {
    const std::string di = upperCase(name) + "_DI";
    Code code(dialect, name);
    // STOSB and MOVSB have already moved DI by one, so a step adds 11 to make 12, and a wrap takes
    // 756 to make 755. LOOP does not read the flags that the step routine changes, and AL keeps
    // the repeated byte across the calls.
    code.label("expand")("mov dl, 64")
        .label("next")("lodsb")("cmp al, 128")("je {N}_done")("jb {N}_literal")("and al, 127")("inc al")(
            "movzx ecx, al")("lodsb")
        .label("run")("stosb")("call {N}_step")("loop {N}_run")("jmp {N}_next")
        .label("literal")("inc al")("movzx ecx, al")
        .label("copy")("movsb")("call {N}_step")("loop {N}_copy")("jmp {N}_next")
        .label("done")("ret")
        .label("step")("dec dl")("jz {N}_wrap")("add " + di + ", 11")("ret")
        .label("wrap")("mov dl, 64")("sub " + di + ", 756")("ret");
    // The definitions pick the register by the width being assembled, so that the sums in the step
    // routine act on the whole pointer.
    return "; " + name + "_expand expands one picture from the bytes at SI into the 768 bytes at DI (ESI\n" +
           "; and EDI, RSI and RDI in 32 and 64 bits; ES:DI in real mode), down each of its 12 byte\n" +
           "; columns, and leaves SI at the next picture. It uses AL, CX and DL; the direction flag is "
           "clear.\n" +
           "%if __BITS__ == 64\n%define " + di + " rdi\n%elif __BITS__ == 32\n%define " + di +
           " edi\n%else\n%define " + di + " di\n%endif\n" + code.text();
}

}  // namespace

// The opening lines are gathered in one string and sent before any picture data, so only the bytes
// of the pictures pass through the sink piece by piece.
void writeAssembly(const Artwork& artwork, const Dialect& dialect, std::string_view usage, Sink& sink) {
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
    const std::string indent = "        " + std::string(dialect.directive) + " ";
    // Processor::none still writes the compressed bytes, only without a decoder.
    if (artwork.compressed) {
        const bool columns = artwork.byColumns;
        switch (dialect.processor) {
        case Processor::mos6502:
            text += columns ? columnsDecoder6502(dialect, artwork.name) : decoder6502(dialect, artwork.name);
            break;
        case Processor::z80:
            text += columns ? columnsDecoderZ80(dialect, artwork.name) : decoderZ80(dialect, artwork.name);
            break;
        case Processor::x86:
            text += columns ? columnsDecoderX86(dialect, artwork.name) : decoderX86(dialect, artwork.name);
            break;
        case Processor::none:
            break;
        }
        sink << text + "; the compressed (" + (columns ? "rle-columns" : "rle") +
                    ") pictures, one after the other\n" + artwork.name + (columns ? "_rle_columns" : "_rle") +
                    (dialect.labelColon ? ":\n" : "\n");
        // One ValueLines serves all the pictures, so a stream may begin in the middle of a line.
        // Only the 128 at the end of each stream tells a decoder where a picture stops.
        ValueLines lines(sink, indent, ",", "");
        for (std::size_t k = 0; k < artwork.frames.size(); ++k) {
            for (const char byte : rleFrame(artwork, k))
                lines.add(hexValue(static_cast<std::uint8_t>(byte), dialect.hex));
        }
        lines.end();
        return;
    }
    sink << text + artwork.name + (dialect.labelColon ? ":\n" : "\n");
    ValueLines lines(sink, indent, ",", "");
    for (const Bitmap& frame : artwork.frames) {
        for (const std::uint8_t byte : layoutBytes(frame, artwork.layout))
            lines.add(hexValue(byte, dialect.hex));
    }
}

std::string writeAssembly(const Artwork& artwork, const Dialect& dialect, std::string_view usage) {
    StringSink sink;
    writeAssembly(artwork, dialect, usage, sink);
    // A member is not moved by a plain return, so the move spares a copy of the whole text.
    return std::move(sink.text);
}

}  // namespace nubrix::convert
