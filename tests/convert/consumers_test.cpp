// Every target's output used by the program it is written for: assembled, compiled or run, and
// what that program makes of it compared with the pictures. One test a row of the target table;
// each runs with one picture and with two as --frames, and reads its output back with --verify.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "images/layouts.h"
#include "support/programs.h"
#include "targets/targets.h"
#include "support/converter_helpers.h"
#include "images/letter_case.h"
#include "support/temporary_folder.h"

namespace nubrix::convert {
namespace {

using testing::findProgram;
using testing::ProgramResult;
using testing::randomPicture;

// One run of a consumer: the folder holding the output (pic plus the target's extension), the
// pictures written and their bytes in the layout written, every picture in turn.
struct Written {
    const TemporaryFolder& folder;
    std::string file;  // pic.h, pic.s ...
    std::vector<Bitmap> pictures;
    std::string bytes;
};

// Runs a command in the folder; a failure of it fails the test with its messages.
ProgramResult run(const Written& written, const std::vector<std::string>& command) {
    ProgramResult result = testing::runProgram(command, written.folder.path);
    EXPECT_EQ(result.exitCode, 0) << command[0] << ": " << result.output << result.errors;
    return result;
}

// What a consumer checks; it returns the tools it misses, if any, before it runs anything.
using Consumer = std::optional<std::string> (*)(const Written& written);

std::optional<std::string> missing(const std::vector<std::string>& tools) {
    for (const std::string& tool : tools) {
        if (!findProgram({tool})) return tool;
    }
    return std::nullopt;
}

// gcc: two C files that include the header link into one program, which prints the bytes.
std::optional<std::string> withGcc(const Written& written) {
    if (auto tool = missing({"gcc"})) return tool;
    written.folder.write("first.c", "#include \"" + written.file +
                                        "\"\nint firstByte(void) { return *(const uint8_t *)pic; }\n");
    written.folder.write("main.c", "#include <stdio.h>\n#include \"" + written.file +
                                       "\"\nint firstByte(void);\n"
                                       "int main(void) {\n"
                                       "    const uint8_t *bytes = (const uint8_t *)pic;\n"
                                       "    if (firstByte() != bytes[0]) return 1;\n"
                                       "    for (size_t i = 0; i < sizeof pic; ++i) putchar(bytes[i]);\n"
                                       "    return PIC_WIDTH != 96 || PIC_HEIGHT != 64;\n}\n");
    run(written, {"gcc", "-std=c99", "-Wall", "-Wextra", "-Werror", "-pedantic", "-o", "program", "first.c",
                  "main.c"});
    EXPECT_EQ(run(written, {"./program"}).output, written.bytes);
    return std::nullopt;
}

// avr-gcc and avr-libc: a sketch draws the picture as the library does, reading it with
// pgm_read_byte; avr-nm finds the array in flash, and the flash holds its bytes.
std::optional<std::string> withAvrGcc(const Written& written, const std::string& bitTest) {
    if (auto tool = missing({"avr-gcc", "avr-nm", "avr-objcopy"})) return tool;
    const bool frames = written.pictures.size() > 1;
    written.folder.write("sketch.c",
                         "#include \"" + written.file +
                             "\"\nvolatile uint8_t lit;\n"
                             "static void draw(const uint8_t *bitmap, int w, int h) {\n"
                             "    for (int j = 0; j < h; j++)\n"
                             "        for (int i = 0; i < w; i++)\n"
                             "            if (pgm_read_byte(&bitmap[j * ((w + 7) / 8) + i / 8]) & " +
                             bitTest +
                             ") lit++;\n}\n"
                             "int main(void) {\n"
                             "    draw(" +
                             (frames ? "pic[1]" : "pic") +
                             ", PIC_WIDTH, PIC_HEIGHT);\n"
                             "    return 0;\n}\n");
    run(written, {"avr-gcc", "-mmcu=atmega328p", "-Os", "-Wall", "-Wextra", "-Werror", "-o", "sketch.elf",
                  "sketch.c"});
    const ProgramResult symbols = run(written, {"avr-nm", "-S", "sketch.elf"});
    std::istringstream lines(symbols.output);
    std::string line;
    bool found = false;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address;
        std::string size;
        std::string type;
        std::string name;
        fields >> address >> size >> type >> name;
        if (name != "pic") continue;
        found = true;
        // Flash from 0; the data memory is seen from 0x800000 on.
        EXPECT_LT(std::stoul(address, nullptr, 16), 0x800000UL) << line;
        EXPECT_EQ(std::stoul(size, nullptr, 16), written.bytes.size()) << line;
        EXPECT_TRUE(type == "t" || type == "T") << line;
    }
    EXPECT_TRUE(found) << symbols.output;
    run(written, {"avr-objcopy", "-O", "binary", "-j", ".text", "sketch.elf", "flash.bin"});
    EXPECT_NE(written.folder.read("flash.bin").value_or("").find(written.bytes), std::string::npos);
    return std::nullopt;
}

std::optional<std::string> adafruitGfx(const Written& written) {
    return withAvrGcc(written, "(128 >> (i & 7))");
}
std::optional<std::string> u8g2(const Written& written) { return withAvrGcc(written, "(1 << (i & 7))"); }

// The header with gcc, and the raw file beside it as the controller takes it.
std::optional<std::string> ssd1306(const Written& written) {
    EXPECT_EQ(written.folder.read("pic.ssd1306.bin"), written.bytes);
    return withGcc(written);
}

// MicroPython: the FrameBuffer's pixel(x, y) is the picture's, in each layout MicroPython has.
std::optional<std::string> microPython(const Written& written) {
    const std::filesystem::path script =
        std::filesystem::path(NUBRIX_SOURCE_DIR) / "tests/convert/micropython/framebuffer.mjs";
    if (auto tool = missing({"node"})) return tool;
    if (!std::filesystem::exists(script.parent_path() / "node_modules"))
        return std::string("MicroPython (make deps-test: npm ci in tests/convert/micropython)");
    const ProgramResult result = run(written, {"node", script.string(), written.file, "pic"});
    std::istringstream lines(result.output);
    for (const Bitmap& picture : written.pictures) {
        std::string pixels;
        std::getline(lines, pixels);
        pixels.resize(96 * 64);
        std::string expected;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x) expected += bitmapPixel(picture, x, y) ? '1' : '0';
        EXPECT_EQ(pixels, expected) << result.output;
    }
    return std::nullopt;
}

