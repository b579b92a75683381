// --compress rle: every target's decoder run in its consumer gives back each picture bit for bit,
// for the pictures that try a run-length code (random, all lit, all unlit, a checkerboard, the four
// corners) and for 300 frames of a moving sprite.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "images/layouts.h"
#include "support/converter_helpers.h"
#include "support/programs.h"
#include "support/temporary_folder.h"
#include "targets/c_array.h"
#include "targets/rle.h"
#include "targets/targets.h"

namespace nubrix::convert {

// A target in a test's name and messages (consumers_test.cpp).
void PrintTo(const Target& target, std::ostream* out);

namespace {

using testing::bytesOf;
using testing::findProgram;
using testing::ProgramResult;
using testing::randomPicture;
using testing::runConvert;

// Takes a plain function pointer, so the lambdas given must capture nothing. The leftmost pixel of
// a byte is its highest bit: pixel (10, 2) is bit 32 of byte 12 * 2 + 1 = 25.
Bitmap pictureOf(bool (*lit)(int x, int y)) {
    Bitmap bitmap{};
    for (int y = 0; y < pictureHeight; ++y)
        for (int x = 0; x < pictureWidth; ++x)
            if (lit(x, y))
                bitmap[static_cast<std::size_t>(12 * y + x / 8)] |= static_cast<std::uint8_t>(128 >> (x % 8));
    return bitmap;
}

// Random bytes seldom repeat and come out as literals, while all lit and all unlit give the
// longest runs. The checkerboard has rows of twelve equal bytes, 0xAA and 0x55 in turn, and the
// corners are single bytes between long runs.
std::vector<Bitmap> testPictures() {
    return {randomPicture(51), pictureOf([](int, int) { return true; }),
            pictureOf([](int, int) { return false; }),
            pictureOf([](int x, int y) { return (x + y) % 2 == 0; }),
            pictureOf([](int x, int y) { return (x == 0 || x == 95) && (y == 0 || y == 63); })};
}

// An 8 x 8 sprite that crosses the picture and bounces, over a frame number in the corner.
std::vector<Bitmap> movingSprite() {
    std::vector<Bitmap> frames;
    for (int k = 0; k < 300; ++k) {
        Bitmap bitmap{};
        // Goes from 0 at the first frame to 88 at the last, where the sprite's right side just
        // meets column 95.
        const int left = k * 88 / 299;
        // Stays between 2 and 54, so the sprite's lowest row is 61 and it never touches the frame
        // number in row 63.
        const int top = 28 + static_cast<int>(std::lround(26 * std::sin(k / 15.0)));
        for (int y = top; y < top + 8; ++y)
            for (int x = left; x < left + 8; ++x)
                bitmap[static_cast<std::size_t>(12 * y + x / 8)] |= static_cast<std::uint8_t>(128 >> (x % 8));
        // The last byte of row 63. The number is cut to 8 bits, so frame 256 holds 0 again, but
        // neighbouring frames always differ.
        bitmap[767] = static_cast<std::uint8_t>(k);
        frames.push_back(bitmap);
    }
    return frames;
}

// The model of the code: what a decoder must give back.
std::vector<Bitmap> expandModel(const std::string& stream, std::size_t frames) {
    // A code byte with its top bit set repeats the next byte, and one with it clear is followed by
    // that many bytes as they are. The count is the low seven bits plus one: 0xFF 0x00 is 128
    // zeros, and 0x02 is followed by three bytes.
    std::vector<Bitmap> pictures;
    std::size_t at = 0;
    for (std::size_t k = 0; k < frames; ++k) {
        std::string bytes;
        while (true) {
            // at() throws past the end of the stream, so a picture without its end code fails the
            // test and does not read on into other memory.
            const auto code = static_cast<std::uint8_t>(stream.at(at++));
            // Tested before the code is split into flag and count, since the end is a code byte
            // like the others and would be taken for one of them.
            if (code == rleEnd) break;
            const std::size_t count = (code & 0x7F) + 1U;
            if ((code & 0x80) != 0) {
                bytes.append(count, stream.at(at++));
            } else {
                bytes += stream.substr(at, count);
                at += count;
            }
        }
        EXPECT_EQ(bytes.size(), bitmapSize);
        Bitmap bitmap{};
        // Never more than a bitmap holds, even if the stream gave too much; the size was already
        // reported above.
        std::copy_n(bytes.begin(), std::min(bytes.size(), bitmap.size()), bitmap.begin());
        pictures.push_back(bitmap);
    }
    // Bytes left over would mean that the stream holds more than the pictures asked for.
    EXPECT_EQ(at, stream.size());
    return pictures;
}

TEST(Rle, TheCodeGivesBackEveryPictureAndItsSizes) {
    std::vector<Bitmap> pictures = testPictures();
    const std::vector<Bitmap> sprite = movingSprite();
    // All 305 pictures go into one stream, so each one also shows that the picture before it ended
    // at the right byte.
    pictures.insert(pictures.end(), sprite.begin(), sprite.end());
    for (const CLayout layout : {CLayout::rows, CLayout::pages}) {
        Artwork artwork;
        artwork.frames = pictures;
        artwork.layout = layout;
        const std::string stream = rleStream(artwork);
        const std::vector<Bitmap> back = expandModel(stream, pictures.size());
        for (std::size_t k = 0; k < pictures.size(); ++k)
            EXPECT_TRUE(back[k] == layoutBytes(pictures[k], layout)) << "picture " << k;
    }
    // By columns: byte k of a picture's stream is row k % 64 of byte column k / 64.
    Artwork artwork;
    artwork.frames = pictures;
    artwork.byColumns = true;
    // The model knows nothing of the order of the bytes, so what it returns here is still column
    // by column.
    const std::vector<Bitmap> columns = expandModel(rleStream(artwork), pictures.size());
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        Bitmap back{};
        // Turns the order back: byte 65 of the stream is row 1 of byte column 1, which is byte 1 *
        // 12 + 1 = 13 of the picture.
        for (std::size_t i = 0; i < bitmapSize; ++i) back[i % 64 * 12 + i / 64] = columns[k][i];
        EXPECT_TRUE(back == pictures[k]) << "picture " << k << " by columns";
    }
    // The shapes of a picture run down its columns: the sprite's frames take a third of the bytes.
    Artwork sprites;
    sprites.frames = sprite;
    const std::size_t inOrder = rleStream(sprites).size();
    sprites.byColumns = true;
    // Asks only that the columns take less than half the bytes of the rows.
    EXPECT_LT(rleStream(sprites).size() * 2, inOrder);
    // Every byte value, and runs of every length up to and past the longest.
    Bitmap runs{};
    std::size_t at = 0;
    // The run of length n has the value n * 37 cut to 8 bits, so the seventh is 259 - 256 = 3.
    // Neighbouring runs never share a value and so cannot merge into one.
    for (std::size_t length = 1; at < runs.size(); ++length)
        for (std::size_t i = 0; i < length && at < runs.size(); ++i)
            runs[at++] = static_cast<std::uint8_t>(length * 37);
    const std::string stream = rleBytes(runs);
    EXPECT_TRUE(expandModel(stream, 1).front() == runs);
    // All unlit: six runs of 128 and the end.
    EXPECT_EQ(rleBytes(Bitmap{}).size(), 13U);
    // Random bytes: literals of 128 at most, six codes and the end more than the 768.
    EXPECT_EQ(rleBytes(randomPicture(51)).size(), 768U + 7U);
}

// One run of a consumer: the folder, the file written, its identifier and the pictures in the
// layout written.
struct Decoded;
// A consumer's source, its names those of the scheme written: pic_rle, PIC_RLE and nubrix_rle_expand
// for rle; pic_rle_columns, PIC_RLE_COLUMNS and nubrix_rle_columns_expand for rle-columns.
std::string named(std::string text, const Decoded& decoded);

// Holds the folder by reference, so it must not outlive the folder of the round it belongs to. A
// copy with another file name still works in that same folder.
struct Decoded {
    const TemporaryFolder& folder;
    std::string file;
    std::string expected;  // every picture's bytes in the layout, one after the other
    // How often a consumer calls its decoder. The stream itself does not tell, as only the end of
    // each picture is marked.
    std::size_t frames;
    bool columns = false;  // --compress rle-columns
};

// Consumers' sources are written once, with the names of rle, and pass through here before they
// are saved. Names outside the three, such as pic_expand and PIC_IN, are the same in both schemes
// and stay.
std::string named(std::string text, const Decoded& decoded) {
    if (!decoded.columns) return text;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"pic_rle", "pic_rle_columns"},
                                   {"PIC_RLE", "PIC_RLE_COLUMNS"},
                                   {"nubrix_rle_expand", "nubrix_rle_columns_expand"}}) {
        // The search goes on after the text just put in. The new name contains the old one, as
        // pic_rle_columns contains pic_rle, so searching from the same place would find it again
        // without end. The flash decoder needs no entry of its own: nubrix_rle_expand_flash
        // becomes nubrix_rle_columns_expand_flash.
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    return text;
}

