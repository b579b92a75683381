#include "targets/rle.h"

namespace nubrix::convert {

std::string rleBytes(const Bitmap& bytes) {
    constexpr std::size_t longest = 128;
    std::string stream;
    std::size_t literalStart = 0;
    const auto flushLiterals = [&](std::size_t end) {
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
            flushLiterals(at);
            stream += static_cast<char>(0x7F + (end - at));
            stream += static_cast<char>(bytes[at]);
            literalStart = end;
        }
        at = end;
    }
    flushLiterals(bytes.size());
    return stream + static_cast<char>(rleEnd);
}

Bitmap columnOrder(const Bitmap& rows) {
    Bitmap columns{};
    std::size_t at = 0;
    for (std::size_t column = 0; column < bytesPerRow; ++column)
        for (std::size_t row = 0; row < pictureHeight; ++row) columns[at++] = rows[row * bytesPerRow + column];
    return columns;
}

std::string rleStream(const Artwork& artwork, std::vector<std::size_t>* starts) {
    std::string stream;
    for (const Bitmap& frame : artwork.frames) {
        if (starts != nullptr) starts->push_back(stream.size());
        const Bitmap bytes = layoutBytes(frame, artwork.layout);
        stream += rleBytes(artwork.byColumns ? columnOrder(bytes) : bytes);
    }
    return stream;
}

}  // namespace nubrix::convert