// rustc: a program that includes the file prints its bytes.
std::optional<std::string> rust(const Written& written) {
    if (auto tool = missing({"rustc"})) return tool;
    written.folder.write("main.rs",
                         "#[path = \"" + written.file +
                             "\"]\nmod pic;\nuse std::io::Write;\n"
                             "fn main() {\n"
                             "    assert_eq!((pic::PIC_WIDTH, pic::PIC_HEIGHT), (96, 64));\n"
                             "    let size = std::mem::size_of_val(&pic::PIC);\n"
                             "    let bytes = unsafe { std::slice::from_raw_parts(&pic::PIC as *const _ as "
                             "*const u8, size) };\n"
                             "    std::io::stdout().write_all(bytes).unwrap();\n}\n");
    run(written, {"rustc", "--edition", "2021", "-o", "program", "main.rs"});
    EXPECT_EQ(run(written, {"./program"}).output, written.bytes);
    return std::nullopt;
}

// An assembler: a main file that includes the output assembles to exactly its bytes.
struct Assembly {
    std::vector<std::string> tools;
    std::string mainFile;
    std::string setup;    // the main file's first lines
    std::string include;  // its line for one output, with {file} for the output's name
    std::vector<std::vector<std::string>> commands;
    std::string result;  // the file the last command writes
};

std::string replaced(std::string text, const std::string& field, const std::string& value) {
    for (std::size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + value.size()))
        text.replace(at, field.size(), value);
    return text;
}

// The data bytes of an Intel HEX file, from its first address on.
std::string intelHexData(const std::string& hex) {
    std::string bytes;
    std::istringstream lines(hex);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() < 11 || line[0] != ':' || line.substr(7, 2) != "00") continue;
        const std::size_t count = std::stoul(line.substr(1, 2), nullptr, 16);
        for (std::size_t i = 0; i < count; ++i)
            bytes += static_cast<char>(std::stoul(line.substr(9 + 2 * i, 2), nullptr, 16));
    }
    return bytes;
}

template <const Assembly& assembly>
std::optional<std::string> assembled(const Written& written) {
    if (auto tool = missing(assembly.tools)) return tool;
    written.folder.write(assembly.mainFile,
                         assembly.setup + replaced(assembly.include, "{file}", written.file));
    for (const std::vector<std::string>& command : assembly.commands) run(written, command);
    const std::string result = written.folder.read(assembly.result).value_or("");
    EXPECT_EQ(assembly.result.ends_with(".hex") ? intelHexData(result) : result, written.bytes);
    return std::nullopt;
}

const Assembly ca65{
    {"ca65", "ld65"},
    "main.s",
    "",
    ".include \"{file}\"\n",
    {{"ca65", "-o", "main.o", "main.s"}, {"ld65", "-C", "plain.cfg", "-o", "out.bin", "main.o"}},
    "out.bin"};
