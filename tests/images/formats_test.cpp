/*
 * Tests the PNG, PBM, XBM and BMP readers and writers against each other and against bytes built
 * by hand. A reader turns a file into a GreyImage with one level from 0 to 255 a pixel, and
 * renderBitmap turns those levels into the 768-byte Bitmap, where a set bit is a lit pixel and the
 * high bit is the leftmost. Round trips run a writer, its reader and asBitmap in that order; the
 * invert flag exists on both sides and cancels out when both use it. Error tests compare full
 * messages, so wording, counts and positions are fixed here too.
 */
#include <gtest/gtest.h>
#include <png.h>

#include "images/bmp_format.h"
#include "images/pbm_format.h"
#include "images/png_format.h"
#include "support/png_samples.h"
#include "images/render.h"
#include "support/converter_helpers.h"
#include "images/xbm_format.h"

namespace nubrix::convert {
namespace {

using testing::encodePng;
using testing::errorOf;
using testing::PngSample;
using testing::randomPicture;

// The lit pixels of a reader's picture, as the bitmap they make.
Bitmap asBitmap(const GreyImage& image) { return renderBitmap(image, {}); }

// Takes its argument by value, so the caller's picture stays as it was. The cast is needed because
// ~ works on an int: ~0x0F is a negative number until it is cut back to 0xF0.
Bitmap inverted(Bitmap bitmap) {
    for (auto& byte : bitmap) byte = static_cast<std::uint8_t>(~byte);
    return bitmap;
}

TEST(RoundTrip, EachFormatGivesBackTheSameBytes) {
    for (unsigned seed = 0; seed < 10; ++seed) {
        const Bitmap picture = randomPicture(seed);
        for (const bool invert : {false, true}) {
            // The same flag goes to the writer and the reader. With true on both sides the two
            // swaps cancel, so the expected picture is the same in both passes of the loop.
            EXPECT_EQ(asBitmap(readPng(writePng(picture, 1, invert), invert)), picture) << seed;
            EXPECT_EQ(asBitmap(readPbm(writePbm(picture, invert), invert)), picture) << seed;
            EXPECT_EQ(asBitmap(readXbm(writeXbm(picture, "p", invert), invert)), picture) << seed;
        }
        // Written inverted and read plainly, every pixel swaps.
        EXPECT_EQ(asBitmap(readPng(writePng(picture, 1, true), false)), inverted(picture));
        EXPECT_EQ(asBitmap(readPbm(writePbm(picture, true), false)), inverted(picture));
        EXPECT_EQ(asBitmap(readXbm(writeXbm(picture, "p", true), false)), inverted(picture));
    }
}

TEST(RoundTrip, AScaledPreviewFitsBackToThePicture) {
    const Bitmap picture = randomPicture(11);
    const GreyImage preview = readPng(writePng(picture, 3, false), false);
    // Scale 3 makes a 3 x 3 block of each pixel: 96 x 3 = 288 and 64 x 3 = 192.
    EXPECT_EQ(preview.width, 288);
    EXPECT_EQ(preview.height, 192);
    RenderOptions fit;
    // The preview is larger than the bitmap, so it has to be fitted; each 3 x 3 block holds a
    // single level and comes back as the one pixel it was made from.
    fit.fit = true;
    EXPECT_EQ(renderBitmap(preview, fit), picture);
}

TEST(Pbm, TheRawFileIsTheBitmapBehindAHeader) {
    const Bitmap picture = randomPicture(12);
    // Lit pixels are stored as 1 bits in the same order as in Bitmap, and 96 pixels fill 12 whole
    // bytes, so the raster needs neither padding nor flipped bits.
    EXPECT_EQ(writePbm(picture, false), "P4\n96 64\n" + testing::bytesOf(picture));
}

TEST(Pbm, PlainAndRawWithCommentsAndOddWidths) {
    // Digits in a plain raster may stand apart or touch, as in "011", and a 1 becomes level 255.
    // Comments are skipped both between header fields and after the last one.
    const GreyImage plain = readPbm("P1\n# a comment\n3 2 # more\n1 0 1\n011", false);
    ASSERT_EQ(plain.width, 3);
    ASSERT_EQ(plain.height, 2);
    EXPECT_EQ(plain.levels, (std::vector<std::uint8_t>{255, 0, 255, 0, 255, 255}));
    // Rows of a raw file are filled up to a whole byte; the filler bits are not pixels.
    const GreyImage raw = readPbm(std::string("P4 10\t2\n\xC0\xFF\x3F\x40", 12), false);
    // Ten pixels take two bytes a row. The first row is C0 FF: C0 gives two lit pixels and six
    // dark, the top two bits of FF give two more lit ones, and its other six bits are filler. They
    // are set on purpose, so a reader that took them for pixels would shift the second row.
    ASSERT_EQ(raw.width, 10);
    EXPECT_EQ(raw.levels, (std::vector<std::uint8_t>{255, 255, 0,   0,   0,   0,   0,   0,   255, 255,
                                                     0,   0,   255, 255, 255, 255, 255, 255, 0,   255}));
    EXPECT_EQ(readPbm("P1 2 1 10", true).levels, (std::vector<std::uint8_t>{0, 255}));
}

TEST(Pbm, BadFilesAreRefused) {
    // Sizes are judged from the header alone: the 100000 x 100000 file has no raster, yet the size
    // is what gets reported. The 20-digit width does not fit in 64 bits; the message shows
    // 1099511627776, which is 2^40, so the number is capped rather than wrapped round to a small
    // width that might pass. The bad character at index 11 is reported as byte 12, counting from
    // 1.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"P2\n2 2\n", "not a PBM file: it must begin with P1 (plain) or P4 (raw)"},
        {"P", "not a PBM file: it must begin with P1 (plain) or P4 (raw)"},
        {"P12 2 2\n", "not a PBM file: it must begin with P1 (plain) or P4 (raw)"},
        {"P4\nx 2\n", "the PBM header has no width"},
        {"P4\n8\n", "the PBM header has no height"},
        {"P4\n0 2\n", "the picture is 0 x 2 pixels, which is empty"},
        {"P4\n100000 100000\n",
         "the picture is 100000 x 100000 pixels, more than can be read (16777216 pixels, 65536 a side)"},
        {"P4\n99999999999999999999 1\n",
         "the picture is 1099511627776 x 1 pixels, more than can be read (16777216 pixels, 65536 a "
         "side)"},
        {"P4\n16 2", "the PBM header does not end in a blank after the height"},
        {"P4\n16 2\n\x01\x02\x03", "the PBM raster ends after 3 of its 4 bytes"},
        {"P1\n2 2\n1 0 1", "the PBM raster ends after 3 of its 4 pixels"},
        {"P1\n2 2\n1 0 2 1", "the PBM raster holds a character other than 0 or 1 at byte 12"},
    };
    for (const auto& [file, message] : cases) {
        const std::string& bytes = file;
        EXPECT_EQ(errorOf([&] { readPbm(bytes, false); }), message) << file;
    }
}

TEST(Xbm, TheWrittenFileAsX11HasIt) {
    Bitmap picture{};
    picture[0] = 0x80;  // the top-left pixel: bit 0 of XBM's first byte
    // The two rightmost pixels of the last row. XBM keeps the leftmost pixel in the lowest bit, so
    // the byte is mirrored: 0x03, binary 00000011, is written as 0xc0, binary 11000000.
    picture[767] = 0x03;
    const std::string xbm = writeXbm(picture, "hero", false);
    // The three heading lines are 22, 23 and 37 characters long, 82 together, so the array's first
    // values start at offset 82. A name of another length would move both offsets.
    EXPECT_EQ(xbm.substr(0, 82),
              "#define hero_width 96\n#define hero_height 64\nstatic unsigned char hero_bits[] = {\n");
    EXPECT_EQ(xbm.substr(82, 14), "   0x01, 0x00,");
    EXPECT_EQ(xbm.substr(xbm.size() - 8), " 0xc0};\n");
}

TEST(Xbm, OtherSizesHotSpotsAndComments) {
    const GreyImage image = readXbm(
        "/* made elsewhere */\n#define odd_width 9\n#define odd_height 2\n#define odd_x_hot 1\n"
        "#define odd_y_hot 1\nstatic const char odd_bits[] = {\n  0x01, 0x01, // first row\n  0xFE, "
        "0X00, };\n",
        false);
    ASSERT_EQ(image.width, 9);
    ASSERT_EQ(image.height, 2);
    // A width of 9 takes two bytes a row, lowest bit first. 0x01, 0x01 lights pixels 0 and 8;
    // 0xFE, 0x00 lights pixels 1 to 7 and leaves pixel 8 dark.
    EXPECT_EQ(image.levels, (std::vector<std::uint8_t>{255, 0, 0, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 255,
                                                       255, 255, 255, 0}));
}

TEST(Xbm, BadFilesAreRefused) {
    const std::string head = "#define a_width 8\n#define a_height 2\n";
    // An array that is too short is reported at its closing brace, and one that is too long at the
    // first extra value. The oversized picture in the last case has no array at all, so its size
    // must be refused before the array is looked for; that message carries no line or column.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"hello", "line 1, column 1: the XBM file lacks its _width or _height define"},
        {"#define a_width 8\nstatic char a_bits[] = {0};",
         "line 2, column 1: the XBM file lacks its _width or _height define"},
        {"#include <x>\n", "line 1, column 1: expected #define, found \"#include\""},
        {"#define a_depth 8\n",
         "line 1, column 9: expected a define of _width, _height or a hot spot, found \"a_depth\""},
        {"#define a_width x8\n", "line 1, column 17: expected a number, found \"x8\""},
        {head + "static short a_bits[] = {0x0001, 0x0002};",
         "line 3, column 8: 16-bit items (the X10 form) are not read; convert the file to bytes"},
        {head + "static char a_bits[] = {0x01};",
         "line 3, column 29: the array holds 1 bytes, a 8 x 2 picture needs 2"},
        {head + "static char a_bits[] = {0x01, 0x02, 0x03};",
         "line 3, column 37: more than the 2 bytes of a 8 x 2 picture"},
        {head + "static char a_bits[] = {0x01 0x02};",
         "line 3, column 30: expected \",\" or \"}\", found \"0x02\""},
        {head + "static char a_bits[] = {0x100, 0x02};", "line 3, column 25: the value 0x100 is above 255"},
        {head + "static char a_bits[] = {0x01, 0x02",
         "line 3, column 35: expected \",\" or \"}\", found the end of the file"},
        {head + "static char a_bits[]",
         "line 3, column 21: expected the array of bits, found the end of the file"},
        {head + "static char a[] = {1, 2};",
         "line 3, column 19: expected an array declaration \"char name_bits[]\" before \"{\""},
        {"#define a_width 100000\n#define a_height 100000\n",
         "the picture is 100000 x 100000 pixels, more than can be read (16777216 pixels, 65536 a side)"},
    };
    for (const auto& [file, message] : cases) {
        // A lambda cannot capture a structured binding before C++20, so the name bound by the loop
        // gets a plain reference first.
        const std::string& text = file;
        EXPECT_EQ(errorOf([&] { readXbm(text, false); }), message) << file;
    }
}