// A program that fails marks the test as failed, with its output, but the result still comes back
// and the caller goes on. A compile error therefore also shows up as missing pictures later.
ProgramResult runIn(const TemporaryFolder& folder, const std::vector<std::string>& command) {
    ProgramResult result = testing::runProgram(command, folder.path);
    EXPECT_EQ(result.exitCode, 0) << command[0] << ": " << result.output << result.errors;
    return result;
}

// The bytes a decoder gave back are the pictures', frame by frame.
void expectPictures(const std::string& got, const Decoded& decoded, const std::string& consumer) {
    EXPECT_EQ(got.size(), decoded.expected.size()) << consumer;
    for (std::size_t k = 0; k < decoded.frames; ++k) {
        // Only the first picture that differs is reported. Output that is too short differs at the
        // first picture it lacks and returns there, so the position never passes the end of got,
        // where compare would throw.
        if (got.compare(k * bitmapSize, bitmapSize, decoded.expected, k * bitmapSize, bitmapSize) != 0) {
            ADD_FAILURE() << consumer << ": picture " << k << " differs";
            return;
        }
    }
}

// What a consumer checks; it returns the tool it misses, if any, before it runs anything.
using Consumer = std::optional<std::string> (*)(const Decoded& decoded);

// Gives the first tool that is not found, or nothing when all are there. Consumers hand the name
// on, and the test is skipped with it.
std::optional<std::string> missing(const std::vector<std::string>& tools) {
    for (const std::string& tool : tools)
        if (!findProgram({tool})) return tool;
    return std::nullopt;
}

