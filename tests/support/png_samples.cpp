/*
 * Encodes a PngSample as PNG bytes in memory through libpng. encodePng packs all rows first, sets
 * up the header, palette and transparency, and then has libpng write the image; libpng hands its
 * output piece by piece to append, which gathers it in the string that is returned. A libpng error
 * jumps back to the setjmp point and leaves as a std::runtime_error.
 */
#include "support/png_samples.h"

#include <png.h>

#include <stdexcept>

namespace nubrix::convert::testing {
namespace {

// The io pointer is the output string given to png_set_write_fn. libpng calls this many times for
// one image, so each piece is added at the end.
void append(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// There is nothing to flush, but with a null pointer libpng would use its stdio flush and take the
// string for a FILE.
void noFlush(png_structp) {}

// The samples packed as the format stores them: big-endian 16-bit, or several to a byte.
std::vector<png_byte> packedRow(const PngSample& sample, int y) {
    const int perRow = sample.width * channels(sample.colourType);
    // Rounded up to whole bytes: three grey samples of 4 bits need (12 + 7) / 8 = 2.
    std::vector<png_byte> row(static_cast<std::size_t>((perRow * sample.bitDepth + 7) / 8), 0);
    for (int i = 0; i < perRow; ++i) {
        // at() throws std::out_of_range when the sample holds too few values.
        const std::uint16_t value = sample.samples.at(static_cast<std::size_t>(y * perRow + i));
        if (sample.bitDepth == 16) {
            row[static_cast<std::size_t>(2 * i)] = static_cast<png_byte>(value >> 8);
            row[static_cast<std::size_t>(2 * i + 1)] = static_cast<png_byte>(value & 0xFF);
        } else {
            const int bit = i * sample.bitDepth;
            // The first sample takes the highest bits: at depth 2, sample 1 starts at bit 2 and is
            // shifted left by 8 - 2 - 2 = 4. A value wider than bitDepth would spill into its
            // neighbour.
            row[static_cast<std::size_t>(bit / 8)] |=
                static_cast<png_byte>(value << (8 - sample.bitDepth - bit % 8));
        }
    }
    return row;
}

}  // namespace

int channels(int colourType) {
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

std::string encodePng(const PngSample& sample) {
    std::string output;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Owns the bytes that rowPointers refer to, so it must live until the image is written.
    std::vector<std::vector<png_byte>> rows;
    for (int y = 0; y < sample.height; ++y) rows.push_back(packedRow(sample, y));
    std::vector<png_bytep> rowPointers;
    for (auto& row : rows) rowPointers.push_back(row.data());
    std::vector<png_color> palette;
    for (const auto& colour : sample.palette) palette.push_back({colour[0], colour[1], colour[2]});
    std::vector<png_byte> alphas;
    for (const std::uint16_t alpha : sample.transparency) alphas.push_back(static_cast<png_byte>(alpha));
    png_color_16 transparent{};
    // libpng reports errors by longjmp to this point. The vectors are built above it, so that a
    // jump does not skip their destructors.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the sample");
    }
    png_set_write_fn(png, &output, append, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(sample.width), static_cast<png_uint_32>(sample.height),
                 sample.bitDepth, sample.colourType,
                 sample.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // May be shorter than the palette; PNG treats the remaining entries as opaque.
    if (sample.colourType == PNG_COLOR_TYPE_PALETTE && !alphas.empty())
        png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    if (sample.colourType == PNG_COLOR_TYPE_GRAY && !sample.transparency.empty()) {
        transparent.gray = sample.transparency[0];
        png_set_tRNS(png, info, nullptr, 0, &transparent);
    }
    if (sample.colourType == PNG_COLOR_TYPE_RGB && sample.transparency.size() == 3) {
        transparent.red = sample.transparency[0];
        transparent.green = sample.transparency[1];
        transparent.blue = sample.transparency[2];
        png_set_tRNS(png, info, nullptr, 0, &transparent);
    }
    if (sample.filters != 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, sample.filters);
    png_write_info(png, info);
    // The rows are passed at full size even when interlaced; libpng picks the pixels of the seven
    // passes itself.
    if (sample.interlaced) png_set_interlace_handling(png);
    png_write_image(png, rowPointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return output;
}

}  // namespace nubrix::convert::testing