// A 4 x 1 picture of `sample`'s type whose pixels are dark, light, light, dark.
struct TypeCase {
    // Goes into the failure messages: all the cases expect the same byte, so the values alone
    // would not show which one failed.
    const char* name;
    PngSample sample;
};

TEST(Png, EveryColourTypeAndBitDepth) {
    // Light means a level of at least 128 and at least half opaque. Several cases sit on that
    // edge: grey 4 has 7 and 8, which scale to 119 and 136, and grey 8 has 127 and 128. In the
    // alpha cases a bright pixel with alpha 127 or 0 must come out dark. In "rgb 8" pure green
    // counts as light while pure red and blue are dark, so the channels are weighted, not
    // averaged. The transparent grey 200 would be light by its level and is dark only through its
    // transparency.
    const std::vector<TypeCase> cases{
        {"grey 1", {4, 1, PNG_COLOR_TYPE_GRAY, 1, {0, 1, 1, 0}, {}, {}, false}},
        {"grey 2", {4, 1, PNG_COLOR_TYPE_GRAY, 2, {1, 2, 3, 0}, {}, {}, false}},
        {"grey 4", {4, 1, PNG_COLOR_TYPE_GRAY, 4, {7, 8, 15, 0}, {}, {}, false}},
        {"grey 8", {4, 1, PNG_COLOR_TYPE_GRAY, 8, {127, 128, 255, 0}, {}, {}, false}},
        {"grey 16", {4, 1, PNG_COLOR_TYPE_GRAY, 16, {30000, 40000, 65535, 0}, {}, {}, false}},
        {"grey alpha 8",
         {4, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {255, 127, 200, 128, 255, 255, 255, 0}, {}, {}, false}},
        {"grey alpha 16",
         {4,
          1,
          PNG_COLOR_TYPE_GRAY_ALPHA,
          16,
          {0, 65535, 65535, 40000, 65535, 65535, 65535, 1000},
          {},
          {},
          false}},
        {"rgb 8",
         {4, 1, PNG_COLOR_TYPE_RGB, 8, {255, 0, 0, 255, 255, 255, 0, 255, 0, 0, 0, 255}, {}, {}, false}},
        {"rgb 16",
         {4,
          1,
          PNG_COLOR_TYPE_RGB,
          16,
          {0, 0, 0, 65535, 65535, 65535, 50000, 50000, 50000, 10, 10, 10},
          {},
          {},
          false}},
        {"rgba 8",
         {4,
          1,
          PNG_COLOR_TYPE_RGB_ALPHA,
          8,
          {255, 255, 255, 0, 255, 255, 255, 255, 200, 200, 200, 255, 0, 0, 0, 255},
          {},
          {},
          false}},
        {"palette 2",
         {4,
          1,
          PNG_COLOR_TYPE_PALETTE,
          2,
          {0, 1, 2, 3},
          {{0, 0, 0}, {255, 255, 255}, {180, 180, 180}, {255, 255, 255}},
          {255, 255, 255, 0},
          false}},
        {"palette 8",
         {4, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0, 0, 1}, {{255, 255, 255}, {0, 0, 0}}, {}, false}},
        {"grey 8 with a transparent grey",
         {4, 1, PNG_COLOR_TYPE_GRAY, 8, {200, 255, 255, 200}, {}, {200}, false}},
        {"grey 8 interlaced", {4, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 255, 255, 0}, {}, {}, true}},
    };
    for (const TypeCase& typeCase : cases) {
        const GreyImage image = readPng(encodePng(typeCase.sample), false);
        // A failed ASSERT leaves the test at once, so the cases after it are not run; a failed
        // EXPECT below lets the loop go on.
        ASSERT_EQ(image.width, 4) << typeCase.name;
        ASSERT_EQ(image.height, 1) << typeCase.name;
        const Bitmap bitmap = asBitmap(image);
        // 0x60 is binary 01100000: the leftmost pixel is the high bit, so pixels 1 and 2 are lit.
        // The zeros in the low half also show that nothing is lit to the right of the 4-pixel
        // picture.
        EXPECT_EQ(bitmap[0], 0x60) << typeCase.name;
    }
}