// Whether a tool is here; after make test, which installs them all, one that is not is a fault.
bool present(const std::string& tool) {
    // Unlike missing, this is for a tool that adds a further check: without it the caller leaves
    // that part out and the rest of the consumer still counts.
    if (findProgram({tool})) return true;
    if (std::getenv("NUBRIX_EVERY_CONSUMER") != nullptr)
        ADD_FAILURE() << "no " << tool << ", though make test installed the consumers' packages";
    return false;
}

// avr-gcc: a sketch that expands every picture and sends it over the serial port, run in simavr
// where it is there. Bytes in memory that would fill the board's are only compiled.
void avrDecoder(const Decoded& decoded, bool flash) {
    const std::string expand = flash ? "nubrix_rle_expand_flash" : "nubrix_rle_expand";
    // The pictures are sent as hexadecimal text, one line each, because the simulator prints the
    // serial port as lines of text and raw bytes would not survive that. put waits until the data
    // register is empty before it writes the next character. Sleeping with interrupts off at the
    // end is what makes simavr quit; without it the simulation would run for ever.
    decoded.folder.write("sketch.c",
                         named("#include <avr/io.h>\n#include <avr/interrupt.h>\n#include <avr/sleep.h>\n"
                               "#include \"" +
                                   decoded.file +
                                   "\"\n"
                                   "static void put(uint8_t c) {\n"
                                   "    while (!(UCSR0A & (1 << UDRE0))) {}\n    UDR0 = c;\n}\n"
                                   "int main(void) {\n    static uint8_t buffer[768];\n"
                                   "    const uint8_t *in = pic_rle;\n    unsigned k, i;\n"
                                   "    UCSR0B = 1 << TXEN0;\n"
                                   "    for (k = 0; k < " +
                                   std::to_string(decoded.frames) +
                                   "; ++k) {\n"
                                   "        in = " +
                                   expand +
                                   "(in, buffer);\n"
                                   "        for (i = 0; i < sizeof buffer; ++i) {\n"
                                   "            put(\"0123456789abcdef\"[buffer[i] >> 4]);\n"
                                   "            put(\"0123456789abcdef\"[buffer[i] & 15]);\n"
                                   "        }\n        put('\\n');\n    }\n"
                                   "    cli();\n    sleep_mode();\n    return 0;\n}\n",
                               decoded));
    // Counts 200 bytes a picture against half of the chip's 8 KB of RAM: the five test pictures
    // make 1000 and run, the 300 frames of the sprite make 60000 and do not. Data read from flash
    // has no such limit.
    const bool fits = flash || decoded.frames * 200 < 4096;
    std::vector<std::string> command{"avr-gcc", "-mmcu=atmega2560", "-Os", "-Wall", "-Wextra", "-Werror"};
    // With -c the sketch is compiled but not linked, so warnings and errors still count though the
    // data would not fit.
    command.insert(command.end(),
                   fits ? std::initializer_list<std::string>{"-o", "sketch.elf", "sketch.c"}
                        : std::initializer_list<std::string>{"-c", "-o", "sketch.o", "sketch.c"});
    runIn(decoded.folder, command);
    if (!fits || !present("simavr")) return;
    // The serial port's bytes come on standard error, in lines of colour.
    const ProgramResult run = testing::runProgram(
        {"simavr", "-m", "atmega2560", "-f", "16000000", "sketch.elf"}, decoded.folder.path);
    std::string hex;
    std::istringstream lines(run.errors);
    std::string line;
    while (std::getline(lines, line)) {
        // The simulator's own messages come on the same stream. Lines without the green colour
        // code are not from the sketch.
        if (line.find("\x1b[32m") == std::string::npos) continue;
        // The colour codes are taken out from the escape to the m that closes them, because digits
        // such as the 32 in them would be mistaken for hexadecimal ones.
        for (std::size_t at = line.find('\x1b'); at != std::string::npos; at = line.find('\x1b'))
            line.erase(at, line.find('m', at) + 1 - at);
        // Drops the line ends and whatever else the simulator puts around the sketch's characters.
        for (const char c : line)
            if (std::isxdigit(static_cast<unsigned char>(c)) != 0) hex += c;
    }
    std::string got;
    // Two digits a byte, the high half first, as the sketch sends them: "3f" gives 0x3F. A digit
    // without its pair at the end is left out.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        got += static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16));
    expectPictures(got, decoded, "simavr");
}

