// Animations through nubrix-convert: GIF in and out (with Pillow, a real reader and writer, and a
// GIF made with giflib that uses every disposal), the frames of an animation found by number, and
// the sprite sheet.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <sstream>

#include "targets/c_array.h"
#include "images/gif_format.h"
#include "images/png_format.h"
#include "support/programs.h"
#include "support/converter_helpers.h"
#include "support/temporary_folder.h"

namespace nubrix::convert {
namespace {

using testing::bytesOf;
using testing::randomPicture;
using testing::runConvert;

// A missing file, or one of another size, fails the test here but still gives a bitmap, all unlit.
// The caller's comparison can then go on, and nothing is copied past the end of the array.
Bitmap bitmapOf(const std::optional<std::string>& bytes) {
    Bitmap bitmap{};
    EXPECT_TRUE(bytes && bytes->size() == bitmapSize);
    if (bytes && bytes->size() == bitmapSize) std::copy(bytes->begin(), bytes->end(), bitmap.begin());
    return bitmap;
}

// Three frames that differ in part only, so that a writer that stores the changed part alone does.
std::vector<Bitmap> walkingFrames() {
    std::vector<Bitmap> frames{randomPicture(51)};
    frames.push_back(frames[0]);
    const Bitmap other = randomPicture(52);
    // A row is 12 bytes, so this replaces rows 20 to 29 and leaves the rest of the second frame as
    // the first.
    std::copy(other.begin() + 12 * 20, other.begin() + 12 * 30, frames[1].begin() + 12 * 20);
    frames.push_back(frames[1]);
    // Clears bytes 601 to 621, from byte 1 of row 50 to byte 9 of row 51, so that the change
    // begins and ends inside a row.
    std::fill(frames[2].begin() + 12 * 50 + 1, frames[2].begin() + 12 * 52 - 2, 0);
    return frames;
}

// Pillow writes the frames F01.BIN ... as an animated GIF with each disposal it has, and reads
// back the GIFs named, printing for each its frame count, loop, each frame's duration and pixels.
constexpr const char* pillowWrite = R"(
import sys
from PIL import Image
frames = [Image.frombytes("1", (96, 64), open(name, "rb").read()).convert("L") for name in sys.argv[1:]]
for disposal in (1, 2):
    frames[0].save("pillow%d.gif" % disposal, save_all=True, append_images=frames[1:], duration=100,
                   loop=0, disposal=disposal)
)";
// The first line holds four values and each frame's line two, which the test takes apart with >>.
// The duration is asked for after the seek because it belongs to the frame sought. Levels from 128
// up count as lit, one character a pixel with no blanks between.
constexpr const char* pillowRead = R"(
import sys
from PIL import Image
image = Image.open(sys.argv[1])
print(image.n_frames, image.info.get("loop"), image.size[0], image.size[1])
for k in range(image.n_frames):
    image.seek(k)
    print(image.info.get("duration"), "".join("1" if v >= 128 else "0" for v in image.convert("L").getdata()))
)";

