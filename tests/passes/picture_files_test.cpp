/*
 * Types key scripts into the program and checks its exit code and the files left on drive C:. The
 * helpers below each build one Esc command, and a test joins them into a single run, so that the
 * canvas one command leaves is what the next one works on. Source files have to be added before
 * the run that loads them. A save is judged by its pair of files: a bitmap of 768 bytes and a
 * listing of 64 lines, each with 12 of those bytes.
 */
#include <gtest/gtest.h>

#include "editor/system_fixture.h"
#include "passes/picture_passes.h"
#include "support/picture_data.h"

namespace nubrix {
namespace {

using testing::listingOf;
using testing::randomBitmap;

constexpr char esc = '\x1B';

// The string comes first because a char added to a literal would move the literal's pointer
// instead of joining text. The carriage return ends the name.
std::string save(std::string_view name) { return std::string(1, esc) + "S" + std::string(name) + "\r"; }
std::string load(std::string_view name) { return std::string(1, esc) + "L" + std::string(name) + "\r"; }
std::string newPicture() { return std::string(1, esc) + "N"; }

// Four characters of ".DB ", twelve items of three and eleven commas make 4 + 36 + 11 = 51; the
// line end is not part of it.
TEST(ListingLine, TwelveItemsInFiftyOneCharacters) {
    EXPECT_EQ(listingLine({}), ".DB $00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00");
    EXPECT_EQ(listingLine({0x80, 0x0A, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 0xAB}),
              ".DB $80,$0A,$FF,$01,$02,$03,$04,$05,$06,$07,$08,$AB");
}

using PictureFilesTest = SystemFixture;

TEST_F(PictureFilesTest, ABlankCanvasUnderALowerCaseName) {
    EXPECT_EQ(run(save("a")), 0);
    EXPECT_EQ(file("C:\\A.BIN"), std::string(768, '\0'));
    std::string listing;
    for (int row = 0; row < 64; ++row) listing += ".DB $00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00\r\n";
    EXPECT_EQ(file("C:\\A.INC"), listing);
}

TEST_F(PictureFilesTest, AFullCanvas) {
    // Fill the empty canvas, then save.
    EXPECT_EQ(run("F" + save("FULL")), 0);
    EXPECT_EQ(file("C:\\FULL.BIN"), std::string(768, '\xFF'));
    EXPECT_EQ(file("C:\\FULL.INC"), listingOf(std::string(768, '\xFF')));
}

TEST_F(PictureFilesTest, ALoadedPictureSavesBackExactlyInBothFiles) {
    const std::string bitmap = randomBitmap(7);
    files.addFile("C:\\RND.BIN", bitmap);
    EXPECT_EQ(run(load("rnd") + save("OUT")), 0);
    EXPECT_EQ(file("C:\\OUT.BIN"), bitmap);
    EXPECT_EQ(file("C:\\OUT.INC"), listingOf(bitmap));
    EXPECT_EQ(file("C:\\RND.BIN"), bitmap);  // loading changes nothing in the file
}

TEST_F(PictureFilesTest, BytesThatLookLikeLineEndsAreStoredAsTheyAre) {
    std::string bitmap(768, '\0');
    // Line feed, carriage return and the DOS end-of-file character: a read in text mode could stop
    // or drop bytes here. The last byte is 26 too, so that a loss at the very end shows.
    bitmap[0] = 10;
    bitmap[1] = 13;
    bitmap[2] = 26;
    bitmap[767] = 26;
    files.addFile("C:\\CTRL.BIN", bitmap);
    EXPECT_EQ(run(load("CTRL") + save("CTRL2")), 0);
    EXPECT_EQ(file("C:\\CTRL2.BIN"), bitmap);
    // Twenty characters are ".DB " and four items with their commas: 4 + 4 * 4.
    EXPECT_EQ(file("C:\\CTRL2.INC").substr(0, 20), ".DB $0A,$0D,$1A,$00,");
}

TEST_F(PictureFilesTest, SaveNewLoadGivesThePictureBackAndLoadWithoutNewMerges) {
    const std::string first = randomBitmap(1);
    const std::string second = randomBitmap(2);
    files.addFile("C:\\ONE.BIN", first);
    files.addFile("C:\\TWO.BIN", second);
    // The new picture between COPY and its load empties the canvas, so AGAIN shows the file alone.
    // TWO is then loaded with no new picture before it and lands on top.
    EXPECT_EQ(run(load("ONE") + save("COPY") + newPicture() + load("COPY") + save("AGAIN") + load("TWO") +
                  save("BOTH")),
              0);
    EXPECT_EQ(file("C:\\AGAIN.BIN"), first);
    std::string merged = first;
    // A merge is a bitwise OR: 0x81 on 0x18 gives 0x99, so loading never clears a pixel.
    for (std::size_t i = 0; i < merged.size(); ++i) merged[i] = static_cast<char>(first[i] | second[i]);
    EXPECT_EQ(file("C:\\BOTH.BIN"), merged);
}

TEST_F(PictureFilesTest, ALongerFileLoadsItsFirst768Bytes) {
    const std::string bitmap = randomBitmap(3);
    files.addFile("C:\\LONG.BIN", bitmap + std::string(100, '\xFF'));
    EXPECT_EQ(run(load("LONG") + save("SHORT")), 0);
    EXPECT_EQ(file("C:\\SHORT.BIN"), bitmap);
}

TEST_F(PictureFilesTest, AShortFileMergesItsBytesThenEndsWithFive) {
    files.addFile("C:\\HALF.BIN", std::string(12, '\xFF'));  // the first row only
    EXPECT_EQ(run(load("HALF")), 5);
    // Twelve bytes of 0xFF are 96 pixels, the columns 112 to 207 of row 68; the other 63 rows, 69
    // to 131, stay empty.
    EXPECT_EQ(count(1, 112, 68, 207, 68), 96);
    EXPECT_EQ(count(1, 112, 69, 207, 131), 0);
}

TEST_F(PictureFilesTest, AMissingBitmapEndsWith53AndMakesNoFile) {
    EXPECT_EQ(run(load("NONE")), 53);
    EXPECT_EQ(file("C:\\NONE.BIN"), "<missing>");
}

TEST_F(PictureFilesTest, ANameWithADirectoryWritesThere) {
    files.addDirectory("C:\\GFX");
    EXPECT_EQ(run(save("gfx\\hero")), 0);
    EXPECT_EQ(file("C:\\GFX\\HERO.BIN").size(), 768u);
    EXPECT_EQ(file("C:\\GFX\\HERO.INC").size(), 64u * 53u);
}

TEST_F(PictureFilesTest, AReadOnlyListingEndsWith75AndKeepsTheOldBitmap) {
    files.addFile("C:\\KEEP.BIN", "old bitmap");
    files.addFile("C:\\KEEP.INC", "old listing", /*readOnly=*/true);
    // The refusal of the listing has to come before the old bitmap is emptied, or a failed save
    // would cost the user both.
    EXPECT_EQ(run(" " + save("KEEP")), 75);
    EXPECT_EQ(file("C:\\KEEP.BIN"), "old bitmap");
    EXPECT_EQ(file("C:\\KEEP.INC"), "old listing");
}

TEST_F(PictureFilesTest, ADeviceNameIsRefusedAsTheBinaryModeRefusesIt) {
    const struct {
        const char* name;
        int error;
    } devices[] = {{"KYBD:", 54}, {"kybd:", 54}, {"SCRN:", 54}, {"CONS:", 54}, {"LPT1:", 54}, {"PIPE:", 68}};
    for (const auto& device : devices) {
        EXPECT_EQ(run(load(device.name)), device.error) << device.name;
    }
}

TEST_F(PictureFilesTest, AnEmptyExtensionNamesTheFolderWithoutTheDot) {
    files.addDirectory("C:\\GFX");
    // The blank sets the top left pixel, the high bit of the first byte, hence 0x80 below. Loading
    // the same picture over itself changes nothing, but its exit code of 0 shows that the load
    // finds the name too.
    EXPECT_EQ(run(" " + save("gfx.\\hero") + load("gfx.\\hero")), 0);
    const std::string bitmap = file("C:\\GFX\\HERO.BIN");
    ASSERT_EQ(bitmap.size(), bitmapSize);
    EXPECT_EQ(bitmap[0], '\x80');
}

// The report of a failure in the graphics mode goes to standard error too, as the window that
// shows it closes; a redirected standard output has it already.
TEST_F(PictureFilesTest, APageReportIsWrittenAgainToStandardError) {
    // Nine characters are one more than a DOS file name holds.
    EXPECT_EQ(run(save("abcdefghi")), 64);
    EXPECT_EQ(console.errorOutput.find("Bad file name in module NUBRIX   at address 0002:"), 0u)
        << console.errorOutput;
    EXPECT_EQ(console.errorOutput.size(), 54u);  // the 53 characters and a line feed
    console.errorOutput.clear();
    // Character 3 is Ctrl+C, typed in the middle of the name.
    EXPECT_EQ(run(std::string(1, esc) + "Sab\x03"), 130);
    EXPECT_EQ(console.errorOutput, "*Break*\n");
    console.errorOutput.clear();
    console.outputTerminal = false;
    EXPECT_EQ(run(save("abcdefghi")), 64);
    EXPECT_EQ(console.errorOutput, "");
}

}  // namespace
}  // namespace nubrix