// C: the header's decoder walks the pictures, in gcc (C89) and in avr-gcc (and simavr).
template <bool flash>
std::optional<std::string> cDecoder(const Decoded& decoded) {
    // gcc is the only tool this consumer cannot do without. In the flash form the PC program calls
    // the flash decoder too, so the header has to offer that name outside the AVR as well.
    if (auto tool = missing({"gcc"})) return tool;
    const std::string expand = flash ? "nubrix_rle_expand_flash" : "nubrix_rle_expand";
    // The decoder returns the place after the picture's end code, which is where the next call
    // starts. After the last picture that must be the end of the array; if it is not, the program
    // exits with 1 and runIn reports it.
    decoded.folder.write("main.c", named("#include <stdio.h>\n#include \"" + decoded.file +
                                             "\"\n"
                                             "int main(void) {\n"
                                             "    static uint8_t buffer[768];\n"
                                             "    const uint8_t *in = pic_rle;\n"
                                             "    unsigned k;\n"
                                             "    for (k = 0; k < " +
                                             std::to_string(decoded.frames) +
                                             "; ++k) {\n"
                                             "        in = " +
                                             expand +
                                             "(in, buffer);\n"
                                             "        fwrite(buffer, 1, sizeof buffer, stdout);\n    }\n"
                                             "    return in != pic_rle + sizeof pic_rle;\n}\n",
                                         decoded));
    // Strict C89 with every warning an error, so the header may not lean on newer C, such as //
    // comments or declarations after statements.
    runIn(decoded.folder,
          {"gcc", "-std=c89", "-pedantic-errors", "-Wall", "-Wextra", "-Werror", "-o", "program", "main.c"});
    expectPictures(runIn(decoded.folder, {"./program"}).output, decoded, "gcc");
    // Comes after the check on this machine, so a fault in the code itself shows there first and
    // one of the AVR alone shows here.
    if (present("avr-gcc")) avrDecoder(decoded, flash);
    return std::nullopt;
}

// MicroPython: the module expands each picture into the buffer its FrameBuffer draws.
std::optional<std::string> microPython(const Decoded& decoded) {
    const std::filesystem::path script =
        std::filesystem::path(NUBRIX_SOURCE_DIR) / "tests/convert/micropython/expand.mjs";
    if (auto tool = missing({"node"})) return tool;
    // node alone is not enough, as the script needs its installed packages. The text returned
    // tells how to install them, and it becomes the reason for the skip.
    if (!std::filesystem::exists(script.parent_path() / "node_modules"))
        return std::string("MicroPython (make deps-test: npm ci in tests/convert/micropython)");
    // The script prints a line for each picture, with a 1 for each lit pixel, row after row.
    const std::string pixels = runIn(decoded.folder, {"node", script.string(), decoded.file, "pic"}).output;
    // Each picture's pixels back into the layout's bytes.
    std::string got;
    std::istringstream lines(pixels);
    std::string line;
    while (std::getline(lines, line)) {
        Bitmap bitmap{};
        for (std::size_t i = 0; i < line.size() && i < 96U * 64U; ++i)
            if (line[i] == '1')
                bitmap[12 * (i / 96) + i % 96 / 8] |= static_cast<std::uint8_t>(128 >> (i % 8));
        got += bytesOf(layoutBytes(bitmap, CLayout::rows));
    }
    expectPictures(got, decoded, "MicroPython");
    return std::nullopt;
}

// rustc: the module's decoder walks the pictures; no warning for what the program leaves unused.
std::optional<std::string> rust(const Decoded& decoded) {
    if (auto tool = missing({"rustc"})) return tool;
    // The decoder returns the rest of the slice after each picture, and the loop feeds it back in.
    // The last assertion then fails if any byte is left. With warnings denied, a module that gives
    // one does not compile.
    decoded.folder.write("main.rs", named("#![deny(warnings)]\n#[path = \"" + decoded.file +
                                              "\"]\nmod pic;\nuse std::io::Write;\n"
                                              "fn main() {\n"
                                              "    let mut data: &[u8] = &pic::PIC_RLE;\n"
                                              "    let mut buffer = [0u8; 768];\n"
                                              "    let mut out = std::io::stdout();\n"
                                              "    for _ in 0.." +
                                              std::to_string(decoded.frames) +
                                              " {\n"
                                              "        data = pic::nubrix_rle_expand(data, &mut buffer);\n"
                                              "        out.write_all(&buffer).unwrap();\n    }\n"
                                              "    assert!(data.is_empty());\n}\n",
                                          decoded));
    runIn(decoded.folder, {"rustc", "--edition", "2021", "-O", "-o", "program", "main.rs"});
    expectPictures(runIn(decoded.folder, {"./program"}).output, decoded, "rustc");
    return std::nullopt;
}