const Assembly tass64{{"64tass"},
                      "main.asm",
                      "",
                      "        .include \"{file}\"\n",
                      {{"64tass", "--nostart", "-q", "-o", "out.bin", "main.asm"}},
                      "out.bin"};
const Assembly acme{{"acme"},
                    "main.a",
                    "        * = $1000\n",
                    "        !source \"{file}\"\n",
                    {{"acme", "-f", "plain", "-o", "out.bin", "main.a"}},
                    "out.bin"};
const Assembly dasm{{"dasm"},
                    "main.asm",
                    "        processor 6502\n        org $1000\n",
                    "        include \"{file}\"\n",
                    {{"dasm", "main.asm", "-f3", "-oout.bin"}},
                    "out.bin"};
const Assembly xa65{
    {"xa"},   "main.s", "        *=$1000\n", "#include \"{file}\"\n", {{"xa", "-o", "out.bin", "main.s"}},
    "out.bin"};
const Assembly pasmo{{"pasmo"},
                     "main.asm",
                     "        ORG 8000H\n",
                     "        INCLUDE \"{file}\"\n",
                     {{"pasmo", "main.asm", "out.bin"}},
                     "out.bin"};
const Assembly z80asm{{"z80asm"},
                      "main.asm",
                      "        org 0x8000\n",
                      "        include \"{file}\"\n",
                      {{"z80asm", "-o", "out.bin", "main.asm"}},
                      "out.bin"};
const Assembly nasm{{"nasm"},
                    "main.asm",
                    "",
                    "        %include \"{file}\"\n",
                    {{"nasm", "-f", "bin", "-o", "out.bin", "main.asm"}},
                    "out.bin"};
const Assembly avra{
    {"avra"}, "main.asm", "", "        .include \"{file}\"\n", {{"avra", "-o", "out.hex", "main.asm"}},
    "out.hex"};

// The pixels of each picture, a line of 64 x 96 characters each, 1 where a pixel is lit.
std::string pixelLines(const std::vector<Bitmap>& pictures) {
    std::string lines;
    for (const Bitmap& picture : pictures) {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x) lines += bitmapPixel(picture, x, y) ? '1' : '0';
        lines += '\n';
    }
    return lines;
}

// The line of use in the comment at the top of a written file: its third line, after the marker
// (and before the end of a C comment).
std::string usageComment(const Written& written) {
    std::istringstream lines(written.folder.read(written.file).value_or(""));
    std::string line;
    for (int i = 0; i < 3; ++i) std::getline(lines, line);
    if (line.ends_with(" */")) line.resize(line.size() - 3);
    return line.substr(line.find(' ') + 1);
}