TEST(Png, ThresholdAndInvertOnGreyLevels) {
    // Four pixels as pairs of grey and alpha: 0, 100 and 200 fully opaque, then 255 with alpha
    // 127, just under half.
    const PngSample ramp{4,  1,    PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0, 255, 100, 255, 200, 255, 255, 127}, {},
                         {}, false};
    const GreyImage plain = readPng(encodePng(ramp), false);
    const GreyImage invert = readPng(encodePng(ramp), true);
    // A level equal to the threshold is lit. At 100 the pixels of 100 and 200 are lit, giving
    // 0x60; at 101 only the 200 is left, giving 0x20; at 201 nothing is. The last pixel stays dark
    // even at threshold 1, so its alpha decides before its level does.
    const std::vector<std::pair<int, std::uint8_t>> thresholds{
        {1, 0x60}, {100, 0x60}, {101, 0x20}, {128, 0x20}, {201, 0x00}};
    for (const auto& [threshold, byte] : thresholds) {
        RenderOptions options;
        options.threshold = threshold;
        EXPECT_EQ(renderBitmap(plain, options)[0], byte) << threshold;
    }
    // Dark pixels lit; the one that is not half opaque stays dark either way.
    EXPECT_EQ(asBitmap(invert)[0], 0xC0);
}

