/*
 * Checks the two forms in which the editor's pictures arrive: a raw bitmap file and an assembler
 * listing of 64 DB lines with 12 values each, 768 bytes in all. Good input comes from
 * randomPicture, passes through bytesOf or listingText, and must read back equal. Bad input goes
 * through errorOf, and the whole message is compared, so any change to its wording, line or column
 * fails a test. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "images/convert_error.h"
#include "images/editor_files.h"
#include "support/converter_helpers.h"

namespace nubrix::convert {
namespace {

using testing::bytesOf;
using testing::errorOf;
using testing::randomPicture;

TEST(BitmapFile, ExactlySevenHundredSixtyEightBytes) {
    const Bitmap picture = randomPicture(1);
    EXPECT_EQ(readBitmapFile(bytesOf(picture)), picture);
    // Besides empty and tiny files, these are the nearest misses on both sides of 768 and exactly
    // twice that size, so a reader that checks only for a minimum or for a multiple of 768 would
    // fail.
    for (const std::size_t size : {0UL, 1UL, 767UL, 769UL, 1536UL}) {
        EXPECT_EQ(errorOf([&] { readBitmapFile(std::string(size, 'x')); }),
                  "a bitmap file holds exactly 768 bytes, this one " + std::to_string(size));
    }
}

TEST(Listing, TheEditorsOwnListingReadsBack) {
    for (unsigned seed = 0; seed < 20; ++seed) {
        const Bitmap picture = randomPicture(seed);
        EXPECT_EQ(readListing(listingText(picture)), picture) << seed;
    }
}

// A listing of 64 copies of `line`, ended as given.
std::string listingOfLines(const std::string& line, const std::string& end = "\r\n") {
    std::string text;
    for (int row = 0; row < 64; ++row) text += line + end;
    return text;
}

TEST(Listing, SpellingsThatAssemblersTake) {
    // The length 12 is given because the second byte is zero; built from the literal alone, the
    // string would stop after \x12.
    const std::string expectedRow("\x12\x00\xFF\x0A\x80\x01\x02\x03\x04\x05\x06\x07", 12);
    const std::vector<std::pair<std::string, std::string>> spellings{
        {".DB $12,$00,$FF,$0A,$80,$01,$02,$03,$04,$05,$06,$07", "\r\n"},
        {"DB $12,$00,$FF,$0A,$80,$01,$02,$03,$04,$05,$06,$07", "\n"},
        {"  .db $12,$0,$ff,$a,$80,$1,$2,$3,$4,$5,$6,$7", "\n"},
        {"\tdb\t$12 , $00 ,$FF,\t$0A,$80,$01,$02,$03,$04,$05,$06,$07  ", "\r\n"},
        {" Db 0x12,0,255,10,128,1,2,3,4,5,6,7 ; a comment", "\n"},
        {".dB 12h,00h,0FFh,0Ah,80H,1,2,3,4,5,6,7", "\r\n"},
    };
    for (const auto& [line, end] : spellings) {
        const Bitmap bitmap = readListing(listingOfLines(line, end));
        std::string rowBytes(bitmap.begin(), bitmap.begin() + 12);
        EXPECT_EQ(rowBytes, expectedRow) << line;
        // The last row starts at 63 x 12 = 756. Checking the first and last rows shows that values
        // stay aligned in all the lines between, as one value dropped or added would shift the
        // end.
        EXPECT_EQ(std::string(bitmap.begin() + 756, bitmap.end()), expectedRow) << line;
    }
}

TEST(Listing, BlankLinesCommentsAndAMissingLastLineEnd) {
    const Bitmap picture = randomPicture(3);
    std::string text = "; drawn with the editor\r\n\r\n" + listingText(picture);
    // Searching from offset 400 lands inside a row, and the + 2 steps past that row's line end, so
    // the blank line and the comment go between two rows and split neither.
    text.insert(text.find("\r\n", 400) + 2, "   \r\n; half way\r\n");
    // Drops the final \r\n, so the last row is closed by the end of the text alone.
    text.resize(text.size() - 2);
    EXPECT_EQ(readListing(text), picture);
}

TEST(Listing, ErrorsNameTheLineAndColumn) {
    const std::string good = ".DB $00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00";
    // Line 3 of an otherwise good listing replaced by `bad`.
    const auto withLine3 = [&](const std::string& bad) {
        std::string text;
        for (int row = 0; row < 64; ++row) text += (row == 2 ? bad : good) + "\r\n";
        return text;
    };
    // Columns count from 1. A full row is 51 characters: 4 for ".DB ", 12 x 3 for the values and
    // 11 commas. A thirteenth value is therefore reported at its comma, column 52, while a row of
    // 11 values has 47 characters and is reported just past its end, at column 48.
    const std::vector<std::pair<std::string, std::string>> cases{
        {".DB $00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00",
         "line 3, column 48: the row ends after 11 of its 12 values"},
        {".DB $00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00",
         "line 3, column 52: more than 12 values in the row"},
        {".DB $00,$100,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00",
         "line 3, column 9: the value $100 is above 255"},
        {".DB $00,$00,256,$00,$00,$00,$00,$00,$00,$00,$00,$00",
         "line 3, column 13: the value 256 is above 255"},
        {".DW $00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00",
         "line 3, column 2: expected the directive DB or .DB, found \"D\""},
        {".DB$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00",
         "line 3, column 4: expected a blank after DB, found \"$\""},
        {".DB $00;$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00",
         "line 3, column 8: the row ends after 1 of its 12 values"},
        {".DB $00 $00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00",
         "line 3, column 9: expected \",\", found \"$\""},
        {".DB $0G,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00",
         "line 3, column 7: unexpected \"G\" in a value"},
        {".DB $,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00",
         "line 3, column 6: expected a digit, found \",\""},
        {".DB ,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00",
         "line 3, column 5: expected a value, found \",\""},
        {".DB $00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00 x",
         "line 3, column 53: unexpected \"x\" after the last value"},
        {std::string(".DB $00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$0\x01"),
         "line 3, column 51: unexpected byte $01 after the last value"},
    };
    for (const auto& [line, message] : cases) {
        const std::string text = withLine3(line);
        EXPECT_EQ(errorOf([&] { readListing(text); }), message) << line;
    }
}

TEST(Listing, RowsMissingOrTooMany) {
    std::string text = listingText(randomPicture(4));
    EXPECT_EQ(errorOf([&] { readListing(text + ".DB 0,0,0,0,0,0,0,0,0,0,0,0\r\n"); }),
              "line 65, column 1: more than 64 rows");
    text.resize(text.size() - 53);  // the last line and its end
    EXPECT_EQ(errorOf([&] { readListing(text); }), "line 64: the listing ends after 63 rows, it needs 64");
    EXPECT_EQ(errorOf([&] { readListing(""); }), "line 1: the listing ends after 0 rows, it needs 64");
}

}  // namespace
}  // namespace nubrix::convert
