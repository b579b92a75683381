// The PNG reader's two ways, compared: the fast path must take only files libpng reads, and give
// libpng's pixels; every file it hands on gives libpng's pixels or refusal.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "images/convert_error.h"
#include "images/png_format.h"
#include "support/png_samples.h"

namespace nubrix::convert {
namespace {

using testing::channels;
using testing::encodePng;
using testing::PngSample;

// A picture, or the message it was refused with.
struct Outcome {
    // Empty when the picture was read. After a refusal the image keeps its default value, so two
    // refusals with the same message compare equal.
    std::string refusal;
    GreyImage image;
};

// Runs one reader and turns a ConvertError into a refusal that can be compared. An exception of
// another type passes through and fails the test.
template <typename Read>
Outcome outcomeOf(const Read& read) {
    Outcome outcome;
    try {
        outcome.image = read();
    } catch (const ConvertError& error) {
        outcome.refusal = error.what();
    }
    return outcome;
}

::testing::AssertionResult same(const Outcome& a, const Outcome& b) {
    // Messages come first, so a picture against a refusal is reported as '' against the message,
    // and two refusals must agree word for word.
    if (a.refusal != b.refusal)
        return ::testing::AssertionFailure() << "'" << a.refusal << "' against '" << b.refusal << "'";
    // The size is compared as well as the levels, since a 2 x 3 and a 3 x 2 picture can hold equal
    // lists of levels.
    if (a.image.width != b.image.width || a.image.height != b.image.height ||
        a.image.levels != b.image.levels || a.image.opaque != b.image.opaque)
        return ::testing::AssertionFailure() << "other pixels";
    return ::testing::AssertionSuccess();
}

// The reader gives what libpng alone gives, and the fast path, where it takes the file, gives
// libpng's picture. Whether the fast path took it.
bool expectSamePaths(const std::string& file, const std::string& what) {
    // Set when the fast path takes the file for either value of invert. Callers that need the file
    // taken wrap the call in EXPECT_TRUE; the others ask just for agreement.
    bool taken = false;
    for (const bool invert : {false, true}) {
        // libpng's outcome is the reference for both comparisons in this round.
        const Outcome libpng = outcomeOf([&] { return readPngByLibpng(file, invert); });
        EXPECT_TRUE(same(outcomeOf([&] { return readPng(file, invert); }), libpng)) << what;
        // Called outside outcomeOf: the fast path declines a file with an empty optional, and an
        // exception from it is not turned into a refusal here.
        const std::optional<GreyImage> fast = readPngFast(file, invert);
        if (!fast) continue;
        taken = true;
        // The empty refusal on the left makes this fail when the fast path takes a file that
        // libpng refuses, as well as when the pixels differ.
        EXPECT_TRUE(same(Outcome{"", *fast}, libpng)) << what << " (the fast path's)";
    }
    return taken;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A chunk without its length and CRC. fileOf works both out again, so a test may change the type
// or the data freely.
struct Chunk {
    std::string type;
    std::string data;
};

// Splits a PNG into its chunks, starting past the 8-byte signature. Each chunk takes 12 bytes
// besides its data: length, type and CRC, four each. An IHDR of 13 data bytes at 8 therefore puts
// the next chunk at 33. The CRC is skipped unchecked.
std::vector<Chunk> chunksOf(const std::string& file) {
    std::vector<Chunk> chunks;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        std::uint32_t length = 0;
        // The length is big-endian. The cast to an unsigned byte keeps a char of 0x80 or more from
        // being sign-extended into the higher bits.
        for (int i = 0; i < 4; ++i)
            length = length << 8 | static_cast<std::uint8_t>(file[at + static_cast<std::size_t>(i)]);
        chunks.push_back({file.substr(at + 4, 4), file.substr(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

// Four bytes, the highest first, as PNG's numbers and zlib's Adler-32 are stored: 259 gives 00 00
// 01 03.
std::string bigEndian(std::uint32_t value) {
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xFF);
    return bytes;
}

// The reverse of chunksOf. Lengths and CRCs are made to fit whatever the chunks hold, so a reader
// gets past the CRC check to the rules about order and content.
std::string fileOf(const std::vector<Chunk>& chunks) {
    std::string file = "\x89PNG\r\n\x1A\n";
    for (const Chunk& chunk : chunks) {
        // The CRC covers the type and the data but not the length, hence the joined string.
        const std::string body = chunk.type + chunk.data;
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
        file += bigEndian(static_cast<std::uint32_t>(chunk.data.size())) + body + bigEndian(crc);
    }
    return file;
}

// A whole zlib stream, with header and Adler-32. Level 0 stores the bytes uncompressed, 9
// compresses hardest.
std::string compressed(const std::string& raw, int level = 6) {
    std::vector<Bytef> out(compressBound(static_cast<uLong>(raw.size())));
    // Goes in as the room in the buffer and comes back as the length of the stream.
    uLongf size = out.size();
    compress2(out.data(), &size, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
              level);
    return {reinterpret_cast<const char*>(out.data()), size};
}

std::string inflated(const std::string& data) {
    // Zeroed, so that zlib finds null allocators and uses its own.
    z_stream stream{};
    inflateInit(&stream);
    // Room for 1 MiB, the most this can return. The damage bases need far less: 9 x 5 pixels of
    // 16-bit RGBA are 5 rows of 73 bytes, 365 in all.
    std::string raw(1 << 20, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(raw.data());
    stream.avail_out = static_cast<uInt>(raw.size());
    inflate(&stream, Z_FINISH);
    raw.resize(stream.total_out);
    inflateEnd(&stream);
    return raw;
}

// A picture of random size and samples; a palette of random length with random alphas, or a
// transparent grey or colour taken from the samples.
PngSample randomSample(std::mt19937& random, int colourType, int depth, int filters, bool interlaced) {
    // A number from 0 to n - 1; n must be above 0. It uses the engine's output directly, which the
    // standard fixes for a seed, while the library's distributions may differ between
    // implementations.
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    PngSample sample;
    // Never zero. Many widths leave a partly filled last byte at depths under 8, and widths up to
    // 4 leave Adam7's second pass empty.
    sample.width = 1 + below(37);
    sample.height = 1 + below(23);
    sample.colourType = colourType;
    sample.bitDepth = depth;
    sample.interlaced = interlaced;
    sample.filters = filters;
    const int largest = (1 << depth) - 1;
    const std::size_t count = static_cast<std::size_t>(sample.width * sample.height * channels(colourType));
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        // From one entry to as many as the depth can index: at depth 2, 1 to 4.
        const int entries = 1 + below(largest + 1);
        for (int i = 0; i < entries; ++i)
            sample.palette.push_back({static_cast<std::uint8_t>(below(256)),
                                      static_cast<std::uint8_t>(below(256)),
                                      static_cast<std::uint8_t>(below(256))});
        // The count is drawn once, from none to one for each entry. Palette entries past the end
        // of the list are opaque by PNG's rules.
        for (int i = below(entries + 1); i > 0; --i)
            sample.transparency.push_back(static_cast<std::uint16_t>(below(256)));
        // Indices stay inside the palette here; a later test cuts the palette to get indices
        // beyond it.
        for (std::size_t i = 0; i < count; ++i)
            sample.samples.push_back(static_cast<std::uint16_t>(below(entries)));
        return sample;
    }
    // Few levels now and then, so that filters and transparency meet repeats.
    const int levels = below(2) == 0 ? std::min(largest, 3) : largest;
    // Spreads the levels over the whole range: at depth 8 with levels 3 the step is 255 / 3 = 85,
    // giving samples 0, 85, 170 and 255.
    for (std::size_t i = 0; i < count; ++i)
        sample.samples.push_back(
            static_cast<std::uint16_t>(below(levels + 1) * (largest / std::max(levels, 1))));
    // Taking the first pixel's value makes sure that at least one pixel is transparent. The draw
    // stands before the type test, so it uses up a random number for the other types here too.
    if (below(2) == 0 && colourType == PNG_COLOR_TYPE_GRAY) sample.transparency = {sample.samples[0]};
    if (below(2) == 0 && colourType == PNG_COLOR_TYPE_RGB)
        sample.transparency = {sample.samples[0], sample.samples[1], sample.samples[2]};
    return sample;
}

// A colour type and a bit depth that PNG allows together.
struct Kind {
    int colourType;
    int depth;
};

// The fifteen pairs PNG permits. The order matters in one place: damageBases()[0] is the file of
// the first entry, 1-bit grey, and its IHDR is used as an extra chunk below.
const std::vector<Kind> everyKind = {
    {PNG_COLOR_TYPE_GRAY, 1},        {PNG_COLOR_TYPE_GRAY, 2},       {PNG_COLOR_TYPE_GRAY, 4},
    {PNG_COLOR_TYPE_GRAY, 8},        {PNG_COLOR_TYPE_GRAY, 16},      {PNG_COLOR_TYPE_GRAY_ALPHA, 8},
    {PNG_COLOR_TYPE_GRAY_ALPHA, 16}, {PNG_COLOR_TYPE_RGB, 8},        {PNG_COLOR_TYPE_RGB, 16},
    {PNG_COLOR_TYPE_RGB_ALPHA, 8},   {PNG_COLOR_TYPE_RGB_ALPHA, 16}, {PNG_COLOR_TYPE_PALETTE, 1},
    {PNG_COLOR_TYPE_PALETTE, 2},     {PNG_COLOR_TYPE_PALETTE, 4},    {PNG_COLOR_TYPE_PALETTE, 8},
};

// Real files first, then the converter's own output. The folders are found from the source
// directory, so the working directory of the test does not matter.
TEST(PngPaths, TheCorpusAndTheTestsFilesReadAlikeByBoth) {
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"tests/corpus/png", "data/icons", "docs"})
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(NUBRIX_SOURCE_DIR) / folder))
            if (entry.path().extension() == ".png") files.push_back(entry.path());
    // Without this, emptied folders would leave nothing compared.
    ASSERT_GE(files.size(), 6U);
    int taken = 0;
    for (const auto& path : files) taken += expectSamePaths(readFile(path), path.string()) ? 1 : 0;
    // Single files may be left to libpng, but at least six have to go the fast way.
    EXPECT_GE(taken, 6) << "the fast path took too few of them to compare";
    // The converter's own PNGs, and the reader's older test files.
    Bitmap picture{};
    // The cast wraps the product at 256: index 7 gives 259, stored as 3. As 37 is odd, 256
    // neighbouring indices give 256 different values.
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 37);
    for (const int scale : {1, 3})
        EXPECT_TRUE(
            expectSamePaths(writePng(picture, scale, false), "written at scale " + std::to_string(scale)));
    EXPECT_TRUE(expectSamePaths(writePngSheet({picture, picture, picture}, 2, 1, true), "a sheet"));
    std::vector<std::uint8_t> rgb(30 * 20 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 11);
    EXPECT_TRUE(expectSamePaths(writeRgbPng(30, 20, rgb), "RGB"));
}

// Bits of a deflate stream, the first in the lowest bit; a Huffman code's highest bit first.
struct BitWriter {
    std::string bytes;
    // Bits filled in the last byte. It starts at 8, as if a byte were full, so that the first bit
    // written adds one.
    int used = 8;
    // Writes the lowest bit first, as deflate wants for its plain fields: put(1, 1) and then
    // put(1, 2) write the bits 1, 1, 0, which leave 0x03 in the byte.
    void put(unsigned value, int count) {
        for (int i = 0; i < count; ++i, ++used) {
            if (used == 8) {
                bytes += '\0';
                used = 0;
            }
            bytes.back() = static_cast<char>(bytes.back() | static_cast<char>(((value >> i) & 1) << used));
        }
    }
    // Huffman codes go the other way round, so the bits are passed on singly from the top. After
    // those three bits, code(0x30, 8) adds 0, 0, 1, 1, 0 to the first byte, making it 0x63, and
    // puts its last three bits into the next.
    void code(unsigned value, int length) {
        for (int i = length - 1; i >= 0; --i) put((value >> i) & 1, 1);
    }
};

// A stream zlib refuses, and so libpng, though some inflaters read it: a length of the fixed
// code's symbol 286, which no length has. Two zeros, then 258 more if the symbol is taken for 258.
TEST(PngPaths, AStreamOnlyALenientInflaterReadsIsRefused) {
    BitWriter bits;
    bits.put(1, 1);          // the last block
    bits.put(1, 2);          // of the fixed code
    bits.code(0x30, 8);      // literal 0: the row's filter
    bits.code(0x30, 8);      // literal 0
    // In the fixed code the symbols 280 to 287 have the eight-bit codes 0xC0 to 0xC7.
    bits.code(0xC0 + 6, 8);  // 286
    bits.code(0, 5);         // distance 1
    bits.code(0, 7);         // the block's end
    // What a lenient inflater would produce: 2 zeros and 258 more. With their true Adler-32 in the
    // file, the checksum gives it no ground for refusal, so the symbol itself has to be noticed.
    const std::string zeros(260, '\0');
    const auto adler = static_cast<std::uint32_t>(
        adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(zeros.data()), 260));
    // 259 x 1 pixels of 8-bit grey, so that a filter byte and 259 samples make the 260 bytes. The
    // length 5 is spelled out because the string holds zero bytes.
    const std::string header = bigEndian(259) + bigEndian(1) + std::string("\x08\x00\x00\x00\x00", 5);
    const std::string file =
        fileOf({{"IHDR", header}, {"IDAT", "\x78\x01" + bits.bytes + bigEndian(adler)}, {"IEND", ""}});
    EXPECT_FALSE(readPngFast(file, false).has_value());
    // The words after "IDAT: " are zlib's own, which shows that the refusal came by way of libpng.
    EXPECT_EQ(outcomeOf([&] { return readPng(file, false); }).refusal,
              "a damaged PNG file: IDAT: invalid literal/length code");
    expectSamePaths(file, "symbol 286");
}