// Builds one chunk: data length, type, data and CRC, with both numbers high byte first. The CRC
// covers the type and the data but not the length. With a correct CRC, a test that uses this chunk
// fails or passes on the chunk's content and not on its checksum.
std::string pngChunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : body) {
        // The cast matters where char is signed: a byte such as 0xB1 would otherwise be widened
        // with ones and change the upper 24 bits of the CRC.
        crc ^= static_cast<std::uint8_t>(c);
        // 0 - (crc & 1) is all ones when the low bit is set and zero when it is not, so the
        // constant is applied only when a 1 is shifted out.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    crc ^= 0xFFFFFFFF;
    std::string chunk;
    for (const std::uint32_t value : {static_cast<std::uint32_t>(data.size())})
        for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>((value >> shift) & 0xFF);
    chunk += body;
    for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>((crc >> shift) & 0xFF);
    return chunk;
}

// A PNG file that claims `width` x `height` 8-bit grey pixels, with a few bytes of data only.
std::string pngClaiming(std::uint32_t width, std::uint32_t height) {
    std::string header;
    for (const std::uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>((value >> shift) & 0xFF);
    // The rest of IHDR: bit depth 8, then zeros for grey, the compression method, the filter
    // method and no interlacing. The length 5 keeps the zero bytes.
    header += std::string("\x08\x00\x00\x00\x00", 5);
    // "xyz" is not valid compressed data, so the size error is seen only if the reader checks the
    // dimensions before it decodes any pixels.
    return "\x89PNG\r\n\x1A\n" + pngChunk("IHDR", header) + pngChunk("IDAT", "xyz") + pngChunk("IEND", "");
}

TEST(Png, BadFilesAreRefused) {
    const std::string good =
        encodePng({96, 64, PNG_COLOR_TYPE_GRAY, 8, std::vector<std::uint16_t>(96 * 64, 255), {}, {}, false});
    EXPECT_EQ(errorOf([&] { readPng(pngClaiming(2000000000, 2000000000), false); }),
              "the picture is 2000000000 x 2000000000 pixels, more than can be read (16777216 pixels, "
              "65536 a side)");
    // Each side is well under 65536, but 5000 x 4000 is 20000000 pixels, above 16777216, so this
    // case tests the pixel limit on its own.
    EXPECT_EQ(errorOf([&] { readPng(pngClaiming(5000, 4000), false); }),
              "the picture is 5000 x 4000 pixels, more than can be read (16777216 pixels, 65536 a side)");
    EXPECT_EQ(errorOf([&] { readPng(".DB $00,$00\r\n", false); }),
              "not a PNG file: it does not begin with the PNG signature");
    EXPECT_EQ(errorOf([&] { readPng(good.substr(0, 4), false); }),
              "not a PNG file: it does not begin with the PNG signature");
    // Twenty bytes hold the signature, the length and type of IHDR, and its width: the signature
    // check passes and the file ends inside the first chunk.
    EXPECT_EQ(errorOf([&] { readPng(good.substr(0, 20), false); }),
              "a damaged PNG file: the file ends early");
    // IEND takes the last 12 bytes, so cutting 20 also removes the end of the chunk before it.
    EXPECT_EQ(errorOf([&] { readPng(good.substr(0, good.size() - 20), false); }),
              "a damaged PNG file: the file ends early");
    std::string damaged = good;
    // IHDR's data ends at offset 28 and its stored CRC fills 29 to 32. The change hits the CRC
    // itself, so width, height and type are still valid and only the checksum comparison can fail.
    damaged[30] = static_cast<char>(damaged[30] ^ 0x55);  // inside IHDR: its CRC no longer fits
    EXPECT_EQ(errorOf([&] { readPng(damaged, false); }), "a damaged PNG file: IHDR: CRC error");
}

// One rule for every file: the samples as stored. A gamma, chromaticity, sRGB or ICC chunk changes
// nothing, and a colour file converts as the grey file of the same levels.
TEST(Png, TheStoredSamplesCountWhateverTheChunksSay) {
    std::vector<std::uint16_t> grey;
    std::vector<std::uint16_t> rgb;
    for (int x = 0; x < 96; ++x) {
        const auto level = static_cast<std::uint16_t>(100 + x / 2);  // 100 to 147, across 128
        grey.push_back(level);
        rgb.insert(rgb.end(), {level, level, level});
    }
    const std::string greyFile = encodePng({96, 1, PNG_COLOR_TYPE_GRAY, 8, grey, {}, {}, false});
    const std::string rgbFile = encodePng({96, 1, PNG_COLOR_TYPE_RGB, 8, rgb, {}, {}, false});
    // The 8-byte signature plus the IHDR chunk: 4 for the length, 4 for the type, 13 for the data
    // and 4 for the CRC. IHDR must come first and colour chunks must precede the pixel data, so
    // this is where they are inserted.
    const std::size_t afterHeader = 8 + 25;
    const std::string gamma("\x00\x00\xB1\x8F", 4);  // 1 / 2.2
    std::string chromaticities(32, '\x10');
    // A profile name, its ending zero and compression method 0, followed by bytes that are no
    // compressed profile. The picture must still be read, so a broken profile is no reason to
    // refuse the file.
    const std::string profile = std::string("p\0\0", 3) + "not a profile";
    for (const std::string& file : {greyFile, rgbFile}) {
        std::string marked = file;
        marked.insert(afterHeader, pngChunk("gAMA", gamma) + pngChunk("cHRM", chromaticities) +
                                       pngChunk("sRGB", std::string(1, '\0')) + pngChunk("iCCP", profile));
        EXPECT_EQ(asBitmap(readPng(marked, false)), asBitmap(readPng(greyFile, false)));
    }
    // Byte 0 covers pixels 0 to 7 with levels 100 to 103, all dark. Byte 7 covers pixels 56 to 63
    // with levels 128 to 131, all lit. A gamma correction that moved the levels would shift this
    // edge.
    EXPECT_EQ(asBitmap(readPng(greyFile, false))[0], 0x00);
    EXPECT_EQ(asBitmap(readPng(greyFile, false))[7], 0xFF);
    // Orange is grey 126 by its stored values, though brighter than half in linear light.
    std::vector<std::uint16_t> orange;
    for (int x = 0; x < 96; ++x) orange.insert(orange.end(), {255, 100, 0});
    std::string orangeFile = encodePng({96, 1, PNG_COLOR_TYPE_RGB, 8, orange, {}, {}, false});
    orangeFile.insert(afterHeader, pngChunk("gAMA", gamma));
    // 126 fits weights of about 0.21 for red and 0.72 for green: 0.2126 x 255 + 0.7152 x 100 is
    // 125.7. It lies just under the default threshold of 128, so even a slight brightening would
    // turn orange from dark to lit.
    EXPECT_EQ(readPng(orangeFile, false).levels, std::vector<std::uint8_t>(96, 126));
}

}  // namespace
}  // namespace nubrix::convert