// ca65: the decoder called from a C program of cc65's, run in sim65.
std::optional<std::string> ca65InSim65(const Decoded& decoded) {
    if (auto tool = missing({"cl65", "sim65"})) return tool;
    // cc65 puts an underscore before C names and passes a fastcall pointer in A and X, the low
    // byte in A. PIC_IN is set once, by the first routine, so the decoder must leave it at the
    // next picture. The jmp lets the decoder's own rts return to the C program.
    decoded.folder.write("glue.s", named(".export _expand_first, _expand_next\n.include \"" + decoded.file +
                                             "\"\n"
                                             "_expand_first:\n        lda #<pic_rle\n        sta PIC_IN\n"
                                             "        lda #>pic_rle\n        sta PIC_IN+1\n        rts\n"
                                             "_expand_next:\n        sta PIC_OUT\n        stx PIC_OUT+1\n"
                                             "        jmp pic_expand\n",
                                         decoded));
    // expand_first must come before the loop, as it alone sets where the decoder reads from.
    decoded.folder.write("main.c", named("#include <stdio.h>\nvoid expand_first(void);\n"
                                         "void __fastcall__ expand_next(unsigned char *out);\n"
                                         "static unsigned char buffer[768];\n"
                                         "int main(void) {\n    unsigned k;\n    expand_first();\n"
                                         "    for (k = 0; k < " +
                                             std::to_string(decoded.frames) +
                                             "; ++k) {\n"
                                             "        expand_next(buffer);\n"
                                             "        fwrite(buffer, 1, sizeof buffer, stdout);\n    }\n"
                                             "    return 0;\n}\n",
                                         decoded));
    // Builds for the simulated 6502 rather than a real machine, so that sim65 can run the program
    // and pass its standard output on.
    runIn(decoded.folder, {"cl65", "-t", "sim6502", "-o", "program", "main.c", "glue.s"});
    expectPictures(runIn(decoded.folder, {"sim65", "program"}).output, decoded, "sim65");
    return std::nullopt;
}

// The other 6502 assemblers: the same include assembles to the very bytes ca65 makes of it, the
// decoder that sim65 ran among them.
struct SixFiveOhTwo {
    // How one assembler is called: the tool looked for, the name and text of the main file, and
    // the command, which must leave plain bytes in out.bin.
    std::string tool;
    std::string mainFile;
    std::string main;  // with {file}
    std::vector<std::string> command;
};

// The assembler is a template parameter so that each instance is a plain function, as the table of
// consumers needs. Nothing is run here: equal bytes are enough, since ca65's were run in sim65.
template <const SixFiveOhTwo& assembler>
std::optional<std::string> sameAsCa65(const Decoded& decoded) {
    if (auto tool = missing({assembler.tool, "ca65", "ld65"})) return tool;
    // ca65's own output of the include, at $1000.
    Decoded asCa65 = decoded;
    // The copy shares the folder and changes only the file name, so both includes lie side by
    // side.
    asCa65.file = "ca65.s";
    // Converts the same frames.h that the test wrote, under the same name and scheme, so the bytes
    // may differ only through the assembler.
    const ProgramResult written =
        runConvert({"--target", "ca65", "--compress", decoded.columns ? "rle-columns" : "rle", "--frames",
                    "--name", "pic", "--force", "-o", asCa65.file, "frames.h"},
                   decoded.folder.path);
    EXPECT_EQ(written.exitCode, 0) << written.errors;
    // The file holds the segment's bytes alone, from $1000. The other assemblers start at the same
    // address, which matters because the decoder's absolute addresses are among the bytes
    // compared.
    decoded.folder.write(
        "plain.cfg", "MEMORY { M: start = $1000, size = $F000, file = %O; }\nSEGMENTS { CODE: load = M; }\n");
    decoded.folder.write("ca65main.s", ".include \"ca65.s\"\n");
    runIn(decoded.folder, {"ca65", "-o", "ca65main.o", "ca65main.s"});
    runIn(decoded.folder, {"ld65", "-C", "plain.cfg", "-o", "ca65.bin", "ca65main.o"});
    std::string main = assembler.main;
    // The 6 is the length of {file}; each main text has to contain it.
    main.replace(main.find("{file}"), 6, decoded.file);
    decoded.folder.write(assembler.mainFile, main);
    runIn(decoded.folder, assembler.command);
    const std::string ours = decoded.folder.read("out.bin").value_or("");
    const std::string theirs = decoded.folder.read("ca65.bin").value_or("");
    // If neither output could be read, both would be empty and equal. This makes that a failure.
    EXPECT_FALSE(theirs.empty());
    EXPECT_TRUE(ours == theirs) << assembler.tool << " makes other bytes than ca65";
    return std::nullopt;
}

// --nostart leaves out the two bytes of load address that 64tass would write first and that ca65's
// output does not have.
const SixFiveOhTwo tass64{"64tass",
                          "main.asm",
                          "        * = $1000\n        .include \"{file}\"\n",
                          {"64tass", "--nostart", "-q", "-o", "out.bin", "main.asm"}};
// The plain format likewise has no load address before the code.
const SixFiveOhTwo acme{"acme",
                        "main.a",
                        "        * = $1000\n        !source \"{file}\"\n",
                        {"acme", "-f", "plain", "-o", "out.bin", "main.a"}};
// -f3 is dasm's raw format, again without an address, and dasm wants the processor named before
// any code.
const SixFiveOhTwo dasm{"dasm",
                        "main.asm",
                        "        processor 6502\n        org $1000\n        include \"{file}\"\n",
                        {"dasm", "main.asm", "-f3", "-oout.bin"}};
