#include "targets/targets.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

#include "targets/assembly.h"
#include "targets/c_array.h"
#include "images/letter_case.h"

namespace nubrix::convert {
namespace {

constexpr unsigned anyLayout = 0xF;
constexpr unsigned only(CLayout layout) { return 1U << static_cast<unsigned>(layout); }

template <CStyle style>
std::vector<Piece> cHeader(const Artwork& artwork, std::string_view usage) {
    return {{".h", writeC(artwork, style, usage)}};
}

// The C header, and the same bytes as they go to the controller.
std::vector<Piece> ssd1306(const Artwork& artwork, std::string_view usage) {
    std::string raw;
    for (const Bitmap& frame : artwork.frames) {
        const Bitmap bytes = layoutBytes(frame, artwork.layout);
        raw.append(bytes.begin(), bytes.end());
    }
    return {{".h", writeC(artwork, CStyle::header, usage)}, {".bin", raw}};
}

std::vector<Piece> microPython(const Artwork& artwork, std::string_view usage) {
    return {{".py", writeMicroPython(artwork, usage)}};
}

std::vector<Piece> rust(const Artwork& artwork, std::string_view usage) {
    return {{".rs", writeRust(artwork, usage)}};
}

// The dialects, in the order of the table below.
constexpr Dialect ca65{true, ".byte", HexNotation::dollar, "="};
constexpr Dialect tass64{false, ".byte", HexNotation::dollar, "="};
constexpr Dialect acme{false, "!byte", HexNotation::dollar, "="};
constexpr Dialect dasm{false, "dc.b", HexNotation::dollar, "="};
constexpr Dialect xa65{false, ".byt", HexNotation::dollar, "="};
constexpr Dialect pasmo{true, "DEFB", HexNotation::hSuffix, "EQU"};
constexpr Dialect z80asm{true, "defb", HexNotation::cPrefix, "equ", true};
constexpr Dialect nasm{true, "db", HexNotation::cPrefix, "equ"};
constexpr Dialect avra{true, ".db", HexNotation::cPrefix, ".equ", false, true};

template <const Dialect& dialect>
std::vector<Piece> assembly(const Artwork& artwork, std::string_view usage) {
    return {{"", writeAssembly(artwork, dialect, usage)}};
}

// The line of use of an array of frames, where that of one picture does not fit it: frame i of
// NAME[N][768] is NAME[i].
struct FramesUsage {
    std::string_view target;
    std::string_view usage;
};
constexpr FramesUsage framesUsages[]{
    {"c", "#include \"{file}\"; {name}[i][12 * y + x / 8] >> (7 - x % 8) & 1 is pixel (x, y) of frame i"},
    {"adafruit-gfx", "display.drawBitmap(0, 0, {name}[i], {NAME}_WIDTH, {NAME}_HEIGHT, WHITE);"},
    {"u8g2", "u8g2.drawXBMP(0, 0, {NAME}_WIDTH, {NAME}_HEIGHT, {name}[i]);"},
    {"ssd1306", "page p (0 to 7) of frame i, columns 0 to 95, takes the 96 bytes at {name}[i] + 96 * p"},
    {"micropython", "from {stem} import {name}_fb; display.blit({name}_fb[i], 0, 0)"},
    {"rust", "embedded-graphics: ImageRaw::<BinaryColor>::new(&{NAME}[i], 96) (layout rows)"},
};

}  // namespace

// The table's rows; its length is theirs.
constexpr auto targetRows = std::to_array<Target>({
    {"c", "a C header: static const uint8_t NAME[768], NAME_WIDTH, NAME_HEIGHT, an include guard",
     "#include \"{file}\"; byte 12 * y + x / 8 of {name} holds pixel (x, y) in bit 7 - x % 8", CLayout::rows,
     anyLayout, ".h", cHeader<CStyle::header>},
    {"adafruit-gfx", "the C header with the array in flash (PROGMEM), for drawBitmap",
     "display.drawBitmap(x, y, {name}, {NAME}_WIDTH, {NAME}_HEIGHT, WHITE);", CLayout::rows,
     only(CLayout::rows), ".h", cHeader<CStyle::progmem>},
    {"u8g2", "the C header in XBM's bit order with U8X8_PROGMEM, for drawXBMP",
     "u8g2.drawXBMP(x, y, {NAME}_WIDTH, {NAME}_HEIGHT, {name});", CLayout::rowsLsb, only(CLayout::rowsLsb),
     ".h", cHeader<CStyle::u8g2>},
    {"ssd1306", "pages of 8 rows, top row in bit 0: the C header and the raw .bin",
     "page p (0 to 7), columns 0 to 95, takes the 96 bytes at {name} + 96 * p", CLayout::pages,
     only(CLayout::pages), ".h", ssd1306},
    {"micropython", "a .py with a bytearray and its framebuf.FrameBuffer",
     "from {stem} import {name}_fb; display.blit({name}_fb, x, y)", CLayout::rows,
     only(CLayout::rows) | only(CLayout::rowsLsb) | only(CLayout::pages), ".py", microPython},
    {"rust", "a .rs with pub const NAME: [u8; 768]",
     "embedded-graphics: ImageRaw::<BinaryColor>::new(&{NAME}, 96) (layout rows)", CLayout::rows, anyLayout,
     ".rs", rust},
    {"ca65", "a ca65 include: name:, .byte $xx", ".include \"{file}\", then lda {name},x reads byte x",
     CLayout::rows, anyLayout, ".s", assembly<ca65>},
    {"64tass", "a 64tass include: name, .byte $xx", ".include \"{file}\"", CLayout::rows, anyLayout, ".asm",
     assembly<tass64>},
    {"acme", "an ACME include: name, !byte $xx", "!source \"{file}\"", CLayout::rows, anyLayout, ".a",
     assembly<acme>},
    {"dasm", "a dasm include: name, dc.b $xx", "include \"{file}\"", CLayout::rows, anyLayout, ".asm",
     assembly<dasm>},
    {"xa65", "an xa include: name, .byt $xx", "#include \"{file}\"", CLayout::rows, anyLayout, ".s",
     assembly<xa65>},
    {"pasmo", "a Pasmo include: name:, DEFB 0xxH", "INCLUDE \"{file}\"", CLayout::rows, anyLayout, ".asm",
     assembly<pasmo>},
    {"z80asm", "a z80asm include: name:, defb 0xXX", "include \"{file}\"", CLayout::rows, anyLayout, ".asm",
     assembly<z80asm>},
    {"nasm", "a NASM include: name:, db 0xXX", "%include \"{file}\"", CLayout::rows, anyLayout, ".asm",
     assembly<nasm>},
    {"avra", "an AVRA include: name:, .db 0xXX (in flash)",
     ".include \"{file}\", then ldi ZL, low(2 * {name}) and ldi ZH, high(2 * {name}) for lpm", CLayout::rows,
     anyLayout, ".asm", assembly<avra>},
});
constinit const std::span<const Target> targets{targetRows};

const Target* targetNamed(std::string_view name) {
    for (const Target& target : targets) {
        if (target.name == name) return &target;
    }
    return nullptr;
}

const Target* targetOfExtension(std::string_view fileName) {
    const std::string extension = lowerCase(std::filesystem::path(fileName).extension().string());
    const Target* found = nullptr;
    for (const Target& target : targets) {
        if (target.extension != extension) continue;
        if (found != nullptr) return nullptr;
        found = &target;
    }
    return found;
}

bool allows(const Target& target, CLayout layout) { return (target.layouts & only(layout)) != 0; }

std::string usageLine(const Target& target, std::string_view name, std::string_view fileName, bool framed) {
    const std::string upper = upperCase(name);
    const std::string stem = std::filesystem::path(fileName).stem().string();
    std::string line;
    std::string_view usage = target.usage;
    for (const FramesUsage& row : framesUsages) {
        if (framed && row.target == target.name) usage = row.usage;
    }
    for (std::size_t i = 0; i < usage.size(); ++i) {
        const auto replaced = [&](std::string_view field, std::string_view value) {
            if (usage.substr(i, field.size()) != field) return false;
            line += value;
            i += field.size() - 1;
            return true;
        };
        if (replaced("{name}", name) || replaced("{NAME}", upper) || replaced("{file}", fileName) ||
            replaced("{stem}", stem))
            continue;
        line += usage[i];
    }
    return line;
}

}  // namespace nubrix::convert
