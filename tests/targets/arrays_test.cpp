// The layouts, and the readers of the arrays the targets write: C, MicroPython, Rust and the
// assemblers' data.
#include <gtest/gtest.h>

#include <set>

#include "targets/assembly.h"
#include "targets/c_array.h"
#include "images/editor_files.h"
#include "images/layouts.h"
#include "support/converter_helpers.h"

namespace nubrix::convert {
namespace {

using testing::errorOf;
using testing::randomPicture;

// Checks pixelPlace in three ways: no two pixels share a place, packing a picture and unpacking it
// gives it back, and one pixel has known places in the four layouts.
TEST(Layouts, EachPixelHasABitOfItsOwnAndTheBytesReadBack) {
    const Bitmap picture = randomPicture(71);
    for (const LayoutInfo& info : layouts) {
        // A set keeps equal places once, so two pixels on the same bit would leave it short.
        std::set<std::pair<int, int>> places;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 96; ++x) {
                const PixelPlace place = pixelPlace(info.layout, x, y);
                // 96 pixels by 64 at 8 to a byte make 768 bytes, so offsets run from 0 to 767.
                ASSERT_GE(place.offset, 0);
                ASSERT_LT(place.offset, 768);
                places.insert({place.offset, place.bit});
            }
        }
        // 96 * 64 = 6144 pixels, as many as the 768 bytes have bits, so distinct places leave none
        // unused.
        EXPECT_EQ(places.size(), 6144U) << info.name;
        // A round trip alone would pass if packing and unpacking shared the same mistake, which is
        // why fixed places are checked below.
        EXPECT_EQ(bitmapOfLayout(layoutBytes(picture, info.layout), info.layout), picture) << info.name;
        EXPECT_EQ(layoutNamed(info.name), info.layout);
    }
    // Pixel (10, 3): row 3, byte 1 of it; page 0, column 10, row 3 of the page.
    const std::vector<std::pair<CLayout, PixelPlace>> cases{{CLayout::rows, {37, 5}},
                                                            {CLayout::rowsLsb, {37, 2}},
                                                            {CLayout::pages, {10, 3}},
                                                            {CLayout::pagesMsb, {10, 4}}};
    // By rows the offset is 3 * 12 + 10 / 8 = 37 and the bit 7 - 10 % 8 = 5, or 2 when the lowest
    // bit comes first. By pages the offset is 0 * 96 + 10 = 10 and the bit is the row, 3, or 7 - 3
    // = 4 when the highest bit comes first.
    for (const auto& [layout, place] : cases) {
        EXPECT_EQ(pixelPlace(layout, 10, 3).offset, place.offset);
        EXPECT_EQ(pixelPlace(layout, 10, 3).bit, place.bit);
    }
}

// Each language's writer, framed or not, in every layout its targets take: the reader gives back
// the stored bytes and the layout named in the comment.
TEST(ArrayText, WhatEachWriterWritesReadsBack) {
    using Write = std::string (*)(const Artwork&);
    // Lambdas that capture nothing convert to plain function pointers, so writers with different
    // parameters fit one table.
    const std::vector<std::pair<const char*, Write>> writers{
        {"C source", [](const Artwork& a) { return writeC(a, CStyle::source, {}); }},
        {"C header", [](const Artwork& a) { return writeC(a, CStyle::header, "use it"); }},
        {"PROGMEM", [](const Artwork& a) { return writeC(a, CStyle::progmem, {}); }},
        {"u8g2", [](const Artwork& a) { return writeC(a, CStyle::u8g2, {}); }},
        {"MicroPython", [](const Artwork& a) { return writeMicroPython(a, "use it"); }},
        {"Rust", [](const Artwork& a) { return writeRust(a, "use it"); }},
    };
    for (const auto& [what, write] : writers) {
        for (const LayoutInfo& info : layouts) {
            // The one pairing left out. The std::string makes this compare the text and not two
            // pointers.
            if (std::string(what) == "MicroPython" && info.layout == CLayout::pagesMsb) continue;
            for (const bool framed : {false, true}) {
                Artwork artwork;
                // The two frames come from different numbers, so that frames swapped or repeated
                // by a writer or the reader would show.
                artwork.frames = {randomPicture(72)};
                if (framed) artwork.frames.push_back(randomPicture(73));
                artwork.name = "hero";
                artwork.layout = info.layout;
                artwork.framed = framed;
                const ArrayFile file = readArrayText(write(artwork));
                // Must stop the test on a mismatch: the loop below runs over the file's frames and
                // uses the same index in the artwork's.
                ASSERT_EQ(file.frames.size(), artwork.frames.size()) << what;
                for (std::size_t k = 0; k < file.frames.size(); ++k)
                    EXPECT_EQ(file.frames[k], layoutBytes(artwork.frames[k], info.layout))
                        << what << " " << info.name;
                // The reader's layout is optional, so this also fails when the comment was not
                // recognised.
                EXPECT_EQ(file.layout, info.layout) << what;
            }
        }
    }
}