// The include is a preprocessor line here, so its # must stay at the start of the line.
const SixFiveOhTwo xa65{
    "xa", "main.s", "        *=$1000\n#include \"{file}\"\n", {"xa", "-o", "out.bin", "main.s"}};

// A Z80 program that expands every picture in turn, each into the place a table gives: forty of
// them side by side from $8000, the others into a scratch buffer; run in sz80 (SDCC's simulator),
// which then shows the forty. As many runs as it takes to see every picture.
struct Z80 {
    // An assembler must turn main.asm into raw bytes from address 0, without a header.
    std::string tool;
    std::vector<std::string> command;  // assembles main.asm into main.bin
};

template <const Z80& assembler>
std::optional<std::string> inSz80(const Decoded& decoded) {
    if (auto tool = missing({assembler.tool, "sz80", "objcopy"})) return tool;
    // Forty pictures take 40 * 768 = 30720 bytes, from 0x8000 to 0xF7FF. That leaves the top 2 KB
    // for the stack, which grows down from the end of memory because sp starts at 0.
    constexpr std::size_t shown = 40;
    constexpr std::size_t window = 0x8000;
    // One picture from here ends at 0x7EFF, below the window.
    constexpr std::size_t scratch = 0x7C00;
    std::string got;
    // Every run expands all the pictures, since the stream can only be walked from its start, but
    // keeps forty. The 300 frames take eight runs, the last of them keeping twenty.
    for (std::size_t first = 0; first < decoded.frames; first += shown) {
        std::string places;
        for (std::size_t k = 0; k < decoded.frames; ++k) {
            // In the second run, where first is 40, picture 40 goes to 0x8000, picture 41 to
            // 0x8300, and pictures 0 to 39 all go to the scratch buffer.
            const std::size_t place =
                k >= first && k < first + shown ? window + (k - first) * bitmapSize : scratch;
            places += (k % 12 == 0 ? "\n        defw " : ",") + std::to_string(place);
        }
        // iy walks the table of places and de gets the next one, while hl goes into the decoder
        // and comes back at the next picture. The decoder must therefore keep iy and move hl on.
        // The count stays in memory, so the decoder is free to use bc. dec bc sets no flags, hence
        // the test through a.
        decoded.folder.write(
            "main.asm", named("        org 0\n        ld sp,0\n        ld hl,pic_rle\n        ld iy,places\n"
                              "loop:\n        ld e,(iy+0)\n        ld d,(iy+1)\n        inc iy\n"
                              "        inc iy\n        call pic_expand\n        ld bc,(count)\n"
                              "        dec bc\n        ld (count),bc\n        ld a,b\n        or c\n"
                              "        jr nz,loop\n        halt\ncount:\n        defw " +
                                  std::to_string(decoded.frames) + "\nplaces:" + places +
                                  "\n        include \"" + decoded.file + "\"\n",
                              decoded));
        runIn(decoded.folder, assembler.command);
        // The program starts at 0, so its size is also where it ends. Past the scratch buffer's
        // start, expanding would overwrite the code or the data still to be read.
        EXPECT_LT(decoded.folder.read("main.bin").value_or("").size(), scratch)
            << "the program reaches the buffers";
        // sz80 loads Intel HEX.
        runIn(decoded.folder, {"objcopy", "-I", "binary", "-O", "ihex", "main.bin", "main.hex"});
        const std::size_t count = std::min(shown, decoded.frames - first);
        char last[16];
        // The last address to show, inclusive: for five pictures 0x8000 + 3840 - 1 = 0x8EFF.
        std::snprintf(last, sizeof last, "0x%zx", window + count * bitmapSize - 1);
        const ProgramResult run = testing::runProgram({"sz80", "main.hex"}, decoded.folder.path,
                                                      "run\ndump 0x8000 " + std::string(last) + "\nquit\n");
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        // Shows that the loop came to its halt, and did not run astray or stop for another reason.
        EXPECT_NE(run.output.find("Halted"), std::string::npos) << run.output.substr(0, 2000);
        // Lines of "0x8000  b0 b1 ... b7 text": eight bytes each.
        std::istringstream lines(run.output);
        std::string line;
        while (std::getline(lines, line)) {
            // Passes over the simulator's other lines, which are shorter or do not start with an
            // address.
            if (line.size() < 30 || line.rfind("0x", 0) != 0) continue;
            std::istringstream fields(line);
            std::string address;
            fields >> address;
            const std::size_t at = std::stoul(address, nullptr, 16);
            // An address outside the pictures asked for is some other report of the simulator.
            // Runs go up through the frames and each dump through the addresses, so got is in
            // picture order.
            if (at < window || at >= window + count * bitmapSize) continue;
            for (int i = 0; i < 8; ++i) {
                std::string hex;
                fields >> hex;
                // The text after the eight bytes is never read, so characters in it cannot be
                // taken for data.
                got += static_cast<char>(std::stoul(hex, nullptr, 16));
            }
        }
    }
    expectPictures(got, decoded, "sz80");
    return std::nullopt;
}

