// nubrix-convert as a script runs it: file names, exit codes, messages, and what it leaves behind.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include "images/layouts.h"
#include "images/letter_case.h"
#include "support/png_samples.h"
#include "support/programs.h"
#include "support/converter_helpers.h"
#include "support/temporary_folder.h"
#include "targets/formats.h"

namespace nubrix::convert {
namespace {

using testing::bytesOf;
using testing::randomPicture;
using testing::runConvert;

// Lists what is below a folder, subfolders included, with paths relative to it. The order of a
// directory iterator is unspecified, hence the sort, which goes by bytes: a leading space comes
// first and capitals come before small letters. Expected lists have to be written in that order.
std::vector<std::string> entries(const TemporaryFolder& folder, const std::string& sub = "") {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path / sub))
        names.push_back(std::filesystem::relative(entry.path(), folder.path / sub).string());
    std::sort(names.begin(), names.end());
    return names;
}

// The name --to takes, for the formats it writes.
std::string_view writable(const FormatInfo& format) { return format.write != nullptr ? format.name : ""; }

// Every format's extensions, as the error of an unknown one lists them.
std::string inputExtensions() {
    std::vector<std::string> extensions;
    for (const FormatInfo& format : formats) {
        // Unused places in a format's list of extensions are empty and must not show up as names
        // in the message.
        for (const std::string_view extension : format.extensions)
            if (!extension.empty()) extensions.push_back(upperCase(extension));
    }
    // The views point into `extensions`, which outlives the call. The function takes each string
    // by reference, since a view of a by-value copy would dangle.
    return testing::namesOf(
        extensions, [](const std::string& e) { return std::string_view(e); }, ", ", " or ");
}

std::string whitePng(int width, int height) {
    // One 8-bit grey sample a pixel, all at 255. At the default threshold every pixel comes out
    // lit, so the expected bytes are all 0xFF when the size is 96 x 64.
    return testing::encodePng({width,
                               height,
                               PNG_COLOR_TYPE_GRAY,
                               8,
                               std::vector<std::uint16_t>(static_cast<std::size_t>(width * height), 255),
                               {},
                               {},
                               false});
}

TEST(ConvertProgram, ThePairIsWhatTheEditorWrites) {
    const TemporaryFolder folder;
    const Bitmap picture = randomPicture(41);
    folder.write("R.BIN", bytesOf(picture));
    // Leaves R.png, the input of all the cases below. Going through a PNG makes the test cover the
    // way back to the bitmap as well.
    ASSERT_EQ(runConvert({"--to", "png", "R.BIN"}, folder.path).exitCode, 0);
    std::filesystem::create_directory(folder / "GFX");
    // -o NAME, NAME.BIN, name.bin and NAME.INC all name the pair.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"GFX/HERO", {"GFX/HERO.BIN", "GFX/HERO.INC"}},
        {"GFX/ONE.BIN", {"GFX/ONE.BIN", "GFX/ONE.INC"}},
        {"GFX/two.bin", {"GFX/two.bin", "GFX/two.inc"}},
        {"GFX/THREE.INC", {"GFX/THREE.BIN", "GFX/THREE.INC"}},
    };
    for (const auto& [output, files] : cases) {
        // A name without a dot has no extension to tell the format, so --to bin has to say it. For
        // the other cases the extension must be enough, and the option is left out on purpose.
        const std::vector<std::string> arguments =
            output.find('.') == std::string::npos
                ? std::vector<std::string>{"--to", "bin", "-o", output, "R.png"}
                : std::vector<std::string>{"-o", output, "R.png"};
        const auto run = runConvert(arguments, folder.path);
        ASSERT_EQ(run.exitCode, 0) << output << ": " << run.errors;
        EXPECT_EQ(run.errors, "");
        // files[0] is the bitmap and files[1] its listing. The half that was not named follows the
        // letters of the other: two.bin brings two.inc, ONE.BIN brings ONE.INC.
        EXPECT_EQ(folder.read(files[0]), bytesOf(picture)) << output;
        EXPECT_EQ(folder.read(files[1]), listingText(picture)) << output;
    }
    // The complete list also shows that nothing else, such as a temporary file, stays in the
    // folder.
    EXPECT_EQ(entries(folder, "GFX"),
              (std::vector<std::string>{"HERO.BIN", "HERO.INC", "ONE.BIN", "ONE.INC", "THREE.BIN",
                                        "THREE.INC", "two.bin", "two.inc"}));
}

