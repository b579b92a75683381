#pragma once
// PNG through libpng, or by a faster path of our own where that can check a file whole
// (png_format.cpp). Reading takes any colour type and bit depth as its samples are stored (colours
// made grey by the Rec. 709 weights, 16 bits rounded to 8); a pixel is opaque when its alpha is at
// least half. Every chunk but the header, the palette, the transparency and the pixels is skipped,
// never decompressed. Writing gives a one-bit grey image, lit pixels white (black with `invert`),
// each pixel `scale` x `scale`.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "images/grey_image.h"
#include "images/render.h"
#include "picture/picture_format.h"

namespace nubrix::convert {

// Reads one file after another into bitmaps, each row rendered as it is decoded, with buffers
// kept from one file to the next. The size in the header is checked before anything is allocated
// for the pixels.
class PngReader {
public:
    PngReader();
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    ~PngReader();

    // `varied`: whether the picture held more than one level or opacity.
    Bitmap read(std::string_view bytes, bool invert, const RenderOptions& render, bool& varied);

    struct Buffers;

private:
    std::unique_ptr<Buffers> buffers_;
};

// The whole picture of one file.
GreyImage readPng(std::string_view bytes, bool invert);
// The two ways readPng takes, for the tests that compare them: libpng alone, and the fast path
// alone, which gives nothing where it would hand the file to libpng.
GreyImage readPngByLibpng(std::string_view bytes, bool invert);
std::optional<GreyImage> readPngFast(std::string_view bytes, bool invert);
std::string writePng(const Bitmap& bitmap, int scale, bool invert);
// A sprite sheet: the frames side by side, `columns` a row (fewer when there are fewer frames),
// rows as many as they need; a cell no frame fills is unlit.
std::string writePngSheet(const std::vector<Bitmap>& frames, int columns, int scale, bool invert);
// A picture of 8-bit RGB triples, row by row.
std::string writeRgbPng(int width, int height, const std::vector<std::uint8_t>& rgb);

}  // namespace nubrix::convert