namespace nubrix::convert {
namespace {

// A 1-bit BMP of `width` x `height` as other programs write them: `rows` top row first, each
// already padded to 4 bytes; `core` for the OS/2 header, `topDown` for a negative height.
std::string bmpFile(int width, int height, const std::string& rows, bool core, bool topDown,
                    const std::string& palette) {
    // Appends the low `size` bytes of `value`, lowest first, as BMP stores its numbers. A negative
    // height comes out in two's complement, which is how a top-down file is marked.
    const auto put = [](std::string& to, long value, int size) {
        for (int i = 0; i < size; ++i) to += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    std::string header;
    // The 12-byte header has 2-byte sizes and no form for a negative height here, so `core` goes
    // together with `topDown` false; otherwise the row order would not match the header.
    if (core) {
        put(header, 12, 4);
        put(header, width, 2);
        put(header, height, 2);
        put(header, 1, 2);
        put(header, 1, 2);
    } else {
        put(header, 40, 4);
        put(header, width, 4);
        put(header, topDown ? -height : height, 4);
        put(header, 1, 2);
        put(header, 1, 2);
        // Six zero fields bring the header to its 40 bytes. The first is the compression, where 0
        // means none.
        for (int i = 0; i < 6; ++i) put(header, 0, 4);
    }
    std::string file = "BM";
    put(file, static_cast<long>(14 + header.size() + palette.size() + rows.size()), 4);
    put(file, 0, 4);
    // Where the pixels start, counted from the beginning of the file: 14 bytes of file header,
    // then the picture header and the palette.
    put(file, static_cast<long>(14 + header.size() + palette.size()), 4);
    // `rows` must divide evenly by `height`. For the 10 x 2 picture 8 bytes make two rows of 4,
    // and bytes 4 to 7 are written before bytes 0 to 3.
    std::string stored = rows;
    if (!topDown) {
        // Bottom-up: the last row first.
        const std::size_t rowBytes = rows.size() / static_cast<std::size_t>(height);
        stored.clear();
        for (int y = height - 1; y >= 0; --y)
            stored += rows.substr(static_cast<std::size_t>(y) * rowBytes, rowBytes);
    }
    return file + header + palette + stored;
}

TEST(Bmp, WrittenAndReadBackEitherWayRound) {
    const Bitmap picture = randomPicture(81);
    for (const bool invert : {false, true}) {
        const std::string file = writeBmp(picture, invert);
        // File header, picture header, two palette entries of 4 bytes and the pixels. A row of 96
        // pixels is 12 bytes, already a multiple of 4, so no padding is added.
        EXPECT_EQ(file.size(), 14U + 40U + 8U + 768U);
        EXPECT_EQ(asBitmap(readBmp(file, invert)), picture);
        EXPECT_EQ(asBitmap(readBmp(file, !invert)), inverted(picture));
    }
}

TEST(Bmp, OtherHeadersOrdersPalettesAndWidths) {
    // 10 x 2: row 0 lights pixels 0, 1 and 9; row 1 pixel 2. Rows padded to 4 bytes.
    const std::string rows = std::string("\xC0\x40\x00\x00\x20\x00\x00\x00", 8);
    const std::string blackWhite("\x00\x00\x00\x00\xFF\xFF\xFF\x00", 8);
    const std::vector<std::uint8_t> lit{255, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0};
    for (const bool topDown : {false, true}) {
        EXPECT_EQ(readBmp(bmpFile(10, 2, rows, false, topDown, blackWhite), false).levels, lit) << topDown;
    }
    // The short header goes with palette entries of 3 bytes instead of 4, so black and white take
    // 6 bytes.
    EXPECT_EQ(readBmp(bmpFile(10, 2, rows, true, false, std::string("\0\0\0\xFF\xFF\xFF", 6)), false).levels,
              lit);
    // A palette of white then dark blue: the 1 bits are the dark ones.
    const GreyImage swapped =
        readBmp(bmpFile(10, 2, rows, false, false, std::string("\xFF\xFF\xFF\0\x80\0\0\0", 8)), false);
    // Palette entries are stored blue first, so 80 00 00 is blue 128 and weighs in at about 0.0722
    // x 128 = 9. Pixel 0 has a 1 bit and takes that entry, while pixel 2 has a 0 bit and is white:
    // the palette sets the level, not the bit.
    EXPECT_EQ(swapped.levels[0], 9);
    EXPECT_EQ(swapped.levels[2], 255);
}

TEST(Bmp, BadFilesAreRefused) {
    const std::string good = writeBmp(randomPicture(82), false);
    std::string deep = good;
    // With the picture header starting at offset 14, the bits per pixel are at 28 and the
    // compression at 30. Only the low byte is changed, as the higher ones are zero already.
    deep[28] = 24;
    std::string packed = good;
    packed[30] = 1;
    std::string header = good;
    header[14] = 64;
    // The header length is stored low byte first: 64 + 1 x 256 = 320, the number in the message.
    header[15] = 1;
    // The cuts follow the layout: the header ends at byte 54 and the palette at 62, so 40 bytes
    // stop inside the first and 58 inside the second, and dropping the last byte leaves 767 of the
    // pixels.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"BM", "not a BMP file: it does not begin with BM and a header"},
        {"GIF89a" + std::string(40, '\0'), "not a BMP file: it does not begin with BM and a header"},
        {good.substr(0, 40), "the BMP file ends inside its header"},
        {good.substr(0, 58), "the BMP file ends inside its palette"},
        {good.substr(0, good.size() - 1), "the BMP pixels end after 767 of their 768 bytes"},
        {deep, "a BMP of 24 bits a pixel; only BMP files of 1 bit a pixel are read"},
        {packed, "a compressed BMP, which is not read"},
        {header, "a BMP header of 320 bytes, which is not read"},
    };
    for (const auto& [file, message] : cases) {
        const std::string& bytes = file;
        EXPECT_EQ(errorOf([&] { readBmp(bytes, false); }), message);
    }
}

}  // namespace
}  // namespace nubrix::convert