// A list of inputs from a file or standard input, one a line or (-0) each ended by NUL: names
// with spaces, and with line ends where NUL ends them, after those of the command line.
TEST(ConvertProgram, TheFilesFromAListAreConvertedAfterThoseOfTheCommandLine) {
    using namespace std::string_literals;
    const TemporaryFolder folder;
    // Each name would break under one kind of careless splitting: at spaces, at line ends, or with
    // leading blanks trimmed.
    for (const char* name : {"first.png", "two words.png", "a\nline end.png", " lead.png"})
        folder.write(name, whitePng(96, 64));
    // The blank line in the middle has to be passed over, and the space before lead.png belongs to
    // the name.
    folder.write("lines", "two words.png\n\n lead.png\n");
    // The s suffix keeps the text whole; as a plain C string it would end at the first NUL. The
    // last name has no NUL after it and still counts, while the list for standard input below ends
    // with one.
    folder.write("nuls", "two words.png\0a\nline end.png\0 lead.png"s);
    using testing::runProgram;
    // Calls runProgram directly, because one case has to feed its list to standard input.
    const std::string convert = NUBRIX_CONVERT_BINARY;
    // `written` is compared with the sorted listing of entries(), so its order is that of the sort
    // and not the order of conversion.
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::string input;
        std::vector<std::string> written;
    } cases[] = {
        {"lines", {"--files-from", "lines", "first.png"}, "", {" lead.xbm", "first.xbm", "two words.xbm"}},
        {"NUL-ended", {"-0", "--files-from", "nuls"}, "", {" lead.xbm", "a\nline end.xbm", "two words.xbm"}},
        {"standard input",
         {"--null", "--files-from", "-"},
         "first.png\0 lead.png\0"s,
         {" lead.xbm", "first.xbm"}},
    };
    for (const auto& c : cases) {
        // The folder is made anew for each case: an output of the case before would otherwise be
        // refused as already there and would also show up in the listing.
        std::filesystem::remove_all(folder / "out");
        std::filesystem::create_directory(folder / "out");
        std::vector<std::string> command{convert, "--to", "xbm", "--output-dir", "out"};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        const auto run = runProgram(command, folder.path, c.input);
        EXPECT_EQ(run.exitCode, 0) << c.what << ": " << run.errors;
        EXPECT_EQ(entries(folder, "out"), c.written) << c.what;
    }
    // A missing file named in the list fails as on the command line; the others are converted.
    folder.write("missing", "first.png\nnone.png\n");
    std::filesystem::remove_all(folder / "out");
    std::filesystem::create_directory(folder / "out");
    const auto missing =
        runConvert({"--to", "xbm", "--output-dir", "out", "--files-from", "missing"}, folder.path);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.errors.find("none.png"), std::string::npos) << missing.errors;
    EXPECT_EQ(entries(folder, "out"), std::vector<std::string>{"first.xbm"});

    // Combinations that make no sense are usage errors with exit 2. In the third case standard
    // input would have to be the list and the picture at once.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } refused[] = {
        {{"-0", "first.png"}, "-0 is for the list of --files-from"},
        {{"--files-from", "nothing here"}, "--files-from nothing here: No such file or directory"},
        {{"--files-from", "-", "-o", "x.xbm", "-"}, "standard input (-) cannot be both"},
        {{"--files-from", "lines", "--files-from", "nuls"}, "--files-from can be given once only"},
    };
    for (const auto& r : refused) {
        std::vector<std::string> arguments{"--to", "xbm", "--output-dir", "out"};
        arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
        const auto run = runConvert(arguments, folder.path);
        EXPECT_EQ(run.exitCode, 2) << r.message;
        // Only a part of the message is searched for here, unlike the tests that compare the whole
        // line.
        EXPECT_NE(run.errors.find(r.message), std::string::npos) << run.errors;
    }
}

TEST(ConvertProgram, ManyInputsIntoAFolderOneFailing) {
    const TemporaryFolder folder;
    folder.write("a.png", whitePng(96, 64));
    // Smaller than the canvas: such a picture is converted without --crop or --fit, while a larger
    // one needs either.
    folder.write("b.png", whitePng(10, 10));
    folder.write("bad.png", "not a picture\n");
    std::filesystem::create_directory(folder / "out");
    const auto run =
        runConvert({"--to", "xbm", "--output-dir", "out", "a.png", "bad.png", "b.png"}, folder.path);
    EXPECT_EQ(run.exitCode, 1);
    // The exact text also shows that the other two inputs bring no message, though a.png, wholly
    // white, comes out with every pixel lit.
    EXPECT_EQ(run.errors,
              "nubrix-convert: bad.png: not a PNG file: it does not begin with the PNG signature\n");
    // b.png stands after the bad input on the command line, so a failure does not end the run.
    EXPECT_EQ(entries(folder, "out"), (std::vector<std::string>{"a.xbm", "b.xbm"}));
    EXPECT_NE(folder.read("out/a.xbm")->find("static unsigned char a_bits[]"), std::string::npos);
}

