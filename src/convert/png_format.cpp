/*
 * Moves pictures between PNG bytes held in memory and the program's own GreyImage and Bitmap by
 * way of libpng. Reading takes two guarded steps, header then pixels, with the size check between
 * them, and then splits the grey and alpha pairs into levels and opaque flags. Writing packs the
 * bitmap into one-bit rows and hands them over in one guarded step. A PngState on the caller's
 * stack carries the input position or the output string, and the error text that a failed step
 * leaves for the ConvertError.
 */
#include "convert/png_format.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "convert/convert_error.h"

namespace nubrix::convert {
namespace {

constexpr std::size_t pngSignatureSize = 8;
// No chunk of a picture we can use needs more.
constexpr png_alloc_size_t chunkLimit = 8 * 1024 * 1024;
// Nor more than a few chunks kept in memory.
constexpr png_uint_32 chunkCacheLimit = 16;

// What libpng's callbacks share with us. libpng reports an error by a long jump back into the
// function that set it up; those functions hold nothing that needs destroying.
struct PngState {
    std::string_view input;
    // Stays at or below input.size(), so the subtraction in readInput cannot wrap round.
    std::size_t offset = 0;
    std::string* output = nullptr;
    char message[256] = "";
};

void onError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    // The text is copied because libpng may have built it in a buffer that the jump discards. At
    // most 255 characters go in, so the zero at the end of the array stays.
    std::strncpy(state->message, message, sizeof state->message - 1);
    png_longjmp(png, 1);
}

// Warnings are dropped on purpose: with no handler given, libpng would by default print them to
// stderr.
void onWarning(png_structp, png_const_charp) {}

void readInput(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    // png_error does not return, so nothing is copied from a short input: with 3 bytes left and 8
    // asked for, reading ends here.
    if (state->input.size() - state->offset < length) png_error(png, "the file ends early");
    std::memcpy(data, state->input.data() + state->offset, length);
    state->offset += length;
}

void writeOutput(png_structp png, png_bytep data, png_size_t length) {
    static_cast<PngState*>(png_get_io_ptr(png))
        ->output->append(reinterpret_cast<const char*>(data), length);
}

// The string already holds everything written. The function must still be given, since libpng's
// default one would treat the PngState as a FILE.
void flushOutput(png_structp) {}

// The header alone: nothing is allocated for the pixels yet. False after a libpng error.
bool readHeader(png_structp png, png_infop info, png_uint_32& width, png_uint_32& height) {
    // Each guarded step sets its own jump target, because a jump into a function that has already
    // returned is undefined.
    if (setjmp(png_jmpbuf(png))) return false;
    // Any size the format allows gets as far as our own check of it.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_chunk_malloc_max(png, chunkLimit);
    png_set_chunk_cache_max(png, chunkCacheLimit);
    // Only the header, the palette, the transparency and the pixels count: every other chunk (text,
    // ICC profiles, gamma, unknown ones) is skipped unread, never decompressed.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // Reads as far as the first pixel data, so the palette and the transparency are known to
    // readPixels too.
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    return true;
}

// The transformations to 8-bit grey with alpha, then the pixels. False after a libpng error.
bool readPixels(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    // The type as stored in the file; the tests below rely on it not changing as transformations
    // are added. A palette type also has the colour bit, so such a picture is expanded to RGB and
    // then turned to grey.
    const int colourType = png_get_color_type(png, info);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (transparency) png_set_tRNS_to_alpha(png);
    png_set_scale_16(png);
    // The 1 lets coloured pixels be converted without a warning or an error, and the negative
    // weights choose libpng's defaults.
    if (colourType & PNG_COLOR_MASK_COLOR) png_set_rgb_to_gray_fixed(png, 1, -1, -1);
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !transparency)
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The rows hold exactly two bytes a pixel, so any other layout would write past their ends.
    if (png_get_channels(png, info) != 2 || png_get_bit_depth(png, info) != 8)
        png_error(png, "the transformations did not give 8-bit grey with alpha");
    png_read_image(png, rows);
    // Reading on to the end chunk also refuses a file cut short after its pixels.
    png_read_end(png, nullptr);
    return true;
}