// Two assemblers for the same program, which checks that the include keeps to the syntax both
// accept.
const Z80 pasmo{"pasmo", {"pasmo", "main.asm", "main.bin"}};
const Z80 z80asm{"z80asm", {"z80asm", "-o", "main.bin", "main.asm"}};

// NASM: the decoder in 64 bits, called from a C program on this machine.
std::optional<std::string> nasm64(const Decoded& decoded) {
    if (auto tool = missing({"nasm", "gcc"})) return tool;
    // The first two arguments of a C call arrive in rdi and rsi, which here are the output and the
    // input, where the decoder wants them. It leaves rsi after the picture, and that goes back in
    // rax. The last section tells the linker that no executable stack is needed.
    decoded.folder.write("glue.asm",
                         named("        bits 64\n        default rel\n        section .text\n"
                               "        global expand, pic_rle\n        %include \"" +
                                   decoded.file +
                                   "\"\n"
                                   "expand:\n        call pic_expand\n        mov rax, rsi\n        ret\n"
                                   "        section .note.GNU-stack noalloc noexec nowrite progbits\n",
                               decoded));
    // Each call returns where the next picture starts, so the program keeps no positions of its
    // own.
    decoded.folder.write("main.c",
                         named("#include <stdio.h>\n"
                               "extern const unsigned char pic_rle[];\n"
                               "const unsigned char *expand(unsigned char *out, const unsigned char *in);\n"
                               "int main(void) {\n    static unsigned char buffer[768];\n"
                               "    const unsigned char *in = pic_rle;\n    unsigned k;\n"
                               "    for (k = 0; k < " +
                                   std::to_string(decoded.frames) +
                                   "; ++k) {\n"
                                   "        in = expand(buffer, in);\n"
                                   "        fwrite(buffer, 1, sizeof buffer, stdout);\n    }\n"
                                   "    return 0;\n}\n",
                               decoded));
    runIn(decoded.folder, {"nasm", "-f", "elf64", "-o", "glue.o", "glue.asm"});
    runIn(decoded.folder, {"gcc", "-o", "program", "main.c", "glue.o"});
    expectPictures(runIn(decoded.folder, {"./program"}).output, decoded, "x86-64");
    return std::nullopt;
}

// By the name of the target. The template argument of cDecoder chooses between data read from
// memory and from flash, and the assemblers after ca65 are measured against its output.
const std::map<std::string, Consumer> consumers{
    {"c", cDecoder<false>},       {"adafruit-gfx", cDecoder<true>},
    {"u8g2", cDecoder<true>},     {"ssd1306", cDecoder<false>},
    {"micropython", microPython}, {"rust", rust},
    {"ca65", ca65InSim65},        {"64tass", sameAsCa65<tass64>},
    {"acme", sameAsCa65<acme>},   {"dasm", sameAsCa65<dasm>},
    {"xa65", sameAsCa65<xa65>},   {"pasmo", inSz80<pasmo>},
    {"z80asm", inSz80<z80asm>},   {"nasm", nasm64},
};

}  // namespace