TEST(ConvertProgram, AnExistingOutputNeedsForce) {
    const TemporaryFolder folder;
    folder.write("a.png", whitePng(96, 64));
    folder.write("a.pbm", "old");
    auto run = runConvert({"--to", "pbm", "a.png"}, folder.path);
    // An output in the way is a failure of that input, exit 1, and not a usage error.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, "nubrix-convert: a.pbm: already exists; --force replaces it\n");
    EXPECT_EQ(folder.read("a.pbm"), "old");
    // One half of the pair there already: neither half is written.
    folder.write("a.INC", "old");
    run = runConvert({"--to", "bin", "a.png"}, folder.path);
    EXPECT_EQ(run.errors, "nubrix-convert: a.INC: already exists; --force replaces it\n");
    EXPECT_FALSE(folder.exists("a.BIN"));
    run = runConvert({"--to", "pbm", "--force", "a.png"}, folder.path);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // The raw form of PBM: a short header, then 96 x 64 / 8 = 768 bytes. A lit pixel is a 1 bit,
    // so the white picture gives nothing but 0xFF.
    EXPECT_EQ(folder.read("a.pbm"), "P4\n96 64\n" + std::string(768, '\xFF'));
    // Replaced or new, an output gets the permissions of any new file: 0666 less the umask.
    const auto permissions = [&](const std::string& name) {
        return std::filesystem::status(folder / name).permissions();
    };
    EXPECT_EQ(permissions("a.pbm"), permissions("a.png"));
    ASSERT_EQ(runConvert({"--to", "xbm", "a.png"}, folder.path).exitCode, 0);
    EXPECT_EQ(permissions("a.xbm"), permissions("a.png"));
    // Removed so that the listing at the end holds just the files that the remaining steps
    // concern.
    std::filesystem::remove(folder / "a.xbm");
    // Not even --force writes over the input itself.
    run = runConvert({"--force", "-o", "a.pbm", "a.pbm"}, folder.path);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, "nubrix-convert: a.pbm: is the input itself, which is not replaced\n");
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"a.INC", "a.pbm", "a.png"}));
}

TEST(ConvertProgram, BadInputGivesOneLineAndNoOutput) {
    const TemporaryFolder folder;
    const std::string png = whitePng(96, 64);
    const std::string listing = listingText(randomPicture(42));
    std::string shortLine = listing;
    shortLine.erase(shortLine.find("\r\n", 100) - 4, 4);  // the last item of line 2
    std::string bigValue = listing;
    bigValue.replace(bigValue.find('$', 60), 3, "$1FF");  // the second item of line 2
    // File name, contents and reason. The name matters as much as the contents, because its
    // extension decides which reader gets the file and so which reason is given.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"EMPTY.BIN", "", "the file is empty"},
        {"SHORT.BIN", std::string(700, 'x'), "a bitmap file holds exactly 768 bytes, this one 700"},
        {"empty.png", "", "the file is empty"},
        {"truncated.png", png.substr(0, png.size() / 2), "a damaged PNG file: the file ends early"},
        {"text.png", "hello\n", "not a PNG file: it does not begin with the PNG signature"},
        {"short.inc", shortLine, "line 2, column 48: the row ends after 11 of its 12 values"},
        {"big.inc", bigValue, "line 2, column 9: the value $1FF is above 255"},
        {"header.pbm", "P5\n96 64\n", "not a PBM file: it must begin with P1 (plain) or P4 (raw)"},
        {"cut.pbm", "P4\n96 64\n" + std::string(100, '\0'), "the PBM raster ends after 100 of its 768 bytes"},
        {"cut.xbm", "#define a_width 96\n",
         "line 2, column 1: the XBM file lacks its _width or _height define"},
        {"picture.gif", "GIF89a", "not a GIF that can be read: No screen descriptor detected"},
        {"picture.tga", "TRUEVISION",
         "cannot tell the format from the name; inputs end in " + inputExtensions()},
    };
    std::filesystem::create_directory(folder / "out");
    for (const auto& [name, contents, reason] : cases) {
        folder.write(name, contents);
        // Each run has a single input and writes to the shared folder `out`, which is checked
        // once, after all of them, to be empty.
        const auto run = runConvert({"--to", "bin", "--output-dir", "out", name}, folder.path);
        EXPECT_EQ(run.exitCode, 1) << name;
        EXPECT_EQ(run.errors, "nubrix-convert: " + name + ": " + reason + "\n");
    }
    auto run = runConvert({"--to", "png", "missing.BIN"}, folder.path);
    EXPECT_EQ(run.errors, "nubrix-convert: missing.BIN: cannot read: No such file or directory\n");
    EXPECT_TRUE(std::filesystem::is_empty(folder / "out"));
}

