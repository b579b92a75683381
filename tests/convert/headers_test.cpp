// The C headers in the compilers and cores that take them: one copy in flash for many files with
// --extern, no library macro defined before the library defines it, cc65 running the array, and
// the limit of an 8-bit assembler's addresses.
#include <gtest/gtest.h>

#include <sstream>

#include "support/converter_helpers.h"
#include "support/programs.h"
#include "support/temporary_folder.h"

namespace nubrix::convert {
namespace {

using testing::bytesOf;
using testing::findProgram;
using testing::ProgramResult;
using testing::randomPicture;
using testing::runConvert;

// A test's tools are missing: a skip, or after make test, which installs them all, a fault.
#define SKIP_WITHOUT(tools)                                                                       \
    do {                                                                                          \
        if (std::getenv("NUBRIX_EVERY_CONSUMER") != nullptr)                                      \
            FAIL() << "no " << (tools) << ", though make test installed the consumers' packages"; \
        GTEST_SKIP() << "no " << (tools);                                                         \
    } while (false)

ProgramResult runIn(const TemporaryFolder& folder, const std::vector<std::string>& command) {
    ProgramResult result = testing::runProgram(command, folder.path);
    EXPECT_EQ(result.exitCode, 0) << command[0] << ": " << result.output << result.errors;
    return result;
}

void convert(const TemporaryFolder& folder, const std::vector<std::string>& arguments) {
    const ProgramResult run = runConvert(arguments, folder.path);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
}

// The size of the program's flash (text and data) as avr-size gives it, and how many symbols
// called `name` it holds.
struct Flash {
    unsigned long bytes = 0;
    int copies = 0;
};
Flash flashOf(const TemporaryFolder& folder, const std::string& elf, const std::string& name) {
    Flash flash;
    std::istringstream size(runIn(folder, {"avr-size", elf}).output);
    std::string line;
    std::getline(size, line);  // text data bss dec hex filename
    unsigned long text = 0;
    unsigned long data = 0;
    size >> text >> data;
    flash.bytes = text + data;
    std::istringstream symbols(runIn(folder, {"avr-nm", elf}).output);
    while (std::getline(symbols, line)) {
        if (line.size() > name.size() && line.ends_with(" " + name)) ++flash.copies;
    }
    return flash;
}

// Two files of a sketch that both draw the picture: with a static array in the header each has
// its copy; with --extern the one definition in pic.c is all the flash holds.
TEST(Headers, ExternKeepsOneCopyInFlashForManyFiles) {
    if (!findProgram({"avr-gcc"}) || !findProgram({"avr-size"}) || !findProgram({"avr-nm"}))
        SKIP_WITHOUT("avr-gcc, avr-size or avr-nm");
    const TemporaryFolder statics;
    const TemporaryFolder shared;
    statics.write("a.BIN", bytesOf(randomPicture(31)));
    shared.write("a.BIN", bytesOf(randomPicture(31)));
    convert(statics, {"--target", "adafruit-gfx", "--name", "pic", "-o", "pic.h", "a.BIN"});
    convert(shared, {"--target", "adafruit-gfx", "--extern", "--name", "pic", "-o", "pic.h", "a.BIN"});
    EXPECT_NE(shared.read("pic.h").value_or("").find("extern const uint8_t pic[768] NUBRIX_FLASH;"),
              std::string::npos);
    const std::string first =
        "#include \"pic.h\"\nvolatile uint8_t seen;\n"
        "void first(void) { seen = pgm_read_byte(&pic[1]); }\n";
    const std::string second =
        "#include \"pic.h\"\nextern volatile uint8_t seen;\nvoid first(void);\n"
        "int main(void) { first(); seen += pgm_read_byte(&pic[767]); return 0; }\n";
    const std::vector<std::string> compile{"avr-gcc", "-mmcu=atmega328p", "-Os", "-Wall",
                                           "-Wextra", "-Werror",          "-o",  "sketch.elf"};
    for (const TemporaryFolder* folder : {&statics, &shared}) {
        folder->write("first.c", first);
        folder->write("second.c", second);
    }
    std::vector<std::string> command = compile;
    command.insert(command.end(), {"first.c", "second.c"});
    runIn(statics, command);
    command.push_back("pic.c");
    runIn(shared, command);
    const Flash two = flashOf(statics, "sketch.elf", "pic");
    const Flash one = flashOf(shared, "sketch.elf", "pic");
    EXPECT_EQ(two.copies, 2);
    EXPECT_EQ(one.copies, 1);
    EXPECT_GE(two.bytes, one.bytes + 768) << "avr-size: " << two.bytes << " and " << one.bytes;
    std::cout << "avr-size, two files: " << two.bytes << " bytes of flash with a static array, " << one.bytes
              << " with --extern\n";
}

// The same header and .c in a program of C++ and C: the array keeps C's linkage.
TEST(Headers, ExternLinksFromCPlusPlus) {
    if (!findProgram({"gcc"}) || !findProgram({"g++"})) SKIP_WITHOUT("gcc or g++");
    const TemporaryFolder folder;
    const Bitmap picture = randomPicture(32);
    folder.write("a.BIN", bytesOf(picture));
    for (const std::string target : {"c", "adafruit-gfx", "u8g2", "ssd1306"}) {
        SCOPED_TRACE(target);
        convert(folder, {"--target", target, "--extern", "--force", "--name", "pic", "-o", "pic.h", "a.BIN"});
        folder.write("main.cpp",
                     "#include <cstdio>\n#include \"pic.h\"\n"
                     "int main() { std::fwrite(pic, 1, sizeof pic, stdout); return 0; }\n");
        runIn(folder, {"gcc", "-std=c89", "-pedantic-errors", "-Wall", "-Werror", "-c", "pic.c"});
        runIn(folder, {"g++", "-std=c++20", "-Wall", "-Werror", "-o", "program", "main.cpp", "pic.o"});
        const std::string bytes = runIn(folder, {"./program"}).output;
        EXPECT_EQ(bytes.size(), 768U);
        if (target == "c" || target == "adafruit-gfx") {
            EXPECT_TRUE(bytes == bytesOf(picture));
        }
    }
}

// An ESP core's pgmspace.h and u8g2's u8x8.h define PROGMEM and U8X8_PROGMEM as they see fit,
// without asking: a header included before them leaves both free, and its array still lands in
// the core's flash section.
TEST(Headers, NoMacroOfALibraryIsDefinedBeforeTheLibrary) {
    if (!findProgram({"gcc"}) || !findProgram({"objdump"})) SKIP_WITHOUT("gcc or objdump");
    const TemporaryFolder folder;
    folder.write("a.BIN", bytesOf(randomPicture(33)));
    std::filesystem::create_directories(folder.path / "core" / "avr");
    folder.write("core/avr/pgmspace.h",
                 "#define PROGMEM __attribute__((section(\".irom0.text\")))\n"
                 "#define pgm_read_byte(p) (*(const unsigned char *)(p))\n");
    folder.write("core/u8x8.h", "#include <avr/pgmspace.h>\n#define U8X8_PROGMEM PROGMEM\n");
    for (const std::string target : {"u8g2", "adafruit-gfx"}) {
        SCOPED_TRACE(target);
        convert(folder, {"--target", target, "--force", "--name", "pic", "-o", "pic.h", "a.BIN"});
        folder.write("sketch.c",
                     "#include \"pic.h\"\n#include <u8x8.h>\n"
                     "int main(void) { return pgm_read_byte(&pic[0]); }\n");
        runIn(folder,
              {"gcc", "-DESP8266", "-DARDUINO", "-Icore", "-Wall", "-Wextra", "-Werror", "-c", "sketch.c"});
        EXPECT_NE(runIn(folder, {"objdump", "-t", "sketch.o"}).output.find(".irom0.text"), std::string::npos)
            << "the array is not in the core's flash";
    }
}

// cc65's C89 reads every C header, and a 6502 program that includes it (run in sim65) has the
// bytes.
TEST(Headers, Cc65RunsEveryCHeader) {
    if (!findProgram({"cl65"}) || !findProgram({"sim65"})) SKIP_WITHOUT("cl65 or sim65");
    const TemporaryFolder folder;
    const Bitmap picture = randomPicture(34);
    folder.write("a.BIN", bytesOf(picture));
    folder.write("main.c",
                 "#include <stdio.h>\n#include \"pic.h\"\n"
                 "int main(void) {\n    unsigned i;\n"
                 "    for (i = 0; i < sizeof pic; ++i) printf(\"%02x\", pic[i]);\n    return 0;\n}\n");
    for (const std::string target : {"c", "adafruit-gfx", "u8g2", "ssd1306"}) {
        SCOPED_TRACE(target);
        convert(folder, {"--target", target, "--force", "--name", "pic", "-o", "pic.h", "a.BIN"});
        runIn(folder, {"cl65", "-t", "sim6502", "--standard", "c89", "-o", "program", "main.c"});
        const std::string hex = runIn(folder, {"sim65", "program"}).output;
        EXPECT_EQ(hex.size(), 2U * 768U);
        if (target == "c") {
            std::string expected;
            constexpr char digits[] = "0123456789abcdef";
            for (const std::uint8_t byte : picture) expected += {digits[byte >> 4], digits[byte & 15]};
            EXPECT_EQ(hex, expected);
        }
    }
}

// 85 pictures are 65,280 bytes, within what a 6502 or a Z80 addresses; 86 are past it, which the
// assemblers wrap round with a warning of their own at most.
TEST(Headers, AnEightBitAssemblerIsToldOfItsAddresses) {
    const TemporaryFolder folder;
    std::vector<std::string> inputs;
    for (int i = 0; i < 86; ++i) {
        inputs.push_back("f" + std::to_string(i) + ".BIN");
        folder.write(inputs.back(), bytesOf(randomPicture(static_cast<unsigned>(400 + i))));
    }
    const auto run = [&](const std::string& target, int count, bool strict) {
        std::vector<std::string> arguments{"--target", target, "--frames", "--force", "-o", "walk.asm"};
        if (strict) arguments.push_back("--strict");
        arguments.insert(arguments.end(), inputs.begin(), inputs.begin() + count);
        return runConvert(arguments, folder.path);
    };
    const std::string warning =
        "nubrix-convert: f0.BIN: warning: 86 pictures are 66048 bytes, more than the 65536 bytes an 8-bit "
        "processor addresses; the assembler wraps its addresses\n";
    for (const std::string target : {"64tass", "pasmo", "z80asm", "dasm", "avra"}) {
        SCOPED_TRACE(target);
        ProgramResult result = run(target, 85, false);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.errors, "");
        result = run(target, 86, false);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.errors, warning);
        EXPECT_EQ(folder.read("walk.asm").value_or("").find("; walk, 86 pictures"), 0U);
        std::filesystem::remove(folder.path / "walk.asm");
        result = run(target, 86, true);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.errors,
                  "nubrix-convert: f0.BIN: 86 pictures are 66048 bytes, more than the 65536 bytes an 8-bit "
                  "processor addresses; the assembler wraps its addresses (--strict)\n");
        EXPECT_FALSE(folder.exists("walk.asm"));
    }
    // NASM's flat binary is not an 8-bit processor's.
    const ProgramResult wide = run("nasm", 86, true);
    EXPECT_EQ(wide.exitCode, 0);
    EXPECT_EQ(wide.errors, "");
}

}  // namespace
}  // namespace nubrix::convert
