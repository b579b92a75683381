/*
 * Packs bitmaps into run and literal codes and unpacks them again. Encoding puts a frame into its
 * layout's bytes, reorders them by columns if the artwork asks for it, then codes them; the
 * frames' streams are simply joined. Expanding goes back only as far as the layout's bytes: it
 * undoes the column order, not the layout, and checks each code against both buffers before
 * copying.
 */
#include "targets/rle.h"

#include "images/convert_error.h"

namespace nubrix::convert {

std::string rleBytes(const Bitmap& bytes) {
    constexpr std::size_t longest = 128;
    std::string stream;
    std::size_t literalStart = 0;
    const auto flushLiterals = [&](std::size_t end) {
        // One code byte covers at most 128 literals: 300 pending bytes leave as 128, 128 and 44,
        // under the codes 0x7F, 0x7F and 0x2B.
        while (literalStart < end) {
            const std::size_t count = std::min(longest, end - literalStart);
            stream += static_cast<char>(count - 1);
            stream.append(reinterpret_cast<const char*>(bytes.data()) + literalStart, count);
            literalStart += count;
        }
    };
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = at + 1;
        while (end < bytes.size() && bytes[end] == bytes[at] && end - at < longest) ++end;
        // A run of two costs what two literals do inside a literal stretch, and ends it.
        if (end - at >= 3 || (end - at == 2 && literalStart == at)) {
            // Pending literals go out first, or the decoder would place the run ahead of them.
            flushLiterals(at);
            // Runs are 2 to 128 long here, which gives 0x81 to 0xFF and never the end code; five
            // equal bytes give 0x84.
            stream += static_cast<char>(0x7F + (end - at));
            stream += static_cast<char>(bytes[at]);
            literalStart = end;
        }
        at = end;
    }
    // Bytes after the last run are still pending.
    flushLiterals(bytes.size());
    return stream + static_cast<char>(rleEnd);
}

Bitmap columnOrder(const Bitmap& rows) {
    Bitmap columns{};
    std::size_t at = 0;
    for (std::size_t column = 0; column < bytesPerRow; ++column)
        for (std::size_t row = 0; row < pictureHeight; ++row)
            columns[at++] = rows[row * bytesPerRow + column];
    return columns;
}

std::string rleFrame(const Artwork& artwork, std::size_t k) {
    const Bitmap bytes = layoutBytes(artwork.frames[k], artwork.layout);
    return rleBytes(artwork.byColumns ? columnOrder(bytes) : bytes);
}

std::string rleStream(const Artwork& artwork) {
    std::string stream;
    for (std::size_t k = 0; k < artwork.frames.size(); ++k) stream += rleFrame(artwork, k);
    return stream;
}

// Encodes each frame in full and keeps only the length, so it costs as much as rleStream but
// always agrees with it.
std::size_t rleSize(const Artwork& artwork) {
    std::size_t size = 0;
    for (std::size_t k = 0; k < artwork.frames.size(); ++k) size += rleFrame(artwork, k).size();
    return size;
}

std::optional<bool> compressionNamedInText(std::string_view text) {
    // The closing bracket keeps the two phrases apart; if a text has both, columns win. No value
    // means that neither was found.
    if (text.find("compressed (rle-columns)") != std::string_view::npos) return true;
    if (text.find("compressed (rle)") != std::string_view::npos) return false;
    return std::nullopt;
}

std::vector<Bitmap> rleExpand(const std::vector<std::uint8_t>& stream, bool byColumns) {
    std::vector<Bitmap> pictures;
    std::size_t at = 0;
    while (at < stream.size()) {
        const std::string which = "picture " + std::to_string(pictures.size() + 1);
        Bitmap bytes{};
        std::size_t done = 0;
        while (true) {
            if (at == stream.size()) throw ConvertError("the compressed bytes end inside " + which);
            const std::uint8_t code = stream[at++];
            // Must come before the count is taken: 0x80 would otherwise read as a run of one.
            if (code == rleEnd) break;
            const std::size_t count = (code & 0x7FU) + 1;
            const bool run = (code & 0x80U) != 0;
            if (done + count > bitmapSize)
                throw ConvertError(which + " runs past " + std::to_string(bitmapSize) + " bytes");
            if (at + (run ? 1 : count) > stream.size())
                throw ConvertError("the compressed bytes end inside " + which);
            for (std::size_t k = 0; k < count; ++k) bytes[done + k] = run ? stream[at] : stream[at + k];
            at += run ? 1 : count;
            done += count;
        }
        if (done != bitmapSize)
            throw ConvertError(which + " holds " + std::to_string(done) + " bytes, not " +
                               std::to_string(bitmapSize));
        if (byColumns) {
            Bitmap rows{};
            // Inverse of columnOrder: with 64 rows of 12 bytes, i = 65 is row 1 of column 1 and
            // goes to 1 * 12 + 1 = 13.
            for (std::size_t i = 0; i < bitmapSize; ++i)
                rows[i % pictureHeight * bytesPerRow + i / pictureHeight] = bytes[i];
            bytes = rows;
        }
        pictures.push_back(bytes);
    }
    if (pictures.empty()) throw ConvertError("the compressed bytes hold no picture");
    return pictures;
}

}  // namespace nubrix::convert