// The text of `usage` between `before` and `after` (the end when empty), which must be there.
std::string between(const std::string& usage, const std::string& before, const std::string& after) {
    const std::size_t start = usage.find(before);
    EXPECT_NE(start, std::string::npos) << usage;
    if (start == std::string::npos) return {};
    const std::size_t from = start + before.size();
    const std::size_t end = after.empty() ? usage.size() : usage.find(after, from);
    EXPECT_NE(end, std::string::npos) << usage;
    return usage.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// A program of `source` that prints each frame's pixels as pixelLines does, built by `compiler`;
// what it prints must be the frames.
void framesSeen(const Written& written, const std::string& compiler, const std::string& file,
                const std::string& source) {
    if (!findProgram({compiler})) GTEST_SKIP() << "no " << compiler;
    written.folder.write(file, source);
    std::vector<std::string> command{compiler, "-o", "frames", file};
    if (compiler != "rustc")
        command.insert(command.end(), {"-Wall", "-Wextra", "-Werror"});
    else
        command.insert(command.end(), {"--edition", "2021"});
    run(written, command);
    EXPECT_EQ(run(written, {"./frames"}).output, pixelLines(written.pictures)) << source;
}

// The line of use of an array of frames, as it stands in the file, in a program of the consumer
// (or of a stand-in for its library with the library's signature) that shows every frame.
using FramesUse = void (*)(const Written& written);

const std::string eachFrameInC =
    "int main(void) {\n"
    "    for (int i = 0; i < PIC_FRAMES; i++) {\n";

void cFrames(const Written& written) {
    const std::string pixel = between(usageComment(written), "; ", " is pixel (x, y) of frame i");
    framesSeen(written, "gcc", "frames.c",
               "#include <stdio.h>\n#include \"" + written.file + "\"\n" + eachFrameInC +
                   "        for (int y = 0; y < 64; y++)\n"
                   "            for (int x = 0; x < 96; x++) putchar('0' + (" +
                   pixel + "));\n        putchar('\\n');\n    }\n    return 0;\n}\n");
}

// The library's call, with the library's parameter types, drawing by its bit order.
void drawnFrames(const Written& written, const std::string& stub) {
    framesSeen(written, "g++", "frames.cpp",
               "#include <cstdint>\n#include <cstdio>\n#include \"" + written.file + "\"\n" + stub +
                   eachFrameInC + "        " + usageComment(written) +
                   "\n        std::putchar('\\n');\n    }\n    return 0;\n}\n");
}

void adafruitGfxFrames(const Written& written) {
    drawnFrames(
        written,
        "#define WHITE 1\n"
        "struct Display {\n"
        "    void drawBitmap(int16_t, int16_t, const uint8_t bitmap[], int16_t w, int16_t h, uint16_t) {\n"
        "        for (int j = 0; j < h; j++)\n"
        "            for (int i = 0; i < w; i++)\n"
        "                std::putchar(bitmap[j * ((w + 7) / 8) + i / 8] & (128 >> (i & 7)) ? '1' : '0');\n"
        "    }\n"
        "} display;\n");
}

void u8g2Frames(const Written& written) {
    drawnFrames(
        written,
        "typedef uint16_t u8g2_uint_t;\n"
        "struct U8g2 {\n"
        "    void drawXBMP(u8g2_uint_t, u8g2_uint_t, u8g2_uint_t w, u8g2_uint_t h, const uint8_t *bitmap) {\n"
        "        for (int j = 0; j < h; j++)\n"
        "            for (int i = 0; i < w; i++)\n"
        "                std::putchar(bitmap[j * ((w + 7) / 8) + i / 8] & (1 << (i & 7)) ? '1' : '0');\n"
        "    }\n"
        "} u8g2;\n");
}

void ssd1306Frames(const Written& written) {
    const std::string page = between(usageComment(written), "bytes at ", "");
    framesSeen(written, "gcc", "frames.c",
               "#include <stdio.h>\n#include \"" + written.file + "\"\n" + eachFrameInC +
                   "        for (int y = 0; y < 64; y++)\n"
                   "            for (int x = 0; x < 96; x++) {\n"
                   "                const int p = y / 8;\n"
                   "                const uint8_t *bytes = " +
                   page +
                   ";\n"
                   "                putchar('0' + (bytes[x] >> (y % 8) & 1));\n"
                   "            }\n"
                   "        putchar('\\n');\n    }\n    return 0;\n}\n");
}

void microPythonFrames(const Written& written) {
    const std::filesystem::path script =
        std::filesystem::path(NUBRIX_SOURCE_DIR) / "tests/convert/micropython/framebuffer.mjs";
    if (!findProgram({"node"}) || !std::filesystem::exists(script.parent_path() / "node_modules"))
        GTEST_SKIP() << "no MicroPython (make deps-test: npm ci in tests/convert/micropython)";
    const ProgramResult result =
        run(written, {"node", script.string(), written.file, "pic", usageComment(written)});
    EXPECT_EQ(result.output, pixelLines(written.pictures));
}

// embedded-graphics' ImageRaw::new with its own parameter types.
void rustFrames(const Written& written) {
    const std::string image = between(usageComment(written), "embedded-graphics: ", " (layout rows)");
    framesSeen(
        written, "rustc", "frames.rs",
        "#[path = \"" + written.file +
            "\"]\nmod pic;\nuse pic::*;\n"
            "struct BinaryColor;\n"
            "struct ImageRaw<'a, C> { data: &'a [u8], width: u32, colour: std::marker::PhantomData<C> }\n"
            "impl<'a, C> ImageRaw<'a, C> {\n"
            "    fn new(data: &'a [u8], width: u32) -> Self { ImageRaw { data, width, colour: "
            "std::marker::PhantomData } }\n"
            "}\n"
            "fn main() {\n"
            "    for i in 0..PIC_FRAMES {\n"
            "        let raw: ImageRaw<BinaryColor> = " +
            image +
            ";\n"
            "        let row = (raw.width as usize + 7) / 8;\n"
            "        let mut line = String::new();\n"
            "        for y in 0..PIC_HEIGHT {\n"
            "            for x in 0..PIC_WIDTH {\n"
            "                line.push(if raw.data[y * row + x / 8] >> (7 - x % 8) & 1 == 1 { '1' } else { "
            "'0' });\n"
            "            }\n"
            "        }\n"
            "        println!(\"{}\", line);\n"
            "    }\n"
            "}\n");
}

// The assemblers' line of use, the include, serves frames as it is.
const std::map<std::string, FramesUse> framesUses{
    {"c", cFrames},
    {"adafruit-gfx", adafruitGfxFrames},
    {"u8g2", u8g2Frames},
    {"ssd1306", ssd1306Frames},
    {"micropython", microPythonFrames},
    {"rust", rustFrames},
};

// Each target's consumer, with the Debian packages of its tools, which make test installs.
struct TargetConsumerOf {
    Consumer check;
    std::vector<std::string> packages;
};

const std::vector<std::string> avrPackages{"gcc-avr", "avr-libc", "binutils-avr"};

const std::map<std::string, TargetConsumerOf> consumers{
    {"c", {withGcc, {"gcc"}}},
    {"adafruit-gfx", {adafruitGfx, avrPackages}},
    {"u8g2", {u8g2, avrPackages}},
    {"ssd1306", {ssd1306, {"gcc"}}},
    {"micropython", {microPython, {"nodejs"}}},
    {"rust", {rust, {"rustc"}}},
    {"ca65", {assembled<ca65>, {"cc65"}}},
    {"64tass", {assembled<tass64>, {"64tass"}}},
    {"acme", {assembled<acme>, {"acme"}}},
    {"dasm", {assembled<dasm>, {"dasm"}}},
    {"xa65", {assembled<xa65>, {"xa65"}}},
    {"pasmo", {assembled<pasmo>, {"pasmo"}}},
    {"z80asm", {assembled<z80asm>, {"z80asm"}}},
    {"nasm", {assembled<nasm>, {"nasm"}}},
    {"avra", {assembled<avra>, {"avra"}}},
};

// The words of the Makefile's package lists that make test installs.
std::set<std::string> makeTestPackages() {
    std::ifstream makefile(std::string(NUBRIX_SOURCE_DIR) + "/Makefile");
    std::set<std::string> packages;
    std::string line;
    bool inList = false;
    while (std::getline(makefile, line)) {
        const bool starts =
            line.rfind("CONVERT_CONSUMERS =", 0) == 0 || line.rfind("TEST_PACKAGES =", 0) == 0;
        if (!starts && !inList) continue;
        std::istringstream words(starts ? line.substr(line.find('=') + 1) : line);
        for (std::string word; words >> word;)
            if (word != "\\") packages.insert(word);
        inList = !line.empty() && line.back() == '\\';
    }
    return packages;
}

}  // namespace