TEST(ConvertProgram, AHugeSizeInAValidHeaderIsRefusedBeforeReading) {
    const TemporaryFolder folder;
    // The IHDR of a 65536 x 65536 grey picture with its right CRC, then a scrap of data.
    std::string file(
        "\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR\x00\x01\x00\x00\x00\x01\x00\x00\x08\x00\x00\x00\x00", 29);
    // The CRC of a PNG chunk covers its type and data but not its length. After 8 bytes of
    // signature and 4 of length come 4 of type and 13 of data: 17 bytes from offset 12.
    const std::string chunk = file.substr(12, 17);
    // The usual CRC-32 of PNG, bit by bit: it starts with all bits set, shifts to the right and is
    // inverted at the end.
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : chunk) {
        // The cast stops a negative char from being sign-extended, which would disturb the upper
        // bits of the CRC.
        crc ^= static_cast<std::uint8_t>(c);
        // 0 - (crc & 1) is a mask of all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied only for a 1 bit.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    crc ^= 0xFFFFFFFF;
    // PNG stores its numbers with the highest byte first.
    for (int shift = 24; shift >= 0; shift -= 8) file += static_cast<char>((crc >> shift) & 0xFF);
    // An IDAT chunk with one byte of data and zeros where its CRC belongs: 4 + 4 + 1 + 4 = 13
    // bytes. The length is given because the text contains NULs. The refusal must come from the
    // header, before this chunk counts.
    file += std::string("\x00\x00\x00\x01IDATx\x00\x00\x00\x00", 13);
    folder.write("huge.png", file);
    const auto run = runConvert({"--to", "bin", "--fit", "huge.png"}, folder.path);
    EXPECT_EQ(run.exitCode, 1);
    // 65536 is still allowed as a side, so the number of pixels alone has to refuse the picture:
    // 2^32 against a limit of 2^24. In 32 bits the product would wrap to 0 and pass.
    EXPECT_EQ(run.errors,
              "nubrix-convert: huge.png: the picture is 65536 x 65536 pixels, more than can be read "
              "(16777216 pixels, 65536 a side)\n");
    EXPECT_EQ(entries(folder), std::vector<std::string>{"huge.png"});
}

TEST(ConvertProgram, AnOutputFolderThatCannotBeWritten) {
    const TemporaryFolder folder;
    folder.write("a.png", whitePng(96, 64));
    folder.write("file", "");
    folder.write("b.png", whitePng(96, 64));
    // A missing folder, told once for all the inputs; a plain file where a folder should be; and,
    // for a user other than root, a read-only folder, where each output fails on its own.
    std::vector<std::pair<std::string, std::string>> cases{
        {"none", "nubrix-convert: none: no such folder\n"},
        {"file", "nubrix-convert: file: no such folder\n"},
        {"file/sub", "nubrix-convert: file/sub: no such folder\n"}};
    std::filesystem::create_directory(folder / "locked");
    // Read and search but no write: the folder is found, and only making a file in it fails.
    std::filesystem::permissions(folder / "locked",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Root is not held back by the permission bits, so the outputs would be written and the
    // expected messages would not come.
    if (geteuid() != 0)
        cases.emplace_back("locked",
                           "nubrix-convert: locked/a.BIN: cannot write: Permission denied\n"
                           "nubrix-convert: locked/b.BIN: cannot write: Permission denied\n");
    for (const auto& [dir, errors] : cases) {
        const auto run = runConvert({"--to", "bin", "--output-dir", dir, "a.png", "b.png"}, folder.path);
        EXPECT_EQ(run.exitCode, 1);
        // One line for two inputs when the folder is missing, but a line for each when the folder
        // exists and every file in it fails.
        EXPECT_EQ(run.errors, errors);
    }
    std::filesystem::permissions(folder / "locked", std::filesystem::perms::owner_all);
    // `locked` appears with nothing below it, so the failed writes left no part of a file there.
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"a.png", "b.png", "file", "locked"}));
}

