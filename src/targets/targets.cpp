/*
 * Describes each output format as one row of a constant table and answers questions about names,
 * layouts and usage text from it. A row ties together the function that writes the files, the
 * layouts it takes, its reserved words and its usage template. A caller gets a row by name or by
 * file extension, and can then test a layout, settle the picture's name and fill in the usage
 * template against that same row. The writers are thin adapters with one common signature, which
 * lets the table hold them as plain functions; they get each output from Files by its suffix.
 */
#include "targets/targets.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

#include "targets/assembly.h"
#include "targets/c_array.h"
#include "images/letter_case.h"
#include "targets/reserved_words.h"

namespace nubrix::convert {
namespace {

// One bit for each layout value from 0 to 3. A layout with the value 4 or more would need a wider
// mask, or allows() would refuse it even in the rows meant to take everything.
constexpr unsigned anyLayout = 0xF;
// Turns a layout into a mask with its single bit set, so that a row can join several with |; the
// layout with the value 2 gives 4.
constexpr unsigned only(CLayout layout) { return 1U << static_cast<unsigned>(layout); }

// The header; with --extern, the .c file of the one definition beside it.
void cFiles(const Artwork& artwork, CStyle style, std::string_view usage, Files& files) {
    // The header is asked for first and the .c file second, so the order of the outputs is fixed.
    writeC(artwork, style, usage, files.next(".h"));
    if (artwork.shared) writeCDefinition(artwork, style, files.next(".c"));
}

// The style is a template argument because the table's writers take no style: each instance, such
// as cHeader<CStyle::progmem>, is a function of its own with the common signature.
template <CStyle style>
void cHeader(const Artwork& artwork, std::string_view usage, Files& files) {
    cFiles(artwork, style, usage, files);
}

// The C header, and the same bytes as they go to the controller.
void ssd1306(const Artwork& artwork, std::string_view usage, Files& files) {
    cFiles(artwork, CStyle::header, usage, files);
    // Named for its target: never mistaken for the editor's NAME.BIN.
    Sink& raw = files.next(".ssd1306.bin");
    // Frames follow each other with no header or separator, 768 bytes each, so the second starts
    // at offset 768. The bytes come straight from layoutBytes and are not run-length coded here,
    // whatever the header holds.
    for (const Bitmap& frame : artwork.frames) {
        // Uses the artwork's own layout without testing it; it is the row's mask, which takes
        // pages alone, that makes these the controller's bytes.
        const Bitmap bytes = layoutBytes(frame, artwork.layout);
        raw << std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
}

void microPython(const Artwork& artwork, std::string_view usage, Files& files) {
    writeMicroPython(artwork, usage, files.next(".py"));
}

void rust(const Artwork& artwork, std::string_view usage, Files& files) {
    writeRust(artwork, usage, files.next(".rs"));
}

// The dialects, in the order of the table below.
constexpr Dialect ca65{true, ".byte", HexNotation::dollar, "=", false, false, Processor::mos6502};
// The first field is false in the dialects whose rows describe the label as a bare name, and true
// in those that show it with a colon. The directive, the form of hex numbers and the word that
// defines a constant follow.
constexpr Dialect tass64{false, ".byte", HexNotation::dollar, "=", false, false, Processor::mos6502};
constexpr Dialect acme{false, "!byte", HexNotation::dollar, "=", false, false, Processor::mos6502};
constexpr Dialect dasm{false, "dc.b", HexNotation::dollar, "=", false, false, Processor::mos6502};
constexpr Dialect xa65{false, ".byt", HexNotation::dollar, "=", false, false, Processor::mos6502};
constexpr Dialect pasmo{true, "DEFB", HexNotation::hSuffix, "EQU", false, false, Processor::z80};
constexpr Dialect z80asm{true, "defb", HexNotation::cPrefix, "equ", true, false, Processor::z80};
constexpr Dialect nasm{true, "db", HexNotation::cPrefix, "equ", false, false, Processor::x86};
// Names no processor, so that field takes the default that Dialect gives it.
constexpr Dialect avra{true, ".db", HexNotation::cPrefix, ".equ", false, true};

// A reference as a template argument needs an object with static storage, which the dialects above
// have as constants at namespace scope. Each instance is then a separate function that the table
// can name, with its dialect built in.
template <const Dialect& dialect>
void assembly(const Artwork& artwork, std::string_view usage, Files& files) {
    writeAssembly(artwork, dialect, usage, files.next(""));
}

// The lists of each row. Every C target's header is read by C and C++ compilers, the 8-bit ones
// among them.
using namespace words;
// Serves both the c and the ssd1306 rows, hence the usage words of both in its last list. The
// phrases are worded to follow "is" in chosenName's message.
constexpr WordList cLists[]{{"a keyword of C", cKeywords},
                            {"a keyword of C++", cppKeywords},
                            {"a keyword of cc65 or SDCC", smallCKeywords},
                            {"a name the header or its program uses", cHeaderNames},
                            {"a name of the usage line", usagePlace}};
// Differs from cLists only in the last list: display is renamed here but passes for the plain
// header, and p the other way round. A list added for all C consumers has to go into cLists, this
// one and u8g2Lists.
constexpr WordList adafruitLists[]{{"a keyword of C", cKeywords},
                                   {"a keyword of C++", cppKeywords},
                                   {"a keyword of cc65 or SDCC", smallCKeywords},
                                   {"a name the header or its program uses", cHeaderNames},
                                   {"a name of the usage line", usageAdafruit}};
constexpr WordList u8g2Lists[]{{"a keyword of C", cKeywords},
                               {"a keyword of C++", cppKeywords},
                               {"a keyword of cc65 or SDCC", smallCKeywords},
                               {"a name the header or its program uses", cHeaderNames},
                               {"a name of the usage line", usageU8g2}};
constexpr WordList microPythonLists[]{{"a keyword of Python", pythonKeywords},
                                      {"a name the .py file uses", microPythonNames},
                                      {"a name of the usage line", usageMicroPython}};
constexpr WordList rustLists[]{{"a keyword of Rust", rustKeywords},
                               {"a name the .rs file defines", rustNames},
                               {"a name of the usage line", usageRust}};
// The registers are listed for ca65 alone, so a picture named x is renamed there but keeps its
// name in the three assemblers that use mos6502Lists.
constexpr WordList ca65Lists[]{{"a 6502 mnemonic", mnemonics6502}, {"a register in ca65", registers6502}};
constexpr WordList tass64Lists[]{{"a 6502 mnemonic", mnemonics6502}, {"a branch of 64tass", tassAliases}};
constexpr WordList mos6502Lists[]{{"a 6502 mnemonic", mnemonics6502}};
constexpr WordList z80Lists[]{{"a Z80 mnemonic", mnemonicsZ80},
                              {"a Z80 register or condition", registersZ80},
                              {"a directive of Pasmo and z80asm", directivesZ80}};
constexpr WordList nasmLists[]{{"an x86 register", registersX86}, {"a word of NASM", wordsNasm}};
// The word low is here because the usage line itself applies low() to the label.
constexpr WordList avraLists[]{{"an AVR register", registersAvr}, {"a function of AVRA", functionsAvra}};

// What an 8-bit processor addresses.
constexpr std::size_t sixtyFourKiB = 65536;

// The line of use of an array of frames, where that of one picture does not fit it: frame i of
// NAME[N][768] is NAME[i].
struct FramesUsage {
    // Has to equal the name of a row in the target table; usageLine joins the two by this text,
    // and an entry that matches none is simply never used.
    std::string_view target;
    std::string_view usage;
};
// Targets without an entry, such as the assemblers, keep their ordinary line for frames as well.
// In the first entry, pixel (10, 2) is in byte 12 * 2 + 10 / 8 = 25, and the shift is 7 - 10 % 8 =
// 5.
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
     anyLayout, ".h", cHeader<CStyle::header>, cLists, false, false, 0, true},
    {"adafruit-gfx", "the C header with the array in flash (PROGMEM), for drawBitmap",
     "display.drawBitmap(x, y, {name}, {NAME}_WIDTH, {NAME}_HEIGHT, WHITE);", CLayout::rows,
     only(CLayout::rows), ".h", cHeader<CStyle::progmem>, adafruitLists, false, false, 0, true},
    {"u8g2", "the C header in XBM's bit order with U8X8_PROGMEM, for drawXBMP",
     "u8g2.drawXBMP(x, y, {NAME}_WIDTH, {NAME}_HEIGHT, {name});", CLayout::rowsLsb, only(CLayout::rowsLsb),
     ".h", cHeader<CStyle::u8g2>, u8g2Lists, false, false, 0, true},
    {"ssd1306", "8-row pages, top row in bit 0: the header and NAME.ssd1306.bin, for the display() buffer",
     "page p (0 to 7), columns 0 to 95, takes the 96 bytes at {name} + 96 * p", CLayout::pages,
     only(CLayout::pages), ".h", ssd1306, cLists, false, false, 0, true},
    {"micropython", "a .py with a bytearray and its framebuf.FrameBuffer",
     "from {stem} import {name}_fb; display.blit({name}_fb, x, y)", CLayout::rows,
     only(CLayout::rows) | only(CLayout::rowsLsb) | only(CLayout::pages), ".py", microPython,
     microPythonLists, false, true, 0, true},
    {"rust", "a .rs with pub const NAME: [u8; 768]",
     "embedded-graphics: ImageRaw::<BinaryColor>::new(&{NAME}, 96) (layout rows)", CLayout::rows, anyLayout,
     ".rs", rust, rustLists, false, true, 0, true},
    {"ca65", "a ca65 include: name:, .byte $xx", ".include \"{file}\", then lda {name},x reads byte x",
     CLayout::rows, anyLayout, ".s", assembly<ca65>, ca65Lists, true, false, sixtyFourKiB, true},
    {"64tass", "a 64tass include: name, .byte $xx", ".include \"{file}\"", CLayout::rows, anyLayout, ".asm",
     assembly<tass64>, tass64Lists, true, false, sixtyFourKiB, true},
    {"acme", "an ACME include: name, !byte $xx", "!source \"{file}\"", CLayout::rows, anyLayout, ".a",
     assembly<acme>, mos6502Lists, true, false, sixtyFourKiB, true},
    {"dasm", "a dasm include: name, dc.b $xx", "include \"{file}\"", CLayout::rows, anyLayout, ".asm",
     assembly<dasm>, mos6502Lists, true, false, sixtyFourKiB, true},
    {"xa65", "an xa include: name, .byt $xx", "#include \"{file}\"", CLayout::rows, anyLayout, ".s",
     assembly<xa65>, mos6502Lists, true, false, sixtyFourKiB, true},
    {"pasmo", "a Pasmo include: name:, DEFB 0xxH", "INCLUDE \"{file}\"", CLayout::rows, anyLayout, ".asm",
     assembly<pasmo>, z80Lists, true, false, sixtyFourKiB, true},
    {"z80asm", "a z80asm include: name:, defb 0xXX", "include \"{file}\"", CLayout::rows, anyLayout, ".asm",
     assembly<z80asm>, z80Lists, true, false, sixtyFourKiB, true},
    {"nasm", "a NASM include: name:, db 0xXX", "%include \"{file}\"", CLayout::rows, anyLayout, ".asm",
     assembly<nasm>, nasmLists, true, false, 0, true},
    {"avra", "an AVRA include: name:, .db 0xXX (in flash)",
     ".include \"{file}\", then ldi ZL, low(2 * {name}) and ldi ZH, high(2 * {name}) for lpm", CLayout::rows,
     anyLayout, ".asm", assembly<avra>, avraLists, true, false, sixtyFourKiB, false},
});
// Set up at compile time, so the table can be read even while other sources' static objects are
// being initialised. The span takes its length from the array, and a new row needs no count
// changed.
constinit const std::span<const Target> targets{targetRows};