// The pictures go through Pillow's GIF into our .BIN files, from there through our GIF into
// Pillow, and at last through our own reader again. The steps share one folder and need the files
// of the steps before, so a failed program ends the test.
TEST(Gif, PillowsAnimationGivesItsFramesAndOursReadsBackInPillow) {
    const std::optional<std::string> python = testing::pythonWithPillow();
    if (!python) GTEST_SKIP() << "no Python with Pillow (Debian: python3-pil)";
    const TemporaryFolder folder;
    const std::vector<Bitmap> frames = walkingFrames();
    std::vector<std::string> names;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        names.push_back("F0" + std::to_string(k + 1) + ".BIN");
        folder.write(names.back(), bytesOf(frames[k]));
    }
    // With -c the script itself is the argument, and the names after it become sys.argv[1:], which
    // must be in frame order.
    std::vector<std::string> command{*python, "-c", pillowWrite};
    command.insert(command.end(), names.begin(), names.end());
    ASSERT_EQ(testing::runProgram(command, folder.path).exitCode, 0);
    for (const std::string gif : {"pillow1.gif", "pillow2.gif"}) {
        SCOPED_TRACE(gif);
        // Into the editor's pairs, an animation's frames.
        const auto run = runConvert({"--to", "bin", "--force", "-o", "WALK", gif}, folder.path);
        // The second GIF writes over the WALK files of the first. Stopping here on an error keeps
        // the first GIF's files from passing for the second's.
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        for (std::size_t k = 0; k < frames.size(); ++k)
            EXPECT_EQ(bitmapOf(folder.read("WALK0" + std::to_string(k + 1) + ".BIN")), frames[k]) << k;
        EXPECT_FALSE(folder.exists("WALK04.BIN"));
    }
    // Back as a GIF, at a scale and a rate: Pillow sees the frames, looping, each 1/4 s.
    const auto run = runConvert(
        {"--to", "gif", "--frames", "--scale", "2", "--rate", "4", "-o", "back.gif", "WALK"}, folder.path);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    std::istringstream read(testing::runProgram({*python, "-c", pillowRead, "back.gif"}, folder.path).output);
    int count = 0;
    // Kept as text because the script prints None for a GIF that names no loop. Reading that into
    // an int would fail the stream and lose every value after it.
    std::string loop;
    int width = 0;
    int height = 0;
    read >> count >> loop >> width >> height;
    EXPECT_EQ(count, 3);
    EXPECT_EQ(loop, "0");  // for ever
    EXPECT_EQ(width, 192);
    EXPECT_EQ(height, 128);
    for (const Bitmap& frame : frames) {
        int duration = 0;
        std::string pixels;
        // The pixels are one word of 192 * 128 = 24576 characters, so >> takes them whole.
        read >> duration >> pixels;
        EXPECT_EQ(duration, 250);
        // Scale 2 makes each picture pixel a 2 x 2 square: pixel (5, 3) of the GIF must show pixel
        // (2, 1) of the picture.
        std::string expected;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 192; ++x) expected += bitmapPixel(frame, x / 2, y / 2) ? '1' : '0';
        EXPECT_EQ(pixels, expected);
    }
    // And read again by us, scaled down to fit: the same frames.
    ASSERT_EQ(runConvert({"--to", "bin", "--fit", "-o", "AGAIN", "back.gif"}, folder.path).exitCode, 0);
    for (std::size_t k = 0; k < frames.size(); ++k)
        EXPECT_EQ(bitmapOf(folder.read("AGAIN0" + std::to_string(k + 1) + ".BIN")), frames[k]) << k;
}

TEST(Gif, WrittenAndReadIsTheSameAtEveryScaleAndInverted) {
    const std::vector<Bitmap> frames = walkingFrames();
    RenderOptions fit;
    fit.fit = true;
    for (const int scale : {1, 3}) {
        for (const bool invert : {false, true}) {
            // Writer and reader get the same invert, so the two cancel and the frames come back as
            // they were. At scale 3 the GIF is 288 x 192 and fit brings it down to 96 x 64.
            const GifReading reading = readGif(writeGif(frames, scale, 10, invert), invert, fit);
            EXPECT_EQ(reading.frames, frames) << scale << invert;
        }
    }
}

