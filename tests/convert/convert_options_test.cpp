// nubrix-convert's options for targets and checking, as a script runs them: --invert in every
// output, --verify, --frames, --background, --fit, --explain, --list-targets, and the warnings.
#include <gtest/gtest.h>
#include <png.h>

#include "targets/formats.h"
#include "support/png_samples.h"
#include "support/programs.h"
#include "targets/targets.h"
#include "support/converter_helpers.h"
#include "support/temporary_folder.h"

namespace nubrix::convert {
namespace {

using testing::bytesOf;
using testing::randomPicture;
using testing::runConvert;

// A grey picture with alpha: `level(x, y)` gives the grey level, or -1 for a transparent pixel.
std::string greyAlphaPng(int width, int height, const std::function<int(int, int)>& level) {
    // Two samples a pixel, grey then alpha, in row order, as an 8-bit grey-alpha PNG interleaves
    // them. The elements are 16 bits wide, but at this depth a level has to stay within 0 to 255.
    std::vector<std::uint16_t> samples;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A negative level becomes grey 0 with alpha 0. The colour hidden under a transparent
            // pixel is thus black, and a reader that dropped the alpha would take it for a dark
            // pixel.
            const int value = level(x, y);
            samples.push_back(static_cast<std::uint16_t>(value < 0 ? 0 : value));
            samples.push_back(value < 0 ? 0 : 255);
        }
    }
    return testing::encodePng({width, height, PNG_COLOR_TYPE_GRAY_ALPHA, 8, samples, {}, {}, false});
}

// Every output nubrix-convert can write, written with --invert, holds the inverse: --verify finds
// the picture in it with --invert and not without.
TEST(ConvertOptions, InvertReachesEveryOutput) {
    const TemporaryFolder folder;
    folder.write("R.BIN", bytesOf(randomPicture(91)));
    // The options and the extension of the (first) file written.
    std::vector<std::pair<std::vector<std::string>, std::string>> outputs;
    // A format whose `write` is null is only read and has no output to check. Since both loops
    // walk the program's own tables, a new format or target comes under this test with no change
    // here.
    for (const FormatInfo& format : formats) {
        if (format.write != nullptr)
            outputs.push_back({{"--to", std::string(format.name)}, std::string(format.outputExtension)});
    }
    for (const Target& target : targets)
        outputs.push_back({{"--target", std::string(target.name)}, std::string(target.extension)});
    // The pair is copied, not referenced, because the options of this run are appended to
    // `arguments`.
    for (auto [arguments, extension] : outputs) {
        // The value of --to or --target doubles as the folder's name, so that the R.h of one
        // target does not meet the R.h of another. Both options take `c`; for a folder already
        // there create_directory returns false and does not throw.
        const std::string dir = arguments[1];
        arguments.insert(arguments.end(), {"--invert", "--output-dir", dir, "R.BIN"});
        std::filesystem::create_directory(folder / dir);
        const auto run = runConvert(arguments, folder.path);
        ASSERT_EQ(run.exitCode, 0) << dir << ": " << run.errors;
        const std::string written = dir + "/R" + extension;
        EXPECT_EQ(runConvert({"--verify", written, "R.BIN", "--invert"}, folder.path).exitCode, 0) << written;
        const auto plain = runConvert({"--verify", written, "R.BIN"}, folder.path);
        // Exit 1 means that the comparison ran and found differences; 2 is for a wrong command
        // line.
        EXPECT_EQ(plain.exitCode, 1) << written;
        // An inverse differs in every pixel, 96 x 64 = 6144. A smaller count would mean that
        // --invert missed a part of the output.
        EXPECT_NE(plain.errors.find("6144 pixels differ from R.BIN"), std::string::npos) << plain.errors;
    }
}