// 15 kinds, 6 filter choices, interlaced or not, 3 rounds: 540 files, the same on each run because
// the seed is fixed.
TEST(PngPaths, RandomFilesOfEveryKindFilterAndInterlace) {
    std::mt19937 random(31);
    const std::vector<std::pair<int, const char*>> filters = {
        {PNG_FILTER_NONE, "none"},   {PNG_FILTER_SUB, "sub"},     {PNG_FILTER_UP, "up"},
        {PNG_FILTER_AVG, "average"}, {PNG_FILTER_PAETH, "Paeth"}, {PNG_ALL_FILTERS, "all"}};
    for (const Kind& kind : everyKind)
        for (const auto& [filter, filterName] : filters)
            for (const bool interlaced : {false, true})
                for (int round = 0; round < 3; ++round) {
                    const PngSample sample =
                        randomSample(random, kind.colourType, kind.depth, filter, interlaced);
                    const std::string what =
                        "type " + std::to_string(kind.colourType) + ", depth " + std::to_string(kind.depth) +
                        ", " + filterName + (interlaced ? ", interlaced " : ", ") +
                        std::to_string(sample.width) + " x " + std::to_string(sample.height);
                    const std::string file = encodePng(sample);
                    // Agreement is not enough for these valid files: the fast path has to take
                    // each of them.
                    EXPECT_TRUE(expectSamePaths(file, what)) << what << ": not taken by the fast path";
                    if (kind.colourType != PNG_COLOR_TYPE_PALETTE) continue;
                    // Indices past the palette's end, which libpng writes no file with.
                    std::vector<Chunk> chunks = chunksOf(file);
                    // Three bytes are one palette entry, so an index of 1 or more now points past
                    // the end. A tRNS chunk keeps its length and may be longer than the palette.
                    for (Chunk& chunk : chunks)
                        if (chunk.type == "PLTE") chunk.data.resize(3);
                    expectSamePaths(fileOf(chunks), what + ", its palette cut to one entry");
                }
}