// Feeds the reader text that no writer here made: first spellings it must accept, then faults with
// the exact message for each.
TEST(ArrayText, HandWrittenArraysAndTheirFaults) {
    std::string values;
    // The values count from 0 to 255 three times, two to a line. The last one has a comma too, so
    // the reader must accept a comma before the closing bracket.
    for (int i = 0; i < 768; ++i) values += std::to_string(i % 256) + (i % 2 ? ",\n" : ", ");
    // Decimal and hexadecimal values, comments anywhere, no layout named: the caller's.
    const ArrayFile plain =
        readArrayText("/* art */ const unsigned char x[] = { // the bytes\n" + values + "};");
    EXPECT_EQ(plain.frames.size(), 1U);
    // Entries 255 and 256 are the highest value and the return to 0, which shows that values are
    // neither shifted nor cut.
    EXPECT_EQ(plain.frames[0][255], 255);
    EXPECT_EQ(plain.frames[0][256], 0);
    EXPECT_EQ(plain.layout, std::nullopt);
    // The same values in square brackets, followed by a comment that starts with "#".
    EXPECT_EQ(readArrayText("x = [" + values + "]  # Python\n").frames[0][1], 1);
    // A string is one token, whatever it holds.
    EXPECT_EQ(readArrayText("const char* n = \"/* {1} \\\" \";\nx = {" + values + "};").frames[0][1], 1);

    // Lines and columns count from 1 and point at the start of the offending token: in "x = {1,
    // 256};" the 2 of 256 is the ninth character. A wrong byte count is reported at the closing
    // bracket, and a missing array at the end of the text, which after a final newline is column 1
    // of the next line.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"int width = 96;\n",
         "line 2, column 1: expected an array: \"=\" followed by \"{\", \"[\", \"(\" or \"bytearray(\""},
        {"x = {1, 2, 3};",
         "line 1, column 13: the array holds 3 bytes, not a whole number of 768-byte pictures"},
        {"x = {1, 256};", "line 1, column 9: the value 256 is above 255"},
        {"x = {1, 0x1G};", "line 1, column 9: expected a value, found \"0x1G\""},
        {"x = {1 2};", "line 1, column 8: expected \",\" or a closing bracket, found \"2\""},
        {"x = {1, y};", "line 1, column 9: expected a value, found \"y\""},
        {"x = {1, 2];", "line 1, column 10: expected \"}\", found \"]\""},
        {"x = bytearray[1]", "line 1, column 14: expected \"(\" after bytearray, found \"[\""},
        {"x = {1,\n 2,", "line 2, column 4: expected a value, found the end of the file"},
        // Named where they begin, not at the end of the file.
        {"x = {1,\n /* 2,\n 3 };\n\n", "line 2, column 2: a comment that never ends"},
        {"const char* n = \"x\\\"y;\nx = {1};\n", "line 1, column 17: a string that never ends"},
        {"x = {1, \"2\"};", "line 1, column 9: expected a value, found a string"},
    };
    for (const auto& [text, message] : cases) {
        // A lambda cannot capture a structured binding before C++20, so the text gets an ordinary
        // reference.
        const std::string& source = text;
        EXPECT_EQ(errorOf([&] { readArrayText(source); }), message) << text;
    }
}