// The middle text repeats target names and layout options as a user would type them, so renaming a
// target means changing it here too. For the 128-column buffer, page 3 starts at 128 * 3 + 16 =
// 400: the offset of 16 leaves 16 free columns on each side of the 96.
constexpr auto callRows = std::to_array<LibraryCall>({
    {"Adafruit_GFX drawBitmap()", "--target adafruit-gfx", "rows in PROGMEM"},
    {"Adafruit_GFX drawXBitmap()", "--target u8g2", "XBM's rows in flash"},
    {"Adafruit_SSD1306 getBuffer()", "--target ssd1306", "pages; page p at buffer + 128p + 16"},
    {"u8g2 drawXBMP()", "--target u8g2", "XBM's rows in flash"},
    {"u8g2 drawXBM()", "--target c --layout rows-lsb", "XBM's rows in memory"},
    {"u8g2 drawBitmap()", "--target adafruit-gfx", "rows in flash, 12 bytes wide"},
    {"SSD1306 or SH1106 RAM, page by page", "--target ssd1306", "NAME.ssd1306.bin"},
    {"MicroPython framebuf.MONO_HLSB", "--target micropython", "rows"},
    {"MicroPython framebuf.MONO_HMSB", "--target micropython --layout rows-lsb", ""},
    {"MicroPython framebuf.MONO_VLSB", "--target micropython --layout pages", "as ssd1306.py"},
    {"embedded-graphics ImageRaw", "--target rust", "rows, BinaryColor"},
});
constinit const std::span<const LibraryCall> libraryCalls{callRows};