TEST(ConvertOptions, VerifyNamesTheFirstDifference) {
    const TemporaryFolder folder;
    Bitmap picture = randomPicture(92);
    folder.write("R.BIN", bytesOf(picture));
    // R.h is written before the two flips below, so it differs from S.BIN in those two pixels
    // alone.
    ASSERT_EQ(runConvert({"--target", "u8g2", "R.BIN"}, folder.path).exitCode, 0);
    // The first difference goes by rows: 17,5 is named before 3,60 although its column is the
    // larger. Two flips test the count as well as the choice.
    setBitmapPixel(picture, 17, 5, !bitmapPixel(picture, 17, 5));
    setBitmapPixel(picture, 3, 60, !bitmapPixel(picture, 3, 60));
    folder.write("S.BIN", bytesOf(picture));
    auto run = runConvert({"--verify", "R.h", "S.BIN"}, folder.path);
    EXPECT_EQ(run.exitCode, 1);
    // `picture` already holds the flipped pixel, so this is its state in S.BIN. R.h, the file that
    // the message calls "here", has the opposite.
    const bool lit = bitmapPixel(picture, 17, 5);
    EXPECT_EQ(run.errors, std::string("nubrix-convert: R.h: 2 pixels differ from S.BIN; pixel 17,5 is ") +
                              (lit ? "unlit here, lit" : "lit here, unlit") + " in S.BIN\n");
    run = runConvert({"--verify", "R.h", "missing.png"}, folder.path);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, "nubrix-convert: missing.png: cannot read: No such file or directory\n");
    // A raw file names no layout: --layout says how to read it.
    ASSERT_EQ(
        runConvert({"--target", "ssd1306", "--name", "hero", "-o", "oled.h", "R.BIN"}, folder.path).exitCode,
        0);
    EXPECT_NE(folder.read("oled.h")->find("static const uint8_t hero[768] = {"), std::string::npos);
    // With -o oled.h the target also leaves its raw bytes beside the header, as oled.ssd1306.bin.
    // They lie in the pages layout, which has to be given to get R.BIN back.
    EXPECT_EQ(
        runConvert({"--verify", "oled.ssd1306.bin", "R.BIN", "--layout", "pages"}, folder.path).exitCode, 0);
    // Read without --layout, the same 768 bytes put their bits on other pixels, and the comparison
    // fails.
    EXPECT_EQ(runConvert({"--verify", "oled.ssd1306.bin", "R.BIN"}, folder.path).exitCode, 1);
}

TEST(ConvertOptions, FramesMakeOneArrayAndPictureFilesOneEach) {
    const TemporaryFolder folder;
    const std::vector<Bitmap> pictures{randomPicture(93), randomPicture(94), randomPicture(95)};
    for (std::size_t i = 0; i < pictures.size(); ++i)
        folder.write("f" + std::to_string(i) + ".BIN", bytesOf(pictures[i]));
    // With no -o the output is named after the first input, f0.rs. --name walk names the constants
    // inside it, which Rust gets in capitals.
    auto run = runConvert({"--target", "rust", "--frames", "--name", "walk", "f0.BIN", "f1.BIN", "f2.BIN"},
                          folder.path);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // A missing file counts as an empty text here, so the searches below fail as ordinary
    // expectations.
    const std::string rust = folder.read("f0.rs").value_or("");
    EXPECT_NE(rust.find("pub const WALK_FRAMES: usize = 3;\n"), std::string::npos);
    EXPECT_NE(rust.find("pub const WALK: [[u8; 768]; 3] = [\n"), std::string::npos);
    // Back into picture files: one each, numbered.
    run = runConvert({"--to", "png", "f0.rs"}, folder.path);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // Inputs are numbered from 0 and outputs from 1: f0-1.png must hold f0.BIN, and f0-3.png must
    // hold f2.BIN. The pictures come from three seeds, so that swapped or repeated frames show.
    for (std::size_t i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(
            runConvert({"--verify", "f0-" + std::to_string(i + 1) + ".png", "f" + std::to_string(i) + ".BIN"},
                       folder.path)
                .exitCode,
            0);
    // When an input holds several pictures, even the first output carries a number.
    EXPECT_FALSE(folder.exists("f0.png"));
    // The raw file beside an SSD1306 header holds every picture, read in the layout given.
    ASSERT_EQ(runConvert({"--target", "ssd1306", "--frames", "-o", "oled.h", "f0.BIN", "f1.BIN"}, folder.path)
                  .exitCode,
              0);
    // Two frames of 768 bytes with nothing before, between or after them: 1536 bytes.
    EXPECT_EQ(folder.read("oled.ssd1306.bin").value_or("").size(), 2U * 768U);
    EXPECT_EQ(
        runConvert({"--verify", "oled.ssd1306.bin", "oled.h", "--layout", "pages"}, folder.path).exitCode, 0);
    // One input that fails: no array at all.
    run = runConvert({"--to", "c", "--frames", "-o", "walk.h", "f0.BIN", "missing.BIN"}, folder.path);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(folder.exists("walk.h"));
}

TEST(ConvertOptions, BackgroundFillsTransparencyAndTheFitPadding) {
    const TemporaryFolder folder;
    // A dark glyph, a 10 x 10 square, on a transparent 40 x 20 picture.
    const auto glyph = [](int x, int y) { return x >= 15 && x < 25 && y >= 5 && y < 15 ? 0 : -1; };
    folder.write("icon.png", greyAlphaPng(40, 20, glyph));
    // Placed at (28, 22); the glyph at columns 43 to 52, rows 27 to 36.
    const auto expected = [](bool background, bool square) {
        Bitmap bitmap{};
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x)
                setBitmapPixel(bitmap, x, y, x >= 43 && x < 53 && y >= 27 && y < 37 ? square : background);
        return bitmap;
    };
    // Each case holds the options, the expected canvas and the exact text on standard error. The
    // inverse acts after the background is filled in: a dark glyph on dark is all unlit, and
    // --invert turns it, padding included, into all lit. The two warnings therefore give opposite
    // advice.
    const std::vector<std::tuple<std::vector<std::string>, Bitmap, std::string>> cases{
        // The border all transparent and the glyph dark: the background is light.
        {{}, expected(true, false), ""},
        {{"--background", "light"}, expected(true, false), ""},
        {{"--invert"}, expected(false, true), ""},
        {{"--background", "dark", "--invert"},
         expected(true, true),
         "nubrix-convert: icon.png: warning: every pixel came out lit; leave out --invert, or another "
         "--threshold "
         "than 128\n"},
        {{"--background", "dark"},
         expected(false, false),
         "nubrix-convert: icon.png: warning: every pixel came out unlit; try --invert, or another "
         "--threshold "
         "than 128\n"},
    };
    for (const auto& [options, bitmap, warning] : cases) {
        // Each case writes the same icon.BIN, so --force is needed from the second one on.
        std::vector<std::string> arguments{"--to", "bin", "--fit", "--force", "icon.png"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const auto run = runConvert(arguments, folder.path);
        // A warning does not make the run fail: the exit code stays 0 and the file is written.
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.errors, warning) << options.size();
        EXPECT_EQ(folder.read("icon.BIN"), bytesOf(bitmap)) << options.size();
    }
    // A white page scaled down: padded white, not with black bars.
    folder.write("page.png", greyAlphaPng(192, 64, [](int x, int) { return x == 100 ? 0 : 255; }));
    ASSERT_EQ(runConvert({"--to", "bin", "--fit", "page.png"}, folder.path).exitCode, 0);
    const std::string page = folder.read("page.BIN").value_or("");
    // substr throws when its start lies past the end of the string, so the size is settled before
    // the slices below.
    ASSERT_EQ(page.size(), 768U);
    // A row takes 12 bytes. The upper padding, rows 0 to 15, is the first 192 bytes; the lower
    // one, rows 48 to 63, begins at byte 576 and runs to the end.
    EXPECT_EQ(page.substr(0, 12 * 16), std::string(12 * 16, '\xFF'));
    EXPECT_EQ(page.substr(12 * 48), std::string(12 * 16, '\xFF'));
}