// Pixel data too large for the fast path to hold whole is libpng's to read, a row at a time.
TEST(PngPaths, ALargePictureIsLibpngs) {
    // With a filter byte for each row this is 2049 * 2050 = 4,200,450 bytes of pixel data. The
    // 2047 x 2047 picture below has 2047 * 2048 = 4,192,256, so the test places the limit between
    // the two.
    const int side = 2049;
    const std::string file = encodePng(
        {side, side, PNG_COLOR_TYPE_GRAY, 8, std::vector<std::uint16_t>(side * side, 200), {}, {}, false});
    EXPECT_FALSE(readPngFast(file, false).has_value());
    EXPECT_TRUE(same(outcomeOf([&] { return readPng(file, false); }),
                     outcomeOf([&] { return readPngByLibpng(file, false); })));
    const std::string justFits = encodePng(
        {2047, 2047, PNG_COLOR_TYPE_GRAY, 8, std::vector<std::uint16_t>(2047 * 2047, 200), {}, {}, false});
    EXPECT_TRUE(expectSamePaths(justFits, "2047 x 2047"));
}

// Small files of every kind, each damaged in every way below.
std::vector<std::string> damageBases() {
    // A fixed seed, so each call gives the same files.
    std::mt19937 random(7);
    std::vector<std::string> bases;
    for (const Kind& kind : everyKind) {
        // The 8-bit kinds are interlaced and the others are not, which gives both layouts without
        // doubling the number of files.
        PngSample sample =
            randomSample(random, kind.colourType, kind.depth, PNG_ALL_FILTERS, kind.depth == 8);
        // Kept small because the tests read each file again for each of its bytes. The samples
        // must be cut to match: 20 x 10 RGB goes from 600 samples to 9 * 5 * 3 = 135.
        sample.width = std::min(sample.width, 9);
        sample.height = std::min(sample.height, 5);
        sample.samples.resize(
            static_cast<std::size_t>(sample.width * sample.height * channels(kind.colourType)));
        // Gives the grey and palette files a tRNS chunk in any case, so that it gets damaged too.
        if (kind.colourType == PNG_COLOR_TYPE_GRAY) sample.transparency = {0};
        if (kind.colourType == PNG_COLOR_TYPE_PALETTE && sample.transparency.empty())
            sample.transparency = {0};
        bases.push_back(encodePng(sample));
    }
    return bases;
}