// The match is exact, including case. The pointer leads into the constant table, so it stays valid
// and is not the caller's to free; null means that no row has the name.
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
        // A second match makes the extension ambiguous; returning the first would make the choice
        // depend on the order of the rows.
        if (found != nullptr) return nullptr;
        found = &target;
    }
    return found;
}

// Returns the name to use and, if it had to change, the reason. With the 6502 mnemonics and
// anyCase set, LDA gives picture_LDA and the text "'LDA' is a 6502 mnemonic; named picture_LDA".
// The result is not checked again, which holds as long as no reserved word begins with picture_.
ChosenName chosenName(const std::string& identifier, std::span<const WordList> reserved, bool anyCase) {
    const std::string compared = anyCase ? lowerCase(identifier) : identifier;
    for (const WordList& list : reserved) {
        for (const std::string_view word : list.words) {
            // Both sides are lowered when case does not count, so mixed-case entries still match;
            // the new name is built from the identifier as it was given.
            if (anyCase ? lowerCase(word) != compared : word != compared) continue;
            const std::string name = "picture_" + identifier;
            return {name, "'" + identifier + "' is " + std::string(list.what) + "; named " + name};
        }
    }
    // An empty reason tells the caller that the name was kept.
    return {identifier, {}};
}

ChosenName chosenName(const std::string& identifier, const Target& target) {
    return chosenName(identifier, target.reserved, target.anyCase);
}