namespace {

class Decoder : public ::testing::TestWithParam<Target> {};

// Each round writes the pictures as a C array, converts that for the target, reads the result back
// with --verify, and only then runs the decoder in its consumer. A fault of the data thus shows
// before one of the decoder.
TEST_P(Decoder, GivesBackEveryPictureBitForBit) {
    const Target& target = GetParam();
    const auto consumer = consumers.find(std::string(target.name));
    // A target newly marked as decoding fails here until it has an entry in the table.
    ASSERT_NE(consumer, consumers.end()) << "no consumer for the decoder of " << target.name;
    const std::vector<Bitmap> sprite = movingSprite();
    // rle-columns is for the rows layouts.
    const bool rows = target.layout == CLayout::rows || target.layout == CLayout::rowsLsb;
    for (const bool columns : {false, true})
        for (const std::vector<Bitmap>& pictures : {testPictures(), sprite}) {
            if (columns && !rows) continue;
            const std::string scheme = columns ? "rle-columns" : "rle";
            SCOPED_TRACE(scheme + ", " + std::to_string(pictures.size()) + " pictures");
            // A new folder each round, so that no program or output of the round before can stand
            // in for one that was not made.
            const TemporaryFolder folder;
            // The pictures in one array, read from a C file of all of them.
            Artwork all;
            all.frames = pictures;
            all.name = "frames";
            all.framed = true;
            // Kept for the whole round: the conversion, --verify and the comparison with ca65 all
            // read this file.
            folder.write("frames.h", writeC(all, CStyle::header, {}));
            const std::string file = "pic" + std::string(target.extension);
            const ProgramResult written =
                runConvert({"--target", std::string(target.name), "--compress", scheme, "--frames", "--name",
                            "pic", "-o", file, "frames.h"},
                           folder.path);
            ASSERT_EQ(written.exitCode, 0) << written.errors;
            // The file reads back as the pictures it holds.
            const ProgramResult verified = runConvert({"--verify", file, "frames.h"}, folder.path);
            EXPECT_EQ(verified.exitCode, 0) << verified.errors;
            // expected is still empty here and filled below, in the target's own layout, before
            // the consumer sees it.
            Decoded decoded{folder, file, {}, pictures.size(), columns};
            for (const Bitmap& picture : pictures)
                decoded.expected += bytesOf(layoutBytes(picture, target.layout));
            // A missing tool ends the whole test for this target, with the rounds still to come,
            // since they need the same tool.
            if (const std::optional<std::string> tool = consumer->second(decoded)) {
                // After make test, which installs every consumer, a missing one is a fault.
                if (std::getenv("NUBRIX_EVERY_CONSUMER") != nullptr)
                    FAIL() << "no " << *tool << ", though make test installed the consumers' packages";
                GTEST_SKIP() << "no " << *tool;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, Decoder, ::testing::ValuesIn([] {
                             // Only targets with a decoder take part, so a new target needs no
                             // change here.
                             std::vector<Target> decoding;
                             for (const Target& target : targets)
                                 if (target.decodes) decoding.push_back(target);
                             return decoding;
                         }()),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             // Names of tests may hold only letters, digits and underscores:
                             // adafruit-gfx becomes adafruit_gfx.
                             std::string name;
                             for (const char c : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// A target without a decoder is told so rather than given bytes that nothing expands.
// Bytes that hold no whole pictures are an error, never pictures of what is there.
TEST(Rle, ExpandingNamesWhatIsWrong) {
    // 0xFF 0x00 stands for 128 zeros, so six of them fill a picture exactly and 0x80 ends it. In
    // the third case a second picture then begins with a run that lacks its byte. In the fifth,
    // 0x81 adds two bytes to a full picture. In the last, 0x05 promises six bytes and two follow.
    const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases{
        {{}, "the compressed bytes hold no picture"},
        {{0xFF, 0x00}, "the compressed bytes end inside picture 1"},
        {{0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x80, 0x81},
         "the compressed bytes end inside picture 2"},
        {{0xFF, 0x00, 0x80}, "picture 1 holds 128 bytes, not 768"},
        {{0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x81, 0x00},
         "picture 1 runs past 768 bytes"},
        {{0x05, 0x01, 0x02}, "the compressed bytes end inside picture 1"},
    };
    for (const auto& [bytes, message] : cases) {
        // A name of its own for the bytes, because before C++20 a lambda cannot capture a
        // structured binding.
        const std::vector<std::uint8_t>& stream = bytes;
        EXPECT_EQ(testing::errorOf([&] { rleExpand(stream, false); }), message);
    }
    // A compressed header cut short says so when it is read.
    const TemporaryFolder folder;
    folder.write("a.BIN", bytesOf(randomPicture(54)));
    ASSERT_EQ(runConvert({"--target", "c", "--compress", "rle", "-o", "a.h", "a.BIN"}, folder.path).exitCode,
              0);
    std::string header = folder.read("a.h").value_or("");
    // The last 0x80 in the text is the end code. Random data may hold the same value earlier, so
    // the search runs from the back.
    const std::size_t last = header.rfind("0x80,");
    ASSERT_NE(last, std::string::npos);
    // Takes out the five characters of the value and its comma, which leaves a valid C array whose
    // picture never ends.
    folder.write("cut.h", header.erase(last, 5));
    const ProgramResult run = runConvert({"--to", "png", "cut.h"}, folder.path);
    EXPECT_EQ(run.exitCode, 1);
    // The message must name the file and a line, but which line is left open.
    EXPECT_EQ(run.errors.rfind("nubrix-convert: cut.h: line ", 0), 0U) << run.errors;
    EXPECT_NE(run.errors.find(": the compressed bytes end inside picture 1\n"), std::string::npos)
        << run.errors;
}

TEST(Compress, ATargetWithoutADecoderRefusesIt) {
    // And rle-columns a layout of pages.
    {
        // A folder of its own, so that the two refusals do not share files.
        const TemporaryFolder folder;
        folder.write("a.BIN", bytesOf(randomPicture(53)));
        const ProgramResult run =
            runConvert({"--target", "ssd1306", "--compress", "rle-columns", "a.BIN"}, folder.path);
        // ssd1306 has a decoder for rle, so it is the scheme that is refused here and not the
        // target.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.errors,
                  "nubrix-convert: --compress rle-columns is for the rows layouts (rows, rows-lsb); for "
                  "pages, rle (see nubrix-convert --help)\n");
    }
    const TemporaryFolder folder;
    folder.write("a.BIN", bytesOf(randomPicture(52)));
    const ProgramResult run = runConvert({"--target", "avra", "--compress", "rle", "a.BIN"}, folder.path);
    EXPECT_EQ(run.exitCode, 2);
    // Only the start is compared; the rest of the message may change with the list of targets.
    EXPECT_EQ(run.errors.rfind("nubrix-convert: --compress has no decoder for --target avra;", 0), 0U)
        << run.errors;
    // The refusal comes before any output is made, so no file is left behind.
    EXPECT_FALSE(folder.exists("a.asm"));
}

}  // namespace
}  // namespace nubrix::convert