// A GIF in giflib's hands: a 4-colour table (black, white, a dark and a light grey), then the
// frames, each with its control block.
class GifMaker {
public:
    // giflib sends its output to append and holds the address of bytes_ as its user data. The
    // maker must therefore stay where it was made: a copy or a move would leave giflib writing
    // into the old string.
    GifMaker() : gif_(EGifOpen(&bytes_, append, nullptr)) {
        const GifColorType colours[] = {{0, 0, 0}, {255, 255, 255}, {60, 60, 60}, {200, 200, 200}};
        ColorMapObject* map = GifMakeMapObject(4, colours);
        // Control blocks came with GIF89a, so the version is chosen before the screen descriptor,
        // which writes the header.
        EGifSetGifVersion(gif_, true);
        EXPECT_EQ(EGifPutScreenDesc(gif_, 96, 64, 2, 0, map), GIF_OK);
        // giflib keeps its own copy of the table, so this one can go at once.
        GifFreeMapObject(map);
    }
    // `colour(x, y)` of the image's own pixels, a colour index.
    void frame(int left, int top, int width, int height, bool interlace, int disposal, int transparent,
               const std::function<int(int, int)>& colour) {
        // A control block governs the image that follows it, so it is written before the image
        // descriptor. Its delay is 10 hundredths of a second.
        GraphicsControlBlock control{disposal, false, 10, transparent};
        GifByteType block[4];
        EGifGCBToExtension(&control, block);
        EXPECT_EQ(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, block), GIF_OK);
        EXPECT_EQ(EGifPutImageDesc(gif_, left, top, width, height, interlace, nullptr), GIF_OK);
        // giflib writes lines in the order it is given them and only marks the image as
        // interlaced, so the rows are put in the order of the four passes here. For a height of 19
        // that is 0, 8, 16, then 4, 12, then 2, 6, 10, 14, 18, then the odd rows.
        std::vector<int> order;
        if (interlace) {
            for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int y = start; y < height; y += step) order.push_back(y);
        } else {
            for (int y = 0; y < height; ++y) order.push_back(y);
        }
        for (const int y : order) {
            std::vector<GifPixelType> row;
            for (int x = 0; x < width; ++x) row.push_back(static_cast<GifPixelType>(colour(x, y)));
            EXPECT_EQ(EGifPutLine(gif_, row.data(), width), GIF_OK);
        }
    }
    // Closing writes the trailer and frees gif_, so this is called once, after the last frame.
    std::string finish() {
        EXPECT_EQ(EGifCloseFile(gif_, nullptr), GIF_OK);
        return bytes_;
    }

private:
    // The length returned tells giflib that every byte was taken; a smaller one would count as a
    // write error.
    static int append(GifFileType* gif, const GifByteType* data, int length) {
        static_cast<std::string*>(gif->UserData)
            ->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
        return length;
    }
    std::string bytes_;
    GifFileType* gif_;
};

TEST(Gif, FramesAreComposedAsAViewerShowsThem) {
    const Bitmap first = randomPicture(53);
    GifMaker maker;
    maker.frame(0, 0, 96, 64, false, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR,
                [&](int x, int y) { return bitmapPixel(first, x, y) ? 1 : 0; });
    // Interlaced, over the first: light grey (lit) where x + y is even, else transparent; then
    // restored to the first.
    maker.frame(10, 5, 20, 19, true, DISPOSE_PREVIOUS, 2,
                [](int x, int y) { return (x + y) % 2 == 0 ? 3 : 2; });
    // Dark grey (unlit) and white stripes; then cleared to the background.
    maker.frame(50, 30, 30, 10, false, DISPOSE_BACKGROUND, NO_TRANSPARENT_COLOR,
                [](int x, int) { return x % 2 == 0 ? 1 : 2; });
    // One white pixel, the rest transparent, part of it past the screen's edge.
    maker.frame(90, 60, 10, 10, false, DISPOSE_DO_NOT, 0,
                [](int x, int y) { return x == 0 && y == 0 ? 1 : 0; });
    // Each expected picture starts as the first frame, which is kept on the screen. Nothing of the
    // second frame reaches the later ones, because its disposal puts back what it covered.
    std::vector<Bitmap> expected(4, first);
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 20; ++x)
            if ((x + y) % 2 == 0) setBitmapPixel(expected[1], 10 + x, 5 + y, true);
    // Both colours of the stripes are opaque, so odd columns are set unlit too: they cover
    // whatever the first frame had there.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 30; ++x) setBitmapPixel(expected[2], 50 + x, 30 + y, x % 2 == 0);
    // The third frame's whole rectangle is gone by the time the fourth is drawn, not its white
    // stripes alone.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 30; ++x) setBitmapPixel(expected[3], 50 + x, 30 + y, false);
    // The fourth image spans x 90 to 99 and y 60 to 69, but only its corner pixel is opaque, and
    // that one lies on the 96 x 64 screen.
    setBitmapPixel(expected[3], 90, 60, true);
    // The area cleared to the background is expected unlit, so the background is given as dark.
    RenderOptions dark;
    dark.background = Background::dark;
    const GifReading reading = readGif(maker.finish(), false, dark);
    ASSERT_EQ(reading.frames.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(reading.frames[k], expected[k]) << k;
}