TEST(ConvertProgram, AWriteThatFailsLeavesNothingBehind) {
    const TemporaryFolder folder;
    folder.write("a.png", whitePng(96, 64));
    folder.write("a.pbm", "old");
    // Files of at most 1,000 bytes: the bitmap (768) can be written, its listing (3,392) cannot.
    for (const bool force : {false, true}) {
        std::vector<std::string> arguments{"--to", "bin", "a.png"};
        if (force) arguments.push_back("--force");
        // The third argument is the largest size in bytes that the program may give a file.
        const auto run = runConvert(arguments, folder.path, 1000);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.errors, "nubrix-convert: a.INC: cannot write: File too large\n");
    }
    // A file replaced with --force: the old one stays as it was.
    const auto run = runConvert({"--to", "pbm", "--force", "a.png"}, folder.path, 100);
    EXPECT_EQ(run.errors, "nubrix-convert: a.pbm: cannot write: File too large\n");
    EXPECT_EQ(folder.read("a.pbm"), "old");
    // An array of 300 frames (1.5 MB), written as it is made, fails once 200,000 bytes of it are
    // in its file: the old header stays, and nothing of the new one.
    folder.write("a.h", "old");
    std::vector<std::string> frames{"--frames", "--target", "c", "--force"};
    // The same picture 300 times is enough, as an array does not ask for different frames. The
    // output is named after the first input, a.h.
    frames.insert(frames.end(), 300, "a.png");
    const auto array = runConvert(frames, folder.path, 200000);
    EXPECT_EQ(array.exitCode, 1);
    EXPECT_EQ(array.errors, "nubrix-convert: a.h: cannot write: File too large\n");
    EXPECT_EQ(folder.read("a.h"), "old");
    // No temporary file is left behind either.
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"a.h", "a.pbm", "a.png"}));
}

TEST(ConvertProgram, UsageErrorsExitWithTwo) {
    const TemporaryFolder folder;
    folder.write("a.png", whitePng(96, 64));
    // Arguments and the part of the message between the program's name and the pointer to --help.
    // Where names of formats or layouts are listed, the text is built from the tables, with
    // `writable` giving an empty name for a format that is only read.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{}, "no input file"},
        // The editor's own file alone: its pair is what it is already.
        {{"a.BIN"},
         "no output format; give --to " + testing::namesOf(formats, writable, "|", "|") +
             " or --target NAME (see --list-targets)"},
        {{"-o", "out", "a.png"}, "cannot tell the output format from 'out'; give --to"},
        {{"-o", "x.png", "a.png", "a.png"}, "-o names one output, but there are 2 inputs; use --output-dir"},
        {{"-o", "x.png", "--output-dir", "d", "a.png"}, "-o and --output-dir cannot be used together"},
        {{"--to", "tga", "a.png"},
         "--to takes one of " + testing::namesOf(formats, writable) + ", not 'tga'"},
        {{"--to", "c", "--layout", "columns", "a.png"},
         "--layout takes one of " + testing::namesOf(layouts, [](const LayoutInfo& l) { return l.name; }) +
             ", not 'columns'"},
        {{"--to", "png", "--layout", "pages", "a.png"},
         "--layout is for arrays: those --to c and --target write, and those read"},
        {{"--to", "bin", "--scale", "2", "a.png"}, "--scale is for PNG and GIF output (--to png, --to gif)"},
        {{"--to", "png", "--scale", "0", "a.png"}, "--scale takes a whole number from 1 to 32, not '0'"},
        {{"--to", "bin", "--threshold", "0", "a.png"},
         "--threshold takes a whole number from 1 to 255, not '0'"},
        {{"--to", "bin", "--threshold", "12x", "a.png"},
         "--threshold takes a whole number from 1 to 255, not '12x'"},
        {{"--to", "bin", "--crop", "3", "a.png"}, "--crop takes X,Y, not '3'"},
        {{"--to", "bin", "--crop", "3,-1", "a.png"}, "--crop takes a whole number from 0 to 65535, not '-1'"},
        {{"--to", "bin", "--crop", "1,1", "--fit", "a.png"}, "--crop and --fit cannot be used together"},
        {{"--to", "bin", "--dither", "ordered", "a.png"},
         "--dither takes one of none, floyd-steinberg, atkinson, not 'ordered'"},
        {{"--to", "bin", "--frobnicate", "a.png"}, "unknown option '--frobnicate'"},
        {{"--to", "bin", "a.png", "--to"}, "option '--to' needs a value"},
    };
    // The input exists and is valid in all these runs, and still nothing may be written: the
    // command line is judged as a whole before any conversion. The listing after the loop checks
    // that.
    for (const auto& [arguments, message] : cases) {
        const auto run = runConvert(arguments, folder.path);
        EXPECT_EQ(run.exitCode, 2) << message;
        EXPECT_EQ(run.errors, "nubrix-convert: " + message + " (see nubrix-convert --help)\n");
    }
    EXPECT_EQ(entries(folder), std::vector<std::string>{"a.png"});
}