TEST(ConvertOptions, AStemTheEditorCannotLoadIsNamed) {
    const TemporaryFolder folder;
    folder.write("R.BIN", bytesOf(randomPicture(96)));
    // The stem given to -o and the end of its warning; an empty text means that none may appear.
    // The name proposed is the first eight letters (herosprite has ten) or the stem with the
    // refused character turned into _.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"herosprite", "more than eight letters); herospri would do"},
        {"a+b", "a character the editor's file names refuse); a_b would do"},
        {"HERO", ""},
    };
    for (const auto& [stem, warning] : cases) {
        const auto run = runConvert({"--to", "bin", "-o", stem, "R.BIN"}, folder.path);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.errors, warning.empty()
                                  ? ""
                                  : "nubrix-convert: " + stem +
                                        ".BIN: warning: the editor cannot load this name (" + warning + "\n");
        // The warning changes nothing in the output: the pair still stands under the very stem
        // that it complains about.
        EXPECT_TRUE(folder.exists(stem + ".INC"));
    }
}

TEST(ConvertOptions, ExplainAndListTargets) {
    const TemporaryFolder folder;
    // The last pixel falls in the last byte of all four layouts: by rows 63 * 12 + 95 / 8 = 767,
    // by pages 63 / 8 * 96 + 95 = 767. Both 95 and 63 leave 7 when divided by 8, which is bit 7 or
    // bit 0 depending on the end that the layout counts from.
    auto run = runConvert({"--explain", "95,63"}, folder.path);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output,
              "pixel 95,63:\n"
              "  rows       byte 767, bit 0 (mask 0x01)\n"
              "  rows-lsb   byte 767, bit 7 (mask 0x80)\n"
              "  pages      byte 767, bit 7 (mask 0x80)\n"
              "  pages-msb  byte 767, bit 0 (mask 0x01)\n"
              "In an array of frames, frame F adds 768 * F to the byte.\n");
    run = runConvert({"--list-targets"}, folder.path);
    EXPECT_EQ(run.exitCode, 0);
    for (const Target& target : targets) {
        const std::string line = std::string(target.name) + " ";
        // A name counts only at the start of a line and with a space after it, so that neither a
        // mention within a text nor a longer name with the same beginning passes for the entry.
        EXPECT_TRUE(run.output.rfind(line, 0) == 0 || run.output.find("\n" + line) != std::string::npos)
            << target.name;
    }
    EXPECT_NE(run.output.find("u8g2.drawXBMP(x, y, HERO_WIDTH, HERO_HEIGHT, hero);"), std::string::npos);
    // Each library's call on a line with the options that write for it, in --help too.
    const std::string help = runConvert({"--help"}, folder.path).output;
    for (const LibraryCall& call : libraryCalls) {
        for (const std::string& text : {run.output, help}) {
            const std::size_t at = text.find("  " + std::string(call.call) + " ");
            // The test has to stop here when the call is not found, since substr would throw with
            // npos as its start.
            ASSERT_NE(at, std::string::npos) << call.call;
            // From the call to the end of its line. Should the text end without a line end, the
            // count is far too large and substr cuts it to what is left.
            const std::string line = text.substr(at, text.find('\n', at) - at);
            EXPECT_NE(line.find(" " + std::string(call.options)), std::string::npos) << line;
        }
    }
    // The runs of spaces are part of the expectation: the options have to line up in one column.
    for (const std::string& text : {std::string("Adafruit_GFX drawBitmap()            --target adafruit-gfx"),
                                    std::string("u8g2 drawXBMP()                      --target u8g2"),
                                    std::string("the 96 columns start at column 16")})
        EXPECT_NE(run.output.find(text), std::string::npos) << text;
}