// A target in a test's name and messages.
void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

namespace {

class TargetConsumer : public ::testing::TestWithParam<Target> {};

TEST_P(TargetConsumer, ItsProgramSeesThePictures) {
    const Target& target = GetParam();
    const auto consumer = consumers.find(std::string(target.name));
    ASSERT_NE(consumer, consumers.end()) << "no consumer for the target " << target.name;
    const TemporaryFolder folder;
    folder.write("plain.cfg",
                 "MEMORY { M: start = 0, size = $10000, file = %O; }\nSEGMENTS { CODE: load = M; }\n");
    const std::vector<Bitmap> pictures{randomPicture(61), randomPicture(62)};
    folder.write("one.BIN", testing::bytesOf(pictures[0]));
    folder.write("two.BIN", testing::bytesOf(pictures[1]));
    // MicroPython has three of the layouts, each of its own FrameBuffer format.
    std::vector<CLayout> layoutsTried{target.layout};
    if (target.name == "micropython") layoutsTried = {CLayout::rows, CLayout::rowsLsb, CLayout::pages};
    for (const CLayout layout : layoutsTried) {
        for (const bool frames : {false, true}) {
            SCOPED_TRACE(std::string(layoutInfo(layout).name) + (frames ? ", two frames" : ", one picture"));
            const std::string file = "pic" + std::string(target.extension);
            std::vector<std::string> arguments{"--target", std::string(target.name),
                                               "--layout", std::string(layoutInfo(layout).name),
                                               "--force",  "-o",
                                               file,       "one.BIN"};
            if (frames) arguments.insert(arguments.end(), {"two.BIN", "--frames"});
            const ProgramResult written = testing::runConvert(arguments, folder.path);
            ASSERT_EQ(written.exitCode, 0) << written.errors;
            Written output{folder, file, {pictures.begin(), pictures.begin() + (frames ? 2 : 1)}, {}};
            for (const Bitmap& picture : output.pictures)
                output.bytes += testing::bytesOf(layoutBytes(picture, layout));
            if (const std::optional<std::string> tool = consumer->second.check(output)) {
                // After make test, which installs every consumer, a missing one is a fault.
                if (std::getenv("NUBRIX_EVERY_CONSUMER") != nullptr)
                    FAIL() << "no " << *tool << ", though make test installed the consumers' packages";
                GTEST_SKIP() << "no " << *tool;
            }
            if (const auto use = framesUses.find(std::string(target.name));
                frames && use != framesUses.end()) {
                SCOPED_TRACE("the line of use of frames: " + usageComment(output));
                use->second(output);
            }
            // And back: the file holds the same pixels.
            std::vector<std::string> verify{"--verify", file, frames ? "both.h" : "one.BIN"};
            if (frames) {
                ASSERT_EQ(testing::runConvert(
                              {"--to", "c", "--frames", "--force", "-o", "both.h", "one.BIN", "two.BIN"},
                              folder.path)
                              .exitCode,
                          0);
            }
            const ProgramResult verified = testing::runConvert(verify, folder.path);
            EXPECT_EQ(verified.exitCode, 0) << verified.errors;
        }
    }
}

// The names of one target's test of names: each output's file, the identifier written and its bytes.
struct Output {
    std::string file;
    std::string name;
    std::string bytes;
};

// Whether a consumer's tool is here; after make test, which installs them all, one that is not is
// a fault.
bool present(const std::string& tool) {
    if (findProgram({tool})) return true;
    if (std::getenv("NUBRIX_EVERY_CONSUMER") != nullptr)
        ADD_FAILURE() << "no " << tool << ", though make test installed the consumers' packages";
    return false;
}

// The identifier a file was written with: the first word of its first comment.
std::string identifierIn(const std::string& text) {
    const std::size_t start = text.find_first_not_of("/*#; ");
    const std::size_t end = text.find(',', start);
    return start == std::string::npos || end == std::string::npos ? "" : text.substr(start, end - start);
}

// Runs a command; its failure fails the test with its messages.
ProgramResult runIn(const TemporaryFolder& folder, const std::vector<std::string>& command) {
    ProgramResult result = testing::runProgram(command, folder.path);
    EXPECT_EQ(result.exitCode, 0) << command[0] << ": " << result.output << result.errors;
    return result;
}

// C: one program includes every header, and prints the bytes of every array.
std::string cProgram(const std::vector<Output>& outputs) {
    std::string text = "#include <stdio.h>\n";
    for (const Output& output : outputs) text += "#include \"" + output.file + "\"\n";
    text +=
        "static void put(const uint8_t *bytes) {\n    int i;\n    for (i = 0; i < 768; ++i) "
        "putchar(bytes[i]);\n}\n"
        "int main(void) {\n";
    for (const Output& output : outputs) text += "    put(" + output.name + ");\n";
    return text + "    return 0;\n}\n";
}

// The usage line of a C++ library's call, with stand-ins for the library's objects.
std::string usageProgram(const std::vector<Output>& outputs, const TemporaryFolder& folder) {
    std::string text =
        "#include <stdint.h>\n"
        "struct Display { void drawBitmap(int, int, const uint8_t *, int, int, int) {} };\n"
        "struct U8g2 { void drawXBMP(int, int, int, int, const uint8_t *) {} };\n"
        "Display display;\nU8g2 u8g2;\n#define WHITE 1\n";
    for (const Output& output : outputs) text += "#include \"" + output.file + "\"\n";
    text += "void draw(int x, int y) {\n";
    for (const Output& output : outputs) {
        // The third comment line of the header is its usage line.
        const std::string header = folder.read(output.file).value_or("");
        std::size_t at = 0;
        for (int line = 0; line < 2; ++line) at = header.find('\n', at) + 1;
        const std::string usage = header.substr(at + 3, header.find(" */", at) - at - 3);
        text += "    " + usage + "\n";
    }
    return text + "}\n";
}

// Every C compiler a header is for: built and run where they run here, built where they only
// compile for another processor.
void cConsumers(const TemporaryFolder& folder, const std::vector<Output>& outputs, bool usage) {
    std::string expected;
    for (const Output& output : outputs) expected += output.bytes;
    folder.write("all.c", cProgram(outputs));
    folder.write("all.cpp", cProgram(outputs));
    if (present("gcc")) {
        runIn(folder,
              {"gcc", "-std=c89", "-pedantic-errors", "-Wall", "-Wextra", "-Werror", "-o", "c89", "all.c"});
        EXPECT_TRUE(runIn(folder, {"./c89"}).output == expected) << "gcc -std=c89: other bytes";
    }
    if (present("g++")) {
        runIn(folder, {"g++", "-std=c++20", "-Wall", "-Wextra", "-Werror", "-o", "cpp", "all.cpp"});
        EXPECT_TRUE(runIn(folder, {"./cpp"}).output == expected) << "g++: other bytes";
        if (usage) {
            folder.write("usage.cpp", usageProgram(outputs, folder));
            runIn(folder,
                  {"g++", "-std=c++20", "-Wall", "-Werror", "-Wno-unused-parameter", "-c", "usage.cpp"});
        }
    }
    if (present("tcc")) {
        runIn(folder, {"tcc", "-Werror", "-o", "tcc", "all.c"});
        EXPECT_TRUE(runIn(folder, {"./tcc"}).output == expected) << "tcc: other bytes";
    }
    if (present("avr-gcc"))
        runIn(folder, {"avr-gcc", "-mmcu=atmega2560", "-std=c99", "-Wall", "-Werror", "-c", "all.c"});
    // The 8-bit compilers, a group of headers at a time that their 64 KiB hold.
    constexpr std::size_t group = 40;
    for (std::size_t first = 0; first < outputs.size(); first += group) {
        const std::vector<Output> some(
            outputs.begin() + static_cast<std::ptrdiff_t>(first),
            outputs.begin() + static_cast<std::ptrdiff_t>(std::min(outputs.size(), first + group)));
        folder.write("some.c", cProgram(some));
        if (present("sdcc")) {
            runIn(folder, {"sdcc", "-mz80", "-c", "some.c"});
            runIn(folder, {"sdcc", "-mmcs51", "--model-large", "-c", "some.c"});
        }
        if (present("cl65")) runIn(folder, {"cl65", "-t", "none", "--standard", "c89", "-c", "some.c"});
    }
}

// MicroPython: every module imported as its usage line says, and drawn.
void microPythonConsumer(const TemporaryFolder& folder, const std::vector<Output>& outputs) {
    const std::filesystem::path script =
        std::filesystem::path(NUBRIX_SOURCE_DIR) / "tests/convert/micropython/modules.mjs";
    if (!present("node") || !std::filesystem::exists(script.parent_path() / "node_modules")) return;
    std::vector<std::string> command{"node", script.string()};
    for (const Output& output : outputs) command.push_back(output.file);
    const ProgramResult result = runIn(folder, command);
    std::istringstream lines(result.output);
    for (const Output& output : outputs) {
        std::string pixels;
        std::getline(lines, pixels);
        Bitmap bytes{};
        std::copy(output.bytes.begin(), output.bytes.end(), bytes.begin());
        std::string expected;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x) expected += bitmapPixel(bytes, x, y) ? '1' : '0';
        EXPECT_EQ(pixels, expected) << output.file;
    }
}