TEST(ConvertProgram, HelpAndVersion) {
    const TemporaryFolder folder;
    auto run = runConvert({"--help"}, folder.path);
    EXPECT_EQ(run.exitCode, 0);
    // rfind with position 0 can match only at the very start, so this tests how the help begins
    // without a search through the rest.
    EXPECT_EQ(run.output.rfind("Usage: nubrix-convert [options] INPUT...\n", 0), 0U);
    for (const std::string option : {"--to", "-o", "--output-dir", "--layout", "--threshold", "--invert",
                                     "--crop", "--fit", "--dither", "--scale", "--force", "--version"})
        EXPECT_NE(run.output.find("  " + option + " "), std::string::npos) << option;
    run = runConvert({"--version"}, folder.path);
    EXPECT_EQ(run.exitCode, 0);
    // NUBRIX_VERSION is a string literal from the build and is joined to its neighbours when
    // compiled, so the program and this test must be built with the same value.
    EXPECT_EQ(run.output, "nubrix-convert " NUBRIX_VERSION "\n");
}

TEST(ConvertProgram, OptionsReachTheConversion) {
    const TemporaryFolder folder;
    // 200 x 100: a white left half; a grey ramp across for the threshold.
    std::vector<std::uint16_t> samples;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) samples.push_back(x < 100 ? 255 : 0);
    // The picture is larger than the canvas both ways, so it needs --crop or --fit, and its one
    // edge at column 100 shows where either of them put it.
    folder.write("half.png", testing::encodePng({200, 100, PNG_COLOR_TYPE_GRAY, 8, samples, {}, {}, false}));
    auto run = runConvert({"--to", "bin", "--crop", "60,10", "-o", "crop", "half.png"}, folder.path);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // Columns 60 to 99 of the picture are white: canvas columns 0 to 39.
    Bitmap expected{};
    // The window starts at row 10 and needs 64 of the 100 rows, so all rows of the canvas are
    // filled and the edge runs from top to bottom at 100 - 60 = 40.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 40; ++x) setBitmapPixel(expected, x, y, true);
    EXPECT_EQ(folder.read("crop.BIN"), bytesOf(expected));
    // The smaller of 96 / 200 = 0.48 and 64 / 100 = 0.64 is taken, which gives 96 x 48 with (64 -
    // 48) / 2 = 8 rows above and below. The edge moves to 100 * 0.48 = 48.
    run = runConvert({"--to", "bin", "--fit", "--invert", "-o", "fit", "half.png"}, folder.path);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // Scaled to 96 x 48 at rows 8 to 55; inverted, its right half is lit.
    expected = {};
    for (int y = 8; y < 56; ++y)
        for (int x = 48; x < 96; ++x) setBitmapPixel(expected, x, y, true);
    EXPECT_EQ(folder.read("fit.BIN"), bytesOf(expected));
    // With neither option the program does not choose for the user: it refuses the picture and
    // names both ways out.
    run = runConvert({"--to", "bin", "half.png"}, folder.path);
    EXPECT_EQ(run.errors,
              "nubrix-convert: half.png: the picture is 200 x 100 pixels, larger than 96 x 64; choose a "
              "window with --crop X,Y or scale it with --fit\n");
}

