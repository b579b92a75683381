/*
 * Reads plain and raw PBM into grey levels and writes a picture as raw PBM. Both kinds share the
 * header reader, which steps over blanks and comments before each number; the size is checked
 * before the image is allocated, and then the raster is read as packed bits or as digits. A 1 is
 * ink and becomes a lit pixel, unless `invert` swaps the two.
 */
#include "images/pbm_format.h"

#include "images/convert_error.h"

namespace nubrix::convert {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The header's reader: the bytes and the place in them.
struct PbmReader {
    // Blanks and comments, which run from "#" to the end of their line.
    void skipSpace() {
        while (position < bytes.size()) {
            if (bytes[position] == '#') {
                while (position < bytes.size() && bytes[position] != '\n') ++position;
            } else if (isSpace(bytes[position])) {
                ++position;
            } else {
                break;
            }
        }
    }

    // Leaves the position on the first character after the digits, which the raw reader relies on
    // to find the header's closing blank.
    long long number(const char* what) {
        skipSpace();
        const std::size_t start = position;
        long long value = 0;
        while (position < bytes.size() && bytes[position] >= '0' && bytes[position] <= '9') {
            // Capping at 2^40 keeps a long run of digits from overflowing, and is still far above
            // the size limit, so checkImageSize() refuses it.
            value = std::min(value * 10 + (bytes[position] - '0'), 1LL << 40);
            ++position;
        }
        if (position == start) throw ConvertError(std::string("the PBM header has no ") + what);
        return value;
    }

    std::string_view bytes;
    std::size_t position = 0;
};

}  // namespace

GreyImage readPbm(std::string_view bytes, bool invert) {
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '1' && bytes[1] != '4'))
        throw ConvertError("not a PBM file: it must begin with P1 (plain) or P4 (raw)");
    const bool raw = bytes[1] == '4';
    PbmReader reader{bytes, 2};
    // Rejects a digit straight after the magic, so "P12 8" is not taken as a width of 2.
    if (reader.position < bytes.size() && !isSpace(bytes[2]) && bytes[2] != '#')
        throw ConvertError("not a PBM file: it must begin with P1 (plain) or P4 (raw)");
    const long long width = reader.number("width");
    const long long height = reader.number("height");
    checkImageSize(width, height);
    GreyImage image(static_cast<int>(width), static_cast<int>(height));
    const std::uint8_t inkLevel = invert ? 0 : 255;
    const std::uint8_t paperLevel = invert ? 255 : 0;

    if (raw) {
        // One blank ends the header; the rows follow, each filled up to a whole byte.
        if (reader.position >= bytes.size() || !isSpace(bytes[reader.position]))
            throw ConvertError("the PBM header does not end in a blank after the height");
        // Skips exactly one byte. skipSpace() would be wrong here, since raster bytes may have the
        // value of a blank or "#".
        ++reader.position;
        // Rounds up to whole bytes: a width of 10 gives 17 / 8 = 2 bytes a row.
        const auto rowBytes = static_cast<std::size_t>((width + 7) / 8);
        const std::size_t needed = rowBytes * static_cast<std::size_t>(height);
        const std::size_t present = bytes.size() - reader.position;
        // Checked once here so that the loops can index without looking; bytes after the raster
        // are ignored.
        if (present < needed)
            throw ConvertError("the PBM raster ends after " + std::to_string(present) + " of its " +
                               std::to_string(needed) + " bytes");
        const std::string_view raster = bytes.substr(reader.position);
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const auto byte = static_cast<std::uint8_t>(
                    raster[static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x / 8)]);
                // Bit 7 is the leftmost pixel: x = 10 reads byte 1 with mask 0x20.
                image.levels[image.at(x, y)] = (byte & (0x80 >> (x % 8))) ? inkLevel : paperLevel;
            }
        }
        return image;
    }

    const std::size_t pixels = image.levels.size();
    for (std::size_t i = 0; i < pixels; ++i) {
        // Blanks between digits are optional, so "101" is three pixels, and comments may stand
        // inside the raster.
        reader.skipSpace();
        if (reader.position >= bytes.size())
            throw ConvertError("the PBM raster ends after " + std::to_string(i) + " of its " +
                               std::to_string(pixels) + " pixels");
        // The position moves past the character first, so the byte number in the error below
        // counts from 1.
        const char c = bytes[reader.position++];
        if (c != '0' && c != '1')
            throw ConvertError("the PBM raster holds a character other than 0 or 1 at byte " +
                               std::to_string(reader.position));
        image.levels[i] = c == '1' ? inkLevel : paperLevel;
    }
    return image;
}

std::string writePbm(const Bitmap& bitmap, bool invert) {
    std::string pbm = "P4\n" + std::to_string(pictureWidth) + " " + std::to_string(pictureHeight) + "\n";
    // The editor's bytes already have the raw raster's order, and 96 pixels fill 12 bytes without
    // padding, so they are copied as they are. The complement is an int, and the cast keeps its
    // low 8 bits.
    for (const std::uint8_t byte : bitmap) pbm += static_cast<char>(invert ? ~byte : byte);
    return pbm;
}

}  // namespace nubrix::convert