TEST(Gif, BrokenFilesAreRefused) {
    // One whole file, from which the truncated case below takes the first half.
    const std::string gif = writeGif({randomPicture(54)}, 1, 10, false);
    const RenderOptions render;
    // rfind from position 0 is 0 only if the message starts with these words; what follows them is
    // left open. The input here is the six signature bytes with no screen after them.
    EXPECT_EQ(
        testing::errorOf([&] { readGif("GIF89a", false, render); }).rfind("not a GIF that can be read", 0),
        0U);
    EXPECT_EQ(testing::errorOf([&] {
                  readGif(gif.substr(0, gif.size() / 2), false, render);
              }).rfind("not a GIF that can be read", 0),
              0U);
    // A screen of 96 x 64 but no frame.
    GifMaker empty;
    EXPECT_EQ(testing::errorOf([&] { readGif(empty.finish(), false, render); }), "the GIF holds no frame");
}

TEST(Frames, AnAnimationIsItsFramesInTheOrderOfTheirNumbers) {
    const TemporaryFolder folder;
    // One digit and two, either case; numbers, not text: 9, 10, 11, 12 in that order.
    std::vector<Bitmap> pictures;
    // Numbers 3, 6, 9 and 12 get lower-case names and the others upper-case. An order by text
    // would put RUN10 before RUN2, so the comparison with pictures would fail.
    for (int number = 1; number <= 12; ++number) {
        pictures.push_back(randomPicture(100 + static_cast<unsigned>(number)));
        const std::string name = number % 3 == 0 ? "run" + std::to_string(number) + ".bin"
                                                 : "RUN" + std::to_string(number) + ".BIN";
        folder.write(name, bytesOf(pictures.back()));
    }
    // Not frames of RUN: another stem, three digits, no number.
    folder.write("RUNS1.BIN", bytesOf(randomPicture(1)));
    // Each of these holds a picture of its own, so taking one in by mistake would change the
    // frames read back.
    folder.write("RUN123.BIN", bytesOf(randomPicture(2)));
    folder.write("RUN.BIN", bytesOf(randomPicture(3)));
    auto run = runConvert({"--to", "c", "--frames", "-o", "run.h", "RUN"}, folder.path);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(readArrayText(folder.read("run.h").value_or("")).frames, pictures);
    // A file of the name given is that file.
    run = runConvert({"--to", "c", "--frames", "--force", "-o", "run.h", "RUN.BIN", "RUN1.BIN"}, folder.path);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // RUN.BIN exists, so it counts as one picture here and does not bring in the twelve numbered
    // frames.
    EXPECT_EQ(readArrayText(folder.read("run.h").value_or("")).frames.size(), 2U);

    // A number given twice, and a stem with no frames: nothing written.
    folder.write("RUN01.BIN", bytesOf(randomPicture(4)));
    // RUN01.BIN and RUN1.BIN are different files but both give the number 1.
    run = runConvert({"--to", "c", "--frames", "-o", "twice.h", "RUN"}, folder.path);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("are both frame 1"), std::string::npos) << run.errors;
    run = runConvert({"--to", "c", "--frames", "-o", "none.h", "JUMP"}, folder.path);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors,
              "nubrix-convert: JUMP: no such file, nor frames JUMP01.BIN to JUMP99.BIN of an animation\n");
    EXPECT_FALSE(folder.exists("twice.h"));
    EXPECT_FALSE(folder.exists("none.h"));
}