// Many inputs over several threads: the messages (errors and warnings) come in the order of the
// inputs, the exit status and the files are those of one thread.
TEST(ConvertProgram, ThreadsGiveWhatOneThreadGives) {
    const TemporaryFolder folder;
    std::vector<std::string> inputs;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "p" + std::to_string(i);
        // Four kinds of input in turn, 15 of each: a bitmap, a broken file, a picture that brings
        // a warning, and a listing. Errors, warnings and silent successes thus alternate, and a
        // message out of order shows.
        switch (i % 4) {
        case 0:
            folder.write(name + ".BIN", bytesOf(randomPicture(static_cast<unsigned>(i))));
            inputs.push_back(name + ".BIN");
            break;
        case 1:
            folder.write(name + ".png", "not a picture");
            inputs.push_back(name + ".png");
            break;
        case 2:  // two grey levels, both below the threshold: a warning
            // Levels 10 and 90 both lie below 128, so all pixels come out unlit. Two levels are
            // used because a picture of a single one, like the white pictures of other tests,
            // brings no warning.
            folder.write(name + ".png",
                         testing::encodePng({2, 1, PNG_COLOR_TYPE_GRAY, 8, {10, 90}, {}, {}, false}));
            inputs.push_back(name + ".png");
            break;
        default:
            folder.write(name + ".INC", listingText(randomPicture(static_cast<unsigned>(i))));
            inputs.push_back(name + ".INC");
            break;
        }
    }
    std::vector<testing::ProgramResult> runs;
    // One run with one job gives the reference, and the second run with eight jobs is held against
    // it.
    for (const std::string jobs : {"1", "8"}) {
        std::filesystem::create_directory(folder / "out");
        // Every fifth output is there already.
        for (int i = 0; i < 60; i += 5) folder.write("out/p" + std::to_string(i) + ".pbm", "old");
        // The folder is called `out` in both runs, since its name appears in the messages and
        // these are compared as they are.
        std::vector<std::string> arguments{"-j", jobs, "--to", "pbm", "--output-dir", "out"};
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        runs.push_back(runConvert(arguments, folder.path));
        // Moves the result aside, so that the next run starts with a new `out` and both results
        // can be compared at the end.
        std::filesystem::rename(folder / "out", folder / ("out" + jobs));
    }
    EXPECT_EQ(runs[0].exitCode, 1);
    EXPECT_EQ(runs[1].exitCode, runs[0].exitCode);
    EXPECT_EQ(runs[1].errors, runs[0].errors);
    // One example of each kind of message, so that two equal but empty texts could not pass: 2 % 4
    // = 2 is a warning, 5 % 4 = 1 a broken file, and 20, divisible by 4 and by 5, a good bitmap
    // whose output is in the way.
    EXPECT_NE(runs[0].errors.find("p2.png: warning"), std::string::npos);
    EXPECT_NE(runs[0].errors.find("p5.png: not a PNG file"), std::string::npos);
    EXPECT_NE(runs[0].errors.find("out/p20.pbm: already exists"), std::string::npos);
    const std::vector<std::string> one = entries(folder, "out1");
    EXPECT_EQ(entries(folder, "out8"), one);
    for (const std::string& name : one) EXPECT_EQ(folder.read("out8/" + name), folder.read("out1/" + name));
}

// An input of several pictures is one output after the other, each with the messages it brings
// (here a warning once a pair is placed): the first that cannot be written ends the input, and
// nothing after it is written, also when the outputs are written by some threads and placed by
// another.
TEST(ConvertProgram, AnInputOfSeveralPicturesEndsAtItsFirstFailedOutputOnAnyThreads) {
    const TemporaryFolder folder;
    std::vector<std::string> inputs;
    for (int i = 0; i < 24; ++i) {
        std::string values;
        // 3 * 768 values make three pictures in one array. The remainder keeps each within a byte,
        // and i shifts the values so that the inputs differ from one another.
        for (int k = 0; k < 3 * 768; ++k) values += std::to_string((k * 7 + i) % 256) + ", ";
        // Counting from 10 gives all the names two digits. The pairs add two more: pictures10.c
        // becomes pictures1001, pictures1002 and pictures1003.
        inputs.push_back("pictures" + std::to_string(10 + i) + ".c");
        folder.write(inputs.back(), "const unsigned char a[] = {" + values + "};\n");
    }
    std::vector<testing::ProgramResult> runs;
    for (const std::string jobs : {"1", "4"}) {
        std::filesystem::create_directory(folder / "out");
        // Every third input's second pair is in the way.
        for (int i = 0; i < 24; i += 3)
            folder.write("out/pictures" + std::to_string(10 + i) + "02.INC", "old");
        std::vector<std::string> arguments{"-j", jobs, "--to", "bin", "--output-dir", "out"};
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        runs.push_back(runConvert(arguments, folder.path));
        std::filesystem::rename(folder / "out", folder / ("out" + jobs));
    }
    EXPECT_EQ(runs[0].exitCode, 1);
    EXPECT_EQ(runs[1].exitCode, 1);
    EXPECT_EQ(runs[1].errors, runs[0].errors);
    // The three lines have to follow each other directly: the first pair of input 10 is placed
    // with its warning, the second is refused, and the next message already belongs to input 11.
    EXPECT_NE(
        runs[0].errors.find("nubrix-convert: out/pictures1001.BIN: warning: the editor cannot load "
                            "this name (more than eight letters); pictures would do\n"
                            "nubrix-convert: out/pictures1002.INC: already exists; --force replaces it\n"
                            "nubrix-convert: out/pictures1101.BIN: warning"),
        std::string::npos)
        << runs[0].errors;
    // The second pair was never placed, so it may not bring the warning about its name either.
    EXPECT_EQ(runs[0].errors.find("pictures1002.BIN: warning"), std::string::npos) << runs[0].errors;
    for (const std::string jobs : {"1", "4"}) {
        const std::string out = "out" + jobs + "/pictures";
        // What was placed before the failure stays. The refused pair does not leave its other
        // half, and the third pair is not tried; input 11, with nothing in its way, gets all
        // three.
        EXPECT_TRUE(folder.exists(out + "1001.BIN")) << jobs;
        EXPECT_FALSE(folder.exists(out + "1002.BIN")) << jobs;
        EXPECT_FALSE(folder.exists(out + "1003.BIN")) << jobs;
        EXPECT_TRUE(folder.exists(out + "1103.INC")) << jobs;
    }
    const std::vector<std::string> one = entries(folder, "out1");
    // Three pairs are six files an input. The 8 blocked inputs (0, 3, up to 21) have their first
    // pair and the old listing, three files instead of six: 144 - 24 = 120.
    EXPECT_EQ(one.size(), 24U * 6 - 8 * 3);  // the old file in the way stays
    EXPECT_EQ(entries(folder, "out4"), one);
    for (const std::string& name : one) EXPECT_EQ(folder.read("out4/" + name), folder.read("out1/" + name));
}

