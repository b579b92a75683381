#pragma once
// --compress rle: each picture's 768 bytes (in the layout written) as runs and literals, for the
// decoders the targets write beside them. A code byte c below 0x80 is followed by c + 1 bytes as
// they are; above 0x80 by one byte that stands c - 0x7F times; 0x80 ends the picture. Pictures
// follow each other, so a decoder that returns where it stopped is at the next.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "images/artwork.h"

namespace nubrix::convert {

inline constexpr std::uint8_t rleEnd = 0x80;

// One picture's stream, its end code last.
std::string rleBytes(const Bitmap& bytes);

// --compress rle-columns, for the rows layouts: the same code over the bytes taken down each of the
// 12 byte columns in turn, the left one first, where a picture's shapes give longer runs.
Bitmap columnOrder(const Bitmap& rows);

// Frame k of the artwork in its layout (by columns where the artwork says), as its stream.
std::string rleFrame(const Artwork& artwork, std::size_t k);
// Every frame's stream, one after the other; and only their length, for the sizes written before
// them.
std::string rleStream(const Artwork& artwork);
std::size_t rleSize(const Artwork& artwork);

// Whether a written file's comment names a compressed array: "compressed (rle)" or
// "compressed (rle-columns)" (then true).
std::optional<bool> compressionNamedInText(std::string_view text);

// The pictures of a stream, each its 768 bytes in the layout's order (by columns where
// `byColumns`). Throws ConvertError where the bytes hold no whole number of pictures.
std::vector<Bitmap> rleExpand(const std::vector<std::uint8_t>& stream, bool byColumns);

}  // namespace nubrix::convert