// Two kinds of damage: to the raw file, where a CRC often catches it, and inside a chunk with the
// CRC made right. Most calls ignore whether the fast path took the file, since damage may rightly
// make it decline.
TEST(PngPaths, DamagedFilesReadAlikeByBoth) {
    for (const std::string& base : damageBases()) {
        ASSERT_TRUE(expectSamePaths(base, "the undamaged file"));
        for (std::size_t at = 0; at < base.size(); ++at) {
            // The lowest and the highest bit of the byte.
            for (const int bits : {0x01, 0x80}) {
                std::string flipped = base;
                flipped[at] = static_cast<char>(flipped[at] ^ bits);
                expectSamePaths(flipped, "byte " + std::to_string(at) + " flipped");
            }
            // Runs from the empty file to one that lacks just its last byte.
            expectSamePaths(base.substr(0, at), "cut at " + std::to_string(at));
        }
        expectSamePaths(base + "trailing", "with bytes after IEND");
        // A byte of a chunk changed and its CRC made right again: the rules behind the CRC.
        const std::vector<Chunk> chunks = chunksOf(base);
        for (std::size_t c = 0; c < chunks.size(); ++c)
            for (std::size_t at = 0; at < chunks[c].data.size(); ++at)
                for (const int bits : {0x01, 0x10, 0xFF}) {
                    // A fresh copy each time, so that one change is tested alone. Chunks without
                    // data, such as IEND, have no byte to change and are passed over.
                    std::vector<Chunk> changed = chunks;
                    changed[c].data[at] = static_cast<char>(changed[c].data[at] ^ bits);
                    expectSamePaths(fileOf(changed),
                                    chunks[c].type + " byte " + std::to_string(at) + " changed");
                }
    }
}