// rustc: every file a module of its own name, none of whose items the program must use.
void rustConsumer(const TemporaryFolder& folder, const std::vector<Output>& outputs) {
    if (!present("rustc")) return;
    std::string text = "#![deny(warnings)]\nuse std::io::Write;\n";
    for (const Output& output : outputs) {
        // A module named after Self keeps its capital, which is a style warning and no more.
        const std::string stem = std::filesystem::path(output.file).stem().string();
        const bool capital = std::any_of(stem.begin(), stem.end(), [](char c) { return std::isupper(c); });
        text += std::string(capital ? "#[allow(non_snake_case)]\n" : "") + "mod " + stem + ";\n";
    }
    text += "fn main() {\n    let mut out = std::io::stdout();\n";
    for (const Output& output : outputs)
        text += "    out.write_all(&" + std::filesystem::path(output.file).stem().string() +
                "::" + output.name + ").unwrap();\n";
    folder.write("main.rs", text + "}\n");
    runIn(folder, {"rustc", "--edition", "2021", "-o", "program", "main.rs"});
    std::string expected;
    for (const Output& output : outputs) expected += output.bytes;
    EXPECT_TRUE(runIn(folder, {"./program"}).output == expected) << "rustc: other bytes";
}

// An assembler: the outputs included one after the other, in groups that an 8-bit processor
// addresses, assemble to their bytes.
void assemblerConsumer(const TemporaryFolder& folder, const std::vector<Output>& outputs,
                       const Assembly& assembly) {
    for (const std::string& tool : assembly.tools)
        if (!present(tool)) return;
    folder.write("plain.cfg",
                 "MEMORY { M: start = 0, size = $10000, file = %O; }\nSEGMENTS { CODE: load = M; }\n");
    constexpr std::size_t group = 40;
    for (std::size_t first = 0; first < outputs.size(); first += group) {
        std::string text = assembly.setup;
        std::string expected;
        for (std::size_t i = first; i < std::min(outputs.size(), first + group); ++i) {
            text += replaced(assembly.include, "{file}", outputs[i].file);
            expected += outputs[i].bytes;
        }
        folder.write(assembly.mainFile, text);
        for (const std::vector<std::string>& command : assembly.commands) runIn(folder, command);
        const std::string result = folder.read(assembly.result).value_or("");
        EXPECT_TRUE((assembly.result.ends_with(".hex") ? intelHexData(result) : result) == expected)
            << "other bytes from the outputs from " << outputs[first].file;
    }
}