bool allows(const Target& target, CLayout layout) { return (target.layouts & only(layout)) != 0; }

// Fills the row's template with the picture's name, the name in upper case, the file name as given
// and its stem. For the name cat and the file out/cat.py, {file} becomes out/cat.py but {stem}
// becomes cat, which is what a Python import needs.
std::string usageLine(const Target& target, std::string_view name, std::string_view fileName, bool framed) {
    const std::string upper = upperCase(name);
    const std::string stem = std::filesystem::path(fileName).stem().string();
    std::string line;
    std::string_view usage = target.usage;
    // The target's own line stands unless there are frames and an entry for them.
    for (const FramesUsage& row : framesUsages) {
        if (framed && row.target == target.name) usage = row.usage;
    }
    // One pass from left to right: inserted text goes to the output and is never scanned, so a
    // file name that happens to contain {name} is left as it is.
    for (std::size_t i = 0; i < usage.size(); ++i) {
        const auto replaced = [&](std::string_view field, std::string_view value) {
            // Near the end of the template substr returns fewer characters, which cannot equal the
            // field, so no length check is needed.
            if (usage.substr(i, field.size()) != field) return false;
            line += value;
            // Stops on the field's last character because the loop adds one more: for {name}, six
            // characters long, i moves by 5 and then by 1.
            i += field.size() - 1;
            return true;
        };
        // The || stops at the first field that fits, which matters because a hit has already moved
        // i. The match keeps case, so {name} and {NAME} stay distinct, and a brace that opens none
        // of the four is copied like other text.
        if (replaced("{name}", name) || replaced("{NAME}", upper) || replaced("{file}", fileName) ||
            replaced("{stem}", stem))
            continue;
        line += usage[i];
    }
    return line;
}

}  // namespace nubrix::convert