// The C targets' rule of names holds for the C and XBM formats: a keyword of C++ is no name.
TEST(ConvertOptions, AWordOfTheLanguageTakesAPrefixInEveryCFile) {
    const TemporaryFolder folder;
    folder.write("new.BIN", bytesOf(randomPicture(97)));
    // The name of the format is also the extension of its output, new.c and new.xbm. The word to
    // be avoided comes from the stem of new.BIN, not from an option.
    for (const auto& [format, declaration] :
         {std::pair<std::string, std::string>{"c", "const uint8_t picture_new[768] = {"},
          {"xbm", "static unsigned char picture_new_bits[] = {"}}) {
        const auto run = runConvert({"--to", format, "new.BIN"}, folder.path);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.errors,
                  "nubrix-convert: new.BIN: note: 'new' is a keyword of C++; named picture_new\n");
        EXPECT_NE(folder.read("new." + format).value_or("").find(declaration), std::string::npos) << format;
    }
    // --name too; and where the word is no consumer's, nothing changes.
    auto run = runConvert({"--target", "ca65", "--name", "rts", "-o", "a.s", "new.BIN"}, folder.path);
    EXPECT_EQ(run.errors, "nubrix-convert: new.BIN: note: 'rts' is a 6502 mnemonic; named picture_rts\n");
    EXPECT_NE(folder.read("a.s").value_or("").find("\npicture_rts:\n"), std::string::npos);
    run = runConvert({"--target", "c", "--name", "rts", "-o", "a.h", "new.BIN"}, folder.path);
    EXPECT_EQ(run.errors, "");
    EXPECT_NE(folder.read("a.h").value_or("").find("static const uint8_t rts[768] = {"), std::string::npos);
}

TEST(ConvertOptions, APictureAloneBecomesTheEditorsPair) {
    const TemporaryFolder folder;
    const Bitmap picture = randomPicture(96);
    folder.write("R.BIN", bytesOf(picture));
    ASSERT_EQ(runConvert({"--to", "png", "-o", "ship.png", "R.BIN"}, folder.path).exitCode, 0);
    // With no option at all, a picture that is not the editor's own file becomes the pair, its
    // stem put in capitals: ship.png gives SHIP.BIN and SHIP.INC.
    const auto run = runConvert({"ship.png"}, folder.path);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(folder.read("SHIP.BIN"), bytesOf(picture));
    EXPECT_TRUE(folder.exists("SHIP.INC"));
    EXPECT_EQ(runConvert({"--verify", "SHIP.INC", "R.BIN"}, folder.path).exitCode, 0);
    // The SSD1306 raw bytes are never named like the editor's.
    ASSERT_EQ(runConvert({"--target", "ssd1306", "ship.png"}, folder.path).exitCode, 0);
    EXPECT_TRUE(folder.exists("ship.ssd1306.bin"));
    // SHIP.BIN is in the folder by now, so this holds only on a file system that tells capitals
    // from small letters.
    EXPECT_FALSE(folder.exists("ship.bin"));
}