const std::map<std::string, const Assembly*> assemblers{
    {"ca65", &ca65},   {"64tass", &tass64}, {"acme", &acme}, {"dasm", &dasm}, {"xa65", &xa65},
    {"pasmo", &pasmo}, {"z80asm", &z80asm}, {"nasm", &nasm}, {"avra", &avra},
};

class TargetNames : public ::testing::TestWithParam<Target> {};

// Every word of the target's lists as the name of an input, and three stems no module can have:
// each word is given a prefix with a note, and the target's consumers take every output.
TEST_P(TargetNames, EveryWordOfItsListsIsPrefixedAndItsConsumersTakeTheOutputs) {
    const Target& target = GetParam();
    const TemporaryFolder folder;
    std::vector<std::string> stems{"3d", "class", "my-logo"};
    for (const WordList& list : target.reserved)
        for (const std::string_view word : list.words)
            if (std::find(stems.begin(), stems.end(), word) == stems.end()) stems.emplace_back(word);
    std::vector<std::string> arguments{"--target", std::string(target.name), "--output-dir", "."};
    std::vector<Bitmap> pictures;
    for (std::size_t i = 0; i < stems.size(); ++i) {
        pictures.push_back(randomPicture(static_cast<unsigned>(300 + i)));
        folder.write(stems[i] + ".BIN", testing::bytesOf(pictures[i]));
        arguments.push_back(stems[i] + ".BIN");
    }
    const ProgramResult converted = testing::runConvert(arguments, folder.path);
    ASSERT_EQ(converted.exitCode, 0) << converted.errors;

    std::vector<Output> outputs;
    for (std::size_t i = 0; i < stems.size(); ++i) {
        const std::string& stem = stems[i];
        SCOPED_TRACE(stem);
        std::string file = stem + std::string(target.extension);
        // A module that cannot be imported is written under the nearest name that can.
        const std::string moved = "nubrix-convert: " + stem + ".BIN: note: a module named '" + stem +
                                  "' cannot be imported; written as ";
        if (const std::size_t at = converted.errors.find(moved); at != std::string::npos) {
            file = converted.errors.substr(at + moved.size(),
                                           converted.errors.find('\n', at) - at - moved.size());
        } else if (target.imported && (stem == "3d" || stem == "my-logo")) {
            ADD_FAILURE() << "no note on the module's name\n" << converted.errors;
        }
        const std::string text = folder.read(file).value_or("");
        ASSERT_FALSE(text.empty()) << "no " << file << "\n" << converted.errors;
        const std::string name = identifierIn(text);
        const bool reserved =
            std::any_of(target.reserved.begin(), target.reserved.end(), [&](const WordList& list) {
                return std::find(list.words.begin(), list.words.end(), stem) != list.words.end();
            });
        if (reserved) {
            // The note on the name, or on the module's name where the name is the module's.
            const bool noted = converted.errors.find("nubrix-convert: " + stem + ".BIN: note: '" + stem +
                                                     "' is ") != std::string::npos ||
                               (target.imported && file != stem + std::string(target.extension));
            EXPECT_TRUE(noted) << converted.errors;
            EXPECT_EQ(lowerCase(name), lowerCase("picture_" + stem));
        }
        outputs.push_back({file, name, testing::bytesOf(layoutBytes(pictures[i], target.layout))});
    }
    const std::string targetName(target.name);
    if (target.extension == ".h") {
        cConsumers(folder, outputs, targetName == "adafruit-gfx" || targetName == "u8g2");
    } else if (targetName == "micropython") {
        microPythonConsumer(folder, outputs);
    } else if (targetName == "rust") {
        rustConsumer(folder, outputs);
    } else {
        assemblerConsumer(folder, outputs, *assemblers.at(targetName));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, TargetNames, ::testing::ValuesIn(targets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             std::string name;
                             for (const char c : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// make test installs each consumer's packages, so that no consumer's test is skipped on a fresh
// machine for want of its tool.
TEST(TargetConsumers, MakeTestInstallsEachConsumersPackages) {
    const std::set<std::string> installed = makeTestPackages();
    ASSERT_TRUE(installed.count("gcc") > 0) << "the Makefile's TEST_PACKAGES were not read";
    for (const Target& target : targets) {
        const auto consumer = consumers.find(std::string(target.name));
        ASSERT_NE(consumer, consumers.end()) << "no consumer for the target " << target.name;
        for (const std::string& package : consumer->second.packages)
            EXPECT_TRUE(installed.count(package) > 0) << target.name << ": its package " << package
                                                      << " is not in the Makefile's CONVERT_CONSUMERS";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, TargetConsumer, ::testing::ValuesIn(targets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             std::string name;
                             for (const char c : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
}  // namespace nubrix::convert
