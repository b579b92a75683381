/*
 * Checks the C text of a picture by handing it to a real compiler. The main test writes the array
 * in each layout, builds a small program around it, runs that and compares the printed bytes with
 * modelByte, which works them out from the pixels alone. The other tests need no compiler and look
 * only at the text: the size macros, the declaration and the identifiers made from file names.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "targets/c_array.h"
#include "support/programs.h"
#include "support/converter_helpers.h"
#include "support/temporary_folder.h"

namespace nubrix::convert {
namespace {

using testing::randomPicture;

// The byte at `index` of each layout, from the pixels alone.
std::uint8_t modelByte(const Bitmap& picture, CLayout layout, int index) {
    // Worked out without the converter's own packing, so that a mistake there cannot repeat itself
    // here. By rows, index 37 is byte 37 % 12 = 1 of row 37 / 12 = 3, which covers columns 8 to
    // 15, so pixel (10, 3) comes at k = 2 and lands on bit 5. By pages, index 106 is column 10 of
    // page 1, rows 8 to 15.
    int byte = 0;
    for (int k = 0; k < 8; ++k) {
        bool lit = false;
        switch (layout) {
        case CLayout::rows:  // bit 7 - k is column 8 (index % 12) + k of row index / 12
            lit = bitmapPixel(picture, 8 * (index % 12) + k, index / 12);
            byte |= lit << (7 - k);
            break;
        case CLayout::rowsLsb:  // bit k is that column
            lit = bitmapPixel(picture, 8 * (index % 12) + k, index / 12);
            byte |= lit << k;
            break;
        case CLayout::pages:  // bit k of byte (page, x) is pixel (x, 8 page + k)
            lit = bitmapPixel(picture, index % 96, 8 * (index / 96) + k);
            byte |= lit << k;
            break;
        case CLayout::pagesMsb:  // bit 7 - k is that pixel
            lit = bitmapPixel(picture, index % 96, 8 * (index / 96) + k);
            byte |= lit << (7 - k);
            break;
        }
    }
    return static_cast<std::uint8_t>(byte);
}

TEST(CArray, GccCompilesEachLayoutAndItsBytesMatchTheModel) {
    const std::optional<std::string> gcc = testing::findProgram({"gcc", "cc"});
    // A machine without a compiler skips this test instead of failing it.
    if (!gcc) GTEST_SKIP() << "no C compiler";
    const TemporaryFolder folder;
    const Bitmap picture = randomPicture(21);
    for (const CLayout layout : {CLayout::rows, CLayout::rowsLsb, CLayout::pages, CLayout::pagesMsb}) {
        folder.write("sprite.c", writeCArray(picture, "sprite", layout));
        // The array's file on its own, strictly; then a program around it that prints what it holds.
        const auto alone = testing::runProgram(
            {*gcc, "-std=c99", "-Wall", "-Wextra", "-Werror", "-pedantic", "-c", "sprite.c"}, folder.path);
        // With -Werror a mere warning fails here. Compiling the file alone also shows that it
        // includes what it needs.
        ASSERT_EQ(alone.exitCode, 0) << alone.errors;
        // Includes the array's source itself, so that sizeof sees the complete array and the
        // macros are visible.
        folder.write("print.c",
                     "#include <stdio.h>\n#include \"sprite.c\"\n"
                     "int main(void) {\n"
                     "    printf(\"%d %d %zu\\n\", SPRITE_WIDTH, SPRITE_HEIGHT, sizeof sprite);\n"
                     "    for (int i = 0; i < 768; ++i) printf(\"%d\\n\", sprite[i]);\n"
                     "    return 0;\n}\n");
        const auto compile =
            testing::runProgram({*gcc, "-std=c99", "-Wall", "-o", "print", "print.c"}, folder.path);
        ASSERT_EQ(compile.exitCode, 0) << compile.errors;
        // The full path has a slash, so the program is not looked up on PATH.
        const auto run = testing::runProgram({(folder / "print").string()}, folder.path);
        ASSERT_EQ(run.exitCode, 0);
        std::istringstream output(run.output);
        int width = 0;
        int height = 0;
        std::size_t size = 0;
        output >> width >> height >> size;
        EXPECT_EQ(width, 96);
        EXPECT_EQ(height, 64);
        EXPECT_EQ(size, 768U);
        for (int i = 0; i < 768; ++i) {
            // No byte is -1, and a read at the end of the output leaves it in place, so output cut
            // short fails the comparison.
            int value = -1;
            output >> value;
            ASSERT_EQ(value, modelByte(picture, layout, i)) << static_cast<int>(layout) << " byte " << i;
        }
    }
}

TEST(CArray, TheDefinesGiveTheSize) {
    // An empty picture will do, as only the text around the bytes is checked. The macros take the
    // name in capitals and the array takes it as given.
    const std::string text = writeCArray(Bitmap{}, "hero", CLayout::pages);
    EXPECT_NE(text.find("#define HERO_WIDTH 96\n#define HERO_HEIGHT 64\n"), std::string::npos);
    EXPECT_NE(text.find("const uint8_t hero[768] = {\n"), std::string::npos);
}

TEST(CArray, IdentifiersFromFileNames) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"hero", "hero"},
        {"HERO", "HERO"},
        {"hero-sprite", "hero_sprite"},
        {"my sprite.v2", "my_sprite_v2"},
        {"2x", "picture_2x"},
        {"_x", "picture__x"},
        // A consumer's word is the target's to prefix.
        {"int", "int"},
        {"", "picture_"},
        {"caf\xC3\xA9", "caf__"},
    };
    // Bytes outside letters, digits and underscores each become an underscore, so the two bytes of
    // the accented letter give two. A name that is empty or starts with a digit or an underscore
    // gets "picture_" in front.
    for (const auto& [stem, identifier] : cases) EXPECT_EQ(cIdentifier(stem), identifier) << stem;
}

}  // namespace
}  // namespace nubrix::convert