// Lives in the caller of the guarded steps, where a long jump does not skip its destructor. Null
// members are fine, so a half-finished start is cleaned up as well.
struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStructs() { png_destroy_read_struct(&png, &info, nullptr); }
};

struct WriteStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteStructs() { png_destroy_write_struct(&png, &info); }
};

bool writeImage(png_structp png, png_infop info, png_uint_32 side, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, side * pictureWidth, side * pictureHeight, 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

}  // namespace

GreyImage readPng(std::string_view bytes, bool invert) {
    // The length is tested first so that the comparison stays within the bytes. Nothing is
    // consumed: libpng reads the signature again from offset 0.
    if (bytes.size() < pngSignatureSize ||
        png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, pngSignatureSize) != 0)
        throw ConvertError("not a PNG file: it does not begin with the PNG signature");
    PngState state;
    state.input = bytes;
    ReadStructs structs;
    structs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
    if (structs.png == nullptr) throw ConvertError("libpng could not start");
    structs.info = png_create_info_struct(structs.png);
    if (structs.info == nullptr) throw ConvertError("libpng could not start");
    png_set_read_fn(structs.png, &state, readInput);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    if (!readHeader(structs.png, structs.info, width, height))
        throw ConvertError(std::string("a damaged PNG file: ") + state.message);
    checkImageSize(width, height);

    const std::size_t rowBytes = static_cast<std::size_t>(width) * 2;
    std::vector<png_byte> pixels(rowBytes * height);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + y * rowBytes;
    if (!readPixels(structs.png, structs.info, rows.data()))
        throw ConvertError(std::string("a damaged PNG file: ") + state.message);

    GreyImage image(static_cast<int>(width), static_cast<int>(height));
    // Through plain pointers: stores of bytes could alias a vector's own pointers otherwise.
    const png_byte* from = pixels.data();
    std::uint8_t* levels = image.levels.data();
    std::uint8_t* opaque = image.opaque.data();
    const std::uint8_t flip = invert ? 255 : 0;
    const std::size_t count = image.levels.size();
    for (std::size_t i = 0; i < count; ++i) {
        const auto seen = static_cast<std::uint8_t>(from[2 * i + 1] >> 7);  // alpha at least 128
        opaque[i] = seen;
        // 0 - seen is all ones for an opaque pixel and 0 otherwise. With invert, grey 200 becomes
        // 55 when opaque, and 0 when its alpha is 100, so transparent pixels have level 0 either
        // way.
        levels[i] = static_cast<std::uint8_t>((from[2 * i] ^ flip) & (0 - seen));
    }
    return image;
}

std::string writePng(const Bitmap& bitmap, int scale, bool invert) {
    const auto side = static_cast<std::size_t>(scale);
    // Rounded up to whole bytes: at scale 3 a row of 96 pixels takes 288 bits, which is 36 bytes.
    const std::size_t rowBytes = (pictureWidth * side + 7) / 8;
    std::vector<png_byte> pixels(rowBytes * pictureHeight * side, 0);
    std::vector<png_bytep> rows(pictureHeight * side);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        rows[y] = pixels.data() + y * rowBytes;
        for (std::size_t x = 0; x < pictureWidth * side; ++x) {
            const bool lit = bitmapPixel(bitmap, static_cast<int>(x / side), static_cast<int>(y / side));
            // A set bit is white, and the leftmost pixel is the highest bit: x = 10 sets 0x20 in
            // byte 1. The buffer starts as zeros, so black needs no store.
            if (lit != invert)
                rows[y][x / 8] = static_cast<png_byte>(rows[y][x / 8] | (0x80 >> (x % 8)));
        }
    }
    std::string output;
    PngState state;
    state.output = &output;
    WriteStructs structs;
    structs.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
    if (structs.png == nullptr) throw ConvertError("libpng could not start");
    structs.info = png_create_info_struct(structs.png);
    if (structs.info == nullptr) throw ConvertError("libpng could not start");
    png_set_write_fn(structs.png, &state, writeOutput, flushOutput);
    if (!writeImage(structs.png, structs.info, static_cast<png_uint_32>(side), rows.data()))
        throw ConvertError(std::string("libpng could not write the picture: ") + state.message);
    return output;
}

}  // namespace nubrix::convert