TEST(Frames, TheSpriteSheetHoldsEachFrameInItsCell) {
    const TemporaryFolder folder;
    const std::vector<Bitmap> frames{randomPicture(61), randomPicture(62), randomPicture(63)};
    for (std::size_t k = 0; k < frames.size(); ++k)
        folder.write("S0" + std::to_string(k + 1) + ".BIN", bytesOf(frames[k]));
    // The options given, and the columns and scale that should come of them. With no options the
    // three frames stand in one row at scale 1.
    struct Case {
        std::vector<std::string> options;
        int columns;
        int scale;
    };
    for (const Case& sheet :
         {Case{{}, 3, 1}, Case{{"--columns", "2", "--scale", "2"}, 2, 2}, Case{{"--columns", "1"}, 1, 1}}) {
        std::vector<std::string> arguments{"--to", "png", "--frames", "--force", "-o", "sheet.png", "S"};
        arguments.insert(arguments.end(), sheet.options.begin(), sheet.options.end());
        const auto run = runConvert(arguments, folder.path);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const GreyImage image = readPng(folder.read("sheet.png").value_or(""), false);
        // Rounded up, so that a last row only partly filled still counts: three frames in 2
        // columns make (3 + 1) / 2 = 2 rows.
        const int rows = (3 + sheet.columns - 1) / sheet.columns;
        ASSERT_EQ(image.width, 96 * sheet.scale * sheet.columns);
        ASSERT_EQ(image.height, 64 * sheet.scale * rows);
        int wrong = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                // Which cell the pixel is in, and so which frame. With 2 columns at scale 2, pixel
                // (200, 130) is in cell (1, 1), which is frame 3: past the last one, so the cell
                // must be unlit.
                const int cellX = x / (96 * sheet.scale);
                const int cellY = y / (64 * sheet.scale);
                const std::size_t frame = static_cast<std::size_t>(cellY * sheet.columns + cellX);
                const bool lit =
                    frame < frames.size() && bitmapPixel(frames[frame], x % (96 * sheet.scale) / sheet.scale,
                                                         y % (64 * sheet.scale) / sheet.scale);
                // Lit must be exactly 255. Wrong pixels are counted, so that a bad sheet gives one
                // failure and not thousands.
                wrong += (image.levels[image.at(x, y)] == 255) != lit;
            }
        }
        EXPECT_EQ(wrong, 0) << sheet.columns << " columns, scale " << sheet.scale;
    }
}

TEST(Frames, OptionsOfAnimationsAreRefusedWhereTheyDoNothing) {
    const TemporaryFolder folder;
    // a.BIN is not in the folder, yet the message is about the option: options are checked before
    // the input is missed. The rate of 31 is the first one past the range.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--to", "pbm", "--frames", "a.BIN"},
         "--frames is for arrays, GIF and sprite sheets: give --to c, gif or png, or --target"},
        {{"--to", "png", "--rate", "5", "a.BIN"}, "--rate is for GIF output (--to gif)"},
        {{"--to", "gif", "--rate", "31", "a.BIN"}, "--rate takes a whole number from 1 to 30, not '31'"},
        {{"--to", "png", "--columns", "2", "a.BIN"}, "--columns is for a sprite sheet (--to png --frames)"},
        {{"--to", "bmp", "--scale", "2", "a.BIN"}, "--scale is for PNG and GIF output (--to png, --to gif)"},
    };
    for (const auto& [arguments, message] : cases) {
        const auto run = runConvert(arguments, folder.path);
        // A wrong use of options exits with 2, unlike the 1 of inputs that cannot be converted.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.errors, "nubrix-convert: " + message + " (see nubrix-convert --help)\n");
    }
}

}  // namespace
}  // namespace nubrix::convert
