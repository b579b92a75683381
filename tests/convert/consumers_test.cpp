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
    EXPECT_EQ(written.folder.read("pic.bin"), written.bytes);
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
    std::string mainText;  // with {file} for the include's name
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
    written.folder.write(assembly.mainFile, replaced(assembly.mainText, "{file}", written.file));
    for (const std::vector<std::string>& command : assembly.commands) run(written, command);
    const std::string result = written.folder.read(assembly.result).value_or("");
    EXPECT_EQ(assembly.result.ends_with(".hex") ? intelHexData(result) : result, written.bytes);
    return std::nullopt;
}

const Assembly ca65{
    {"ca65", "ld65"},
    "main.s",
    ".include \"{file}\"\n",
    {{"ca65", "-o", "main.o", "main.s"}, {"ld65", "-C", "plain.cfg", "-o", "out.bin", "main.o"}},
    "out.bin"};
const Assembly tass64{{"64tass"},
                      "main.asm",
                      "        .include \"{file}\"\n",
                      {{"64tass", "--nostart", "-q", "-o", "out.bin", "main.asm"}},
                      "out.bin"};
const Assembly acme{{"acme"},
                    "main.a",
                    "        * = $1000\n        !source \"{file}\"\n",
                    {{"acme", "-f", "plain", "-o", "out.bin", "main.a"}},
                    "out.bin"};
const Assembly dasm{{"dasm"},
                    "main.asm",
                    "        processor 6502\n        org $1000\n        include \"{file}\"\n",
                    {{"dasm", "main.asm", "-f3", "-oout.bin"}},
                    "out.bin"};
const Assembly xa65{{"xa"},
                    "main.s",
                    "        *=$1000\n#include \"{file}\"\n",
                    {{"xa", "-o", "out.bin", "main.s"}},
                    "out.bin"};
const Assembly pasmo{{"pasmo"},
                     "main.asm",
                     "        ORG 8000H\n        INCLUDE \"{file}\"\n",
                     {{"pasmo", "main.asm", "out.bin"}},
                     "out.bin"};
const Assembly z80asm{{"z80asm"},
                      "main.asm",
                      "        org 0x8000\n        include \"{file}\"\n",
                      {{"z80asm", "-o", "out.bin", "main.asm"}},
                      "out.bin"};
const Assembly nasm{{"nasm"},
                    "main.asm",
                    "        %include \"{file}\"\n",
                    {{"nasm", "-f", "bin", "-o", "out.bin", "main.asm"}},
                    "out.bin"};
const Assembly avra{{"avra"},
                    "main.asm",
                    "        .include \"{file}\"\n",
                    {{"avra", "-o", "out.hex", "main.asm"}},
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

// The line of use in the comment at the top of a written file: its third line, after the marker.
std::string usageComment(const Written& written) {
    std::istringstream lines(written.folder.read(written.file).value_or(""));
    std::string line;
    for (int i = 0; i < 3; ++i) std::getline(lines, line);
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