TEST(PngPaths, ChunksOutOfOrderMissingOrRepeatedReadAlikeByBoth) {
    // Lengths around the rules: tRNS of 2 bytes suits grey, of 6 RGB, and 300 is more than a
    // palette can have; PLTE of 4 is no multiple of 3, and 3 * 257 is one entry too many. A
    // capital first letter marks a chunk as critical, so ABCD may not be ignored as abcD may.
    // Strings with zero bytes need their length given.
    const std::vector<Chunk> extras = {{"tRNS", std::string(1, '\0')},
                                       {"tRNS", std::string(2, '\0')},
                                       {"tRNS", std::string(6, '\0')},
                                       {"tRNS", std::string(300, '\x80')},
                                       {"PLTE", std::string(6, '\x7F')},
                                       {"PLTE", std::string(4, '\x7F')},
                                       {"PLTE", std::string(3 * 257, '\x7F')},
                                       {"IHDR", chunksOf(damageBases()[0])[0].data},
                                       {"IDAT", ""},
                                       {"IDAT", "xyz"},
                                       {"IEND", ""},
                                       {"teXt", std::string("a\0b", 3)},
                                       {"ABCD", "data"},
                                       {"abcD", "data"},
                                       {"ab1d", "data"},
                                       {"gAMA", std::string("\0\0\xB1\x8F", 4)}};
    for (const std::string& base : damageBases()) {
        const std::vector<Chunk> chunks = chunksOf(base);
        for (std::size_t c = 0; c < chunks.size(); ++c) {
            std::vector<Chunk> dropped = chunks;
            dropped.erase(dropped.begin() + static_cast<std::ptrdiff_t>(c));
            expectSamePaths(fileOf(dropped), chunks[c].type + " dropped");
            std::vector<Chunk> repeated = chunks;
            // The copy goes directly before the original, so the two stand side by side.
            repeated.insert(repeated.begin() + static_cast<std::ptrdiff_t>(c), chunks[c]);
            expectSamePaths(fileOf(repeated), chunks[c].type + " repeated");
            if (c + 1 < chunks.size()) {
                std::vector<Chunk> swapped = chunks;
                std::swap(swapped[c], swapped[c + 1]);
                expectSamePaths(fileOf(swapped), chunks[c].type + " swapped with the next");
            }
            for (const Chunk& extra : extras) {
                std::vector<Chunk> added = chunks;
                // Tries each place from before IHDR to directly before IEND.
                added.insert(added.begin() + static_cast<std::ptrdiff_t>(c), extra);
                expectSamePaths(fileOf(added), extra.type + " before chunk " + std::to_string(c));
            }
        }
    }
}