// Two inputs that would write one output are found before anything is written.
TEST(ConvertProgram, TwoInputsOnOneOutputConvertNothing) {
    const TemporaryFolder folder;
    folder.write("a.png", whitePng(96, 64));
    // A plain PBM of one pixel: width 1, height 1, value 1. It is valid, so only the clash of
    // names can stop it.
    folder.write("a.pbm", "P1 1 1 1");
    folder.write("b.png", whitePng(96, 64));
    std::filesystem::create_directory(folder / "out");
    // b.png comes first and clashes with nothing, yet it is not converted either: the names are
    // compared over all the inputs before the first one is written, and the exit code is that of a
    // usage error.
    auto run = runConvert({"--to", "bin", "b.png", "a.png", "a.pbm"}, folder.path);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.errors, "nubrix-convert: a.png and a.pbm would both write a.BIN; nothing was converted\n");
    // Two spellings of one file are two inputs with the same output. The message repeats them as
    // they were typed.
    run = runConvert({"--to", "xbm", "--output-dir", "out", "a.png", "./out/../a.png"}, folder.path);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.errors,
              "nubrix-convert: a.png and ./out/../a.png would both write out/a.xbm; nothing was converted\n");
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"a.pbm", "a.png", "b.png", "out"}));
}

// An input of several pictures writes one file each, numbered: another input's output of such a
// name is never written over it, nor it over that one, at any number of jobs and with --force.
TEST(ConvertProgram, OutputsThatMeetThroughFrameNumbersAreNotBothWritten) {
    const TemporaryFolder folder;
    std::string values;
    // 768 values of 0 and then 768 of 255: two pictures, so A.c gives A-1.png and A-2.png. The
    // first of these is also the output of A-1.pbm.
    for (int i = 0; i < 2 * 768; ++i) values += i < 768 ? "0, " : "255, ";
    folder.write("A.c", "const unsigned char a[] = {" + values + "};\n");
    folder.write("A-1.pbm", "P1\n96 64\n" + std::string(96 * 64, '1'));
    for (const char* jobs : {"1", "2"}) {
        // Clears the outputs of the round before, so that each number of jobs starts alike. remove
        // returns false for a file that is not there and does not throw.
        for (const char* name : {"A-1.png", "A-2.png"}) std::filesystem::remove(folder / name);
        const auto run = runConvert({"-j", jobs, "--force", "--to", "png", "A.c", "A-1.pbm"}, folder.path);
        EXPECT_EQ(run.exitCode, 1) << jobs;
        // Whichever comes second is refused, and says why.
        const bool pictureFileFirst = run.errors.starts_with("nubrix-convert: A.c:");
        const std::string refused = pictureFileFirst ? "A.c" : "A-1.pbm";
        const std::string other = pictureFileFirst ? "A-1.pbm" : "A.c";
        // Exit 1 and a message for the one input, while the other is written: here --force does
        // not help, because the file in the way comes from the same run.
        EXPECT_EQ(run.errors, "nubrix-convert: " + refused + ": it would write A-1.png, which " + other +
                                  " writes too; nothing of it was written\n")
            << jobs;
        // If A.c is the one refused, A-2.png must be missing too, although nobody else writes it:
        // an input is refused whole, not from the number that clashes.
        EXPECT_EQ(folder.exists("A-2.png"), !pictureFileFirst) << jobs;
        if (std::string(jobs) == "1") {
            EXPECT_EQ(refused, "A-1.pbm");  // one job: in the order given
        }
    }
}

}  // namespace
}  // namespace nubrix::convert