TEST(Assembly, EachDialectReadsBackAndHandWrittenSpellingsToo) {
    // Two frames in the pagesMsb layout, so the reader has to split the data into pictures and
    // take the layout from the text.
    const Artwork artwork{
        {randomPicture(74), randomPicture(75)}, "hero", CLayout::pagesMsb, 1, true, "hero.s"};
    // The dialects differ in data directive, hexadecimal notation, word for constants and flags,
    // and one reader must take them all without being told which it gets.
    for (const Dialect& dialect : {Dialect{true, ".byte", HexNotation::dollar, "="},
                                   Dialect{false, "DEFB", HexNotation::hSuffix, "EQU"},
                                   Dialect{true, "defb", HexNotation::cPrefix, "equ", true},
                                   Dialect{true, ".db", HexNotation::cPrefix, ".equ", false, true}}) {
        const ArrayFile file = readAssembly(writeAssembly(artwork, dialect, "use it"));
        // Stops here on a wrong count, as the next line uses the second frame.
        ASSERT_EQ(file.frames.size(), 2U) << dialect.directive;
        // The second frame matches only if the data was split after exactly 768 bytes.
        EXPECT_EQ(file.frames[1], layoutBytes(artwork.frames[1], CLayout::pagesMsb)) << dialect.directive;
        EXPECT_EQ(file.layout, CLayout::pagesMsb);
    }
    // A label on the line of its data, several directives, constants, any count a line.
    std::string text = "; sprite\nsize = 768\nSIZE2 EQU 768\n.equ s3 = 768\nsprite: !8 $01, 2 ;first\n";
    // The text so far gives bytes 0 and 1, and this line gives byte 2. The constants of 768 must
    // not count as data.
    text += "        !byte 0x03\n";
    // Bytes 3 to 767 bring the total to 768, one picture. The lines alternate between two
    // directives, one in capitals, and 0FFh is 255 in the suffix notation.
    for (int i = 3; i < 768; ++i) text += std::string(i % 3 == 0 ? "  dc.b " : "  .BYT ") + "0FFh\n";
    const ArrayFile file = readAssembly(text);
    ASSERT_EQ(file.frames.size(), 1U);
    // Bytes 0, 2 and 767 come from three different directives and three notations: $01, 0x03 and
    // 0FFh.
    EXPECT_EQ(file.frames[0][0], 1);
    EXPECT_EQ(file.frames[0][2], 3);
    EXPECT_EQ(file.frames[0][767], 255);

    // A fault in a token gives line and column. A wrong total belongs to no single token, so it
    // gives only a line, the last one before the final newline. No data at all counts as a wrong
    // total too.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"  .word $0001\n", "line 1, column 3: expected a label or a data directive, found \".\""},
        {"hero  lda #1\n",
         "line 1, column 7: expected a data directive (.byte, .byt, !byte, dc.b, db, .db or defb), "
         "found \"l\""},
        {"  db 1 2\n", "line 1, column 8: expected \",\", found \"2\""},
        {"  db 1,$100\n", "line 1, column 8: the value $100 is above 255"},
        {"  db 1,2\n  db 3\n", "line 2: the data holds 3 bytes, not a whole number of 768-byte pictures"},
        {"; nothing\n", "line 1: the data holds 0 bytes, not a whole number of 768-byte pictures"},
    };
    for (const auto& [bad, message] : cases) {
        const std::string& source = bad;
        // The whole message is compared, so a change in its wording or position has to be made
        // here as well.
        EXPECT_EQ(errorOf([&] { readAssembly(source); }), message) << bad;
    }
}

}  // namespace
}  // namespace nubrix::convert