// The pixel data split or compressed otherwise reads alike; more or less of it than the picture
// holds, a stream with a small window, or data after the stream's end, alike by both too.
TEST(PngPaths, OtherPixelDataReadsAlikeByBoth) {
    for (const std::string& base : damageBases()) {
        const std::vector<Chunk> chunks = chunksOf(base);
        // Just the first IDAT is inflated and replaced, so a base must hold its whole stream in
        // one chunk.
        const auto idat =
            std::find_if(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.type == "IDAT"; });
        ASSERT_NE(idat, chunks.end());
        const auto index = static_cast<std::size_t>(idat - chunks.begin());
        const std::string raw = inflated(idat->data);
        ASSERT_FALSE(raw.empty());
        // The file with its IDAT replaced by one chunk for each piece. The pieces go in from last
        // to first at the same index, which leaves them in their given order.
        const auto withData = [&](const std::vector<std::string>& pieces) {
            std::vector<Chunk> changed = chunks;
            changed.erase(changed.begin() + static_cast<std::ptrdiff_t>(index));
            for (std::size_t p = pieces.size(); p-- > 0;)
                changed.insert(changed.begin() + static_cast<std::ptrdiff_t>(index),
                               Chunk{"IDAT", pieces[p]});
            return fileOf(changed);
        };
        // Split in bytes, and in pieces with an empty one between.
        const std::string stream = compressed(raw, 9);
        std::vector<std::string> bytes;
        for (const char c : stream) bytes.emplace_back(1, c);
        EXPECT_TRUE(expectSamePaths(withData(bytes), "pixel data a byte a chunk"));
        // The cut falls after the two header bytes and the first byte of deflate data, with an
        // empty IDAT between the parts.
        EXPECT_TRUE(expectSamePaths(withData({stream.substr(0, 3), "", stream.substr(3)}), "split"));
        EXPECT_TRUE(expectSamePaths(withData({compressed(raw, 0)}), "stored"));
        // From here on the fast path may decline; what counts is that readPng and libpng agree,
        // and that a picture from the fast path is the same.
        for (const std::size_t extra : {1, 100, 100000})
            expectSamePaths(withData({compressed(raw + std::string(extra, '\0'))}),
                            "longer by " + std::to_string(extra));
        expectSamePaths(withData({compressed(raw.substr(0, raw.size() - 1))}), "shorter by one");
        expectSamePaths(withData({compressed(raw.substr(0, raw.size() / 2))}), "half");
        expectSamePaths(withData({stream + "more"}), "data after the stream");
        expectSamePaths(withData({stream, compressed(raw)}), "a second stream");
        // The last four bytes of a zlib stream are its Adler-32.
        expectSamePaths(withData({stream.substr(0, stream.size() - 4)}), "no Adler-32");
        std::string badAdler = stream;
        badAdler.back() = static_cast<char>(badAdler.back() ^ 1);
        expectSamePaths(withData({badAdler}), "a wrong Adler-32");
        // A filter byte of no filter.
        std::string badFilter = raw;
        // The first raw byte is the first row's filter type, and PNG defines 0 to 4.
        badFilter[0] = 5;
        expectSamePaths(withData({compressed(badFilter)}), "filter 5");
        // The window the stream names: 256 bytes, and more than there is.
        z_stream small{};
        deflateInit2(&small, 9, Z_DEFLATED, 8, 8, Z_DEFAULT_STRATEGY);
        // Room for the whole stream, even where the data does not shrink, so that one call with
        // Z_FINISH can end it.
        std::string out(raw.size() * 2 + 64, '\0');
        small.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
        small.avail_in = static_cast<uInt>(raw.size());
        small.next_out = reinterpret_cast<Bytef*>(out.data());
        small.avail_out = static_cast<uInt>(out.size());
        deflate(&small, Z_FINISH);
        out.resize(small.total_out);
        deflateEnd(&small);
        expectSamePaths(withData({out}), "a window of 256 bytes");
        std::string wide = stream;
        // The low four bits, 8, name deflate; the high four give the window as 2 to the power of 8
        // + 8, or 64 KiB, where zlib's format stops at 7 for 32 KiB.
        wide[0] = static_cast<char>(0x88);
        const int flags = static_cast<unsigned char>(wide[1]) & 0xE0;
        // The two header bytes, read as one number, must divide by 31, or the check would fail
        // before the window size counted. With flags 0xC0 the number is 35008, which leaves 9;
        // adding 22 gives 35030 = 31 * 1130. The outer remainder turns 31 into 0 when nothing
        // needs adding.
        wide[1] = static_cast<char>(flags | (31 - (0x88 * 256 + flags) % 31) % 31);
        expectSamePaths(withData({wide}), "a window of 64 KiB");
    }
}

}  // namespace
}  // namespace nubrix::convert