TEST(ConvertOptions, AHeaderNameGivesAHeaderAndHelpNamesTheNewOptions) {
    const TemporaryFolder folder;
    folder.write("R.BIN", bytesOf(randomPicture(97)));
    // The extension after -o is enough to choose the output. A header gets an include guard and a
    // static array, so that several sources can include it; the .c file below gets neither.
    ASSERT_EQ(runConvert({"-o", "sprite.h", "R.BIN"}, folder.path).exitCode, 0);
    ASSERT_EQ(runConvert({"-o", "sprite.c", "R.BIN"}, folder.path).exitCode, 0);
    const std::string header = folder.read("sprite.h").value_or("");
    const std::string source = folder.read("sprite.c").value_or("");
    EXPECT_NE(header.find("#ifndef SPRITE_H\n#define SPRITE_H\n"), std::string::npos);
    EXPECT_NE(header.find("\nstatic const uint8_t sprite[768] = {\n"), std::string::npos);
    EXPECT_NE(source.find("\nconst uint8_t sprite[768] = {\n"), std::string::npos);
    EXPECT_EQ(source.find("#ifndef"), std::string::npos);
    const auto help = runConvert({"--help"}, folder.path);
    // The spaces around the option make sure that it has an entry of its own in the help and is
    // not just mentioned in a sentence or contained in a longer option.
    for (const std::string option :
         {"--target", "--list-targets", "--name", "--frames", "--background", "--verify", "--explain"})
        EXPECT_NE(help.output.find("  " + option + " "), std::string::npos) << option;
}

TEST(ConvertOptions, UsageErrorsOfTheNewOptions) {
    const TemporaryFolder folder;
    // A valid picture, so that only the options can be what a run complains about.
    folder.write("a.png", greyAlphaPng(4, 4, [](int, int) { return 255; }));
    // The first message takes its list of targets from the table and follows it when one is added.
    // The other lists are spelled out and have to be changed by hand.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--target", "zx81", "a.png"},
         "--target takes one of " + testing::namesOf(targets, [](const Target& t) { return t.name; }) +
             ", not 'zx81'"},
        {{"--to", "c", "--target", "c", "a.png"}, "--to and --target cannot be used together"},
        {{"-o", "a.s", "a.png"}, "several targets write .s files (ca65 and xa65); give --target"},
        {{"--target", "u8g2", "--layout", "rows", "a.png"},
         "--target u8g2 takes --layout rows-lsb, not rows"},
        {{"--target", "micropython", "--layout", "pages-msb", "a.png"},
         "--target micropython takes --layout rows, rows-lsb or pages, not pages-msb"},
        {{"--to", "pbm", "--frames", "a.png"},
         "--frames is for arrays, GIF and sprite sheets: give --to c, gif or png, or --target"},
        {{"--target", "c", "--name", "2x", "a.png"},
         "--name takes an identifier (a letter, then letters, digits and _), not '2x'"},
        {{"--target", "rust", "--extern", "a.png"},
         "--extern is for the C headers: give --target c, adafruit-gfx, u8g2 or ssd1306"},
        {{"--to", "bin", "--background", "grey", "a.png"},
         "--background takes one of dark, light, auto, not 'grey'"},
        {{"--verify", "a.png"}, "--verify takes two files: FILE PICTURE"},
        {{"--verify", "--to", "c", "a.png", "a.png"},
         "--verify writes nothing: it takes no --to, --target, -o, --output-dir, --force, --frames, --scale, "
         "--rate, --columns "
         "or "
         "--name"},
        {{"--explain", "96,0"}, "--explain takes a whole number from 0 to 95, not '96'"},
        {{"--explain", "1,2", "a.png"}, "--explain takes no input file"},
        {{"--explain", "1,2", "--invert"}, "--invert does not change where a pixel lives; leave it out"},
    };
    for (const auto& [arguments, message] : cases) {
        const auto run = runConvert(arguments, folder.path);
        EXPECT_EQ(run.exitCode, 2) << message;
        // All of standard error is compared: a usage error is one line with this start and this
        // end, and no second message follows it.
        EXPECT_EQ(run.errors, "nubrix-convert: " + message + " (see nubrix-convert --help)\n");
    }
}

}  // namespace
}  // namespace nubrix::convert
