#include "images/png_format.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "images/convert_error.h"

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
    std::size_t offset = 0;
    std::string* output = nullptr;
    char message[256] = "";
};

void onError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    std::strncpy(state->message, message, sizeof state->message - 1);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void readInput(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (state->input.size() - state->offset < length) png_error(png, "the file ends early");
    std::memcpy(data, state->input.data() + state->offset, length);
    state->offset += length;
}

void writeOutput(png_structp png, png_bytep data, png_size_t length) {
    static_cast<PngState*>(png_get_io_ptr(png))->output->append(reinterpret_cast<const char*>(data), length);
}

void flushOutput(png_structp) {}

// The header alone: nothing is allocated for the pixels yet. False after a libpng error.
bool readHeader(png_structp png, png_infop info, png_uint_32& width, png_uint_32& height) {
    if (setjmp(png_jmpbuf(png))) return false;
    // Any size the format allows gets as far as our own check of it.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_chunk_malloc_max(png, chunkLimit);
    png_set_chunk_cache_max(png, chunkCacheLimit);
    // Only the header, the palette, the transparency and the pixels count: every other chunk (text,
    // ICC profiles, gamma, unknown ones) is skipped unread, never decompressed.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    return true;
}

// The stored samples of one row made into light levels and opacities. The one transformation
// asked of libpng is the unpacking of samples of less than 8 bits into a byte each; grey levels
// and colours are taken as stored (a gamma, chromaticity or ICC chunk is never read), colours made
// grey by the Rec. 709 weights, rounded, and 16-bit samples scaled as libpng scales them.
class RowDecoder {
public:
    void start(png_structp png, png_infop info, bool invert) {
        colourType_ = png_get_color_type(png, info);
        depth_ = png_get_bit_depth(png, info);
        flip_ = invert ? 0xFF : 0;
        transparentGrey_ = -1;
        transparentColour_ = {-1, -1, -1};
        png_bytep alphas = nullptr;
        int alphaCount = 0;
        png_color_16p transparent = nullptr;
        if (png_get_tRNS(png, info, &alphas, &alphaCount, &transparent) == 0) alphaCount = 0;
        if (transparent != nullptr && colourType_ == PNG_COLOR_TYPE_GRAY)
            transparentGrey_ = transparent->gray;
        if (transparent != nullptr && colourType_ == PNG_COLOR_TYPE_RGB)
            transparentColour_ = {transparent->red, transparent->green, transparent->blue};
        if (colourType_ == PNG_COLOR_TYPE_PALETTE) {
            png_colorp palette = nullptr;
            int entries = 0;
            if (png_get_PLTE(png, info, &palette, &entries) == 0) entries = 0;
            paletteLevels_.fill(0);
            paletteOpaque_.fill(0);
            for (int i = 0; i < entries; ++i) {
                const int alpha = i < alphaCount ? alphas[i] : 255;
                paletteOpaque_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(alpha >> 7);
                paletteLevels_[static_cast<std::size_t>(i)] =
                    grey(palette[i].red, palette[i].green, palette[i].blue);
            }
        }
        if (depth_ < 8) png_set_packing(png);
        // 1, 2 and 4 bits unpacked: the largest sample is white.
        lowDepthScale_ = depth_ < 8 ? 255 / ((1 << depth_) - 1) : 1;
    }

    // `count` pixels of `row` into `levels` and `opaque`: one plain loop for each kind of row.
    void convert(const png_byte* __restrict row, int count, std::uint8_t* __restrict levels,
                 std::uint8_t* __restrict opaque) const {
        // The decoder's own fields in locals: a store of a byte could change them otherwise, and
        // the loops would neither keep them in registers nor vectorise.
        const auto n = static_cast<std::size_t>(count);
        const bool wide = depth_ == 16;
        const int flip = flip_;
        const int lowDepthScale = lowDepthScale_;
        const int transparentGrey = transparentGrey_;
        const std::array<int, 3> colour = transparentColour_;
        const std::uint8_t* paletteLevels = paletteLevels_.data();
        const std::uint8_t* paletteOpaque = paletteOpaque_.data();
        const auto transparent = [&](int red, int green, int blue) {
            return red == colour[0] && green == colour[1] && blue == colour[2];
        };
        const auto store = [&](std::size_t x, int level, int seen) {
            opaque[x] = static_cast<std::uint8_t>(seen);
            levels[x] = static_cast<std::uint8_t>((level ^ flip) & (0 - seen));
        };
        const auto sample = [&](std::size_t i) { return (row[2 * i] << 8) | row[2 * i + 1]; };
        switch (colourType_) {
        case PNG_COLOR_TYPE_GRAY:
            if (wide) {
                for (std::size_t x = 0; x < n; ++x)
                    store(x, scale16(sample(x)), sample(x) != transparentGrey);
            } else {
                for (std::size_t x = 0; x < n; ++x)
                    store(x, row[x] * lowDepthScale, row[x] != transparentGrey);
            }
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            if (wide) {
                for (std::size_t x = 0; x < n; ++x)
                    store(x, scale16(sample(2 * x)), scale16(sample(2 * x + 1)) >> 7);
            } else {
                for (std::size_t x = 0; x < n; ++x) store(x, row[2 * x], row[2 * x + 1] >> 7);
            }
            break;
        case PNG_COLOR_TYPE_RGB:
            if (wide) {
                for (std::size_t x = 0; x < n; ++x) {
                    const int red = sample(3 * x);
                    const int green = sample(3 * x + 1);
                    const int blue = sample(3 * x + 2);
                    store(x, scale16(grey(red, green, blue)), !transparent(red, green, blue));
                }
            } else {
                for (std::size_t x = 0; x < n; ++x) {
                    const int red = row[3 * x];
                    const int green = row[3 * x + 1];
                    const int blue = row[3 * x + 2];
                    store(x, grey(red, green, blue), !transparent(red, green, blue));
                }
            }
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            if (wide) {
                for (std::size_t x = 0; x < n; ++x)
                    store(x, scale16(grey(sample(4 * x), sample(4 * x + 1), sample(4 * x + 2))),
                          scale16(sample(4 * x + 3)) >> 7);
            } else {
                for (std::size_t x = 0; x < n; ++x)
                    store(x, grey(row[4 * x], row[4 * x + 1], row[4 * x + 2]), row[4 * x + 3] >> 7);
            }
            break;
        case PNG_COLOR_TYPE_PALETTE:
            for (std::size_t x = 0; x < n; ++x) store(x, paletteLevels[row[x]], paletteOpaque[row[x]]);
            break;
        default:
            break;
        }
    }

private:
    static int grey(int red, int green, int blue) { return greyOfColour(red, green, blue); }
    // libpng's rounding of a 16-bit sample to 8 bits.
    static int scale16(int value) {
        const int high = value >> 8;
        return (high + ((((value & 0xFF) - high + 128) * 65535) >> 24)) & 0xFF;
    }

    int colourType_ = 0;
    int depth_ = 8;
    int flip_ = 0;
    int lowDepthScale_ = 1;
    int transparentGrey_ = -1;
    std::array<int, 3> transparentColour_{};
    std::array<std::uint8_t, 256> paletteLevels_{};
    std::array<std::uint8_t, 256> paletteOpaque_{};
};

}  // namespace

struct PngReader::Buffers {
    std::vector<png_byte> row;
    std::vector<std::uint8_t> levels;
    std::vector<std::uint8_t> opaque;
    RowDecoder decoder;
};

namespace {

struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStructs() { png_destroy_read_struct(&png, &info, nullptr); }
};

// The rows, each handed to `sink` as it is decoded; an interlaced picture is first gathered whole.
// False after a libpng error.
template <typename Sink>
bool readRows(png_structp png, png_infop info, bool invert, PngReader::Buffers& buffers, Sink& sink) {
    if (setjmp(png_jmpbuf(png))) return false;
    buffers.decoder.start(png, info, invert);
    png_read_update_info(png, info);
    const auto width = static_cast<int>(png_get_image_width(png, info));
    const auto height = static_cast<int>(png_get_image_height(png, info));
    const auto across = static_cast<std::size_t>(width);
    buffers.row.resize(png_get_rowbytes(png, info));
    png_bytep row = buffers.row.data();
    if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
        buffers.levels.resize(across);
        buffers.opaque.resize(across);
        for (int y = 0; y < height; ++y) {
            png_read_row(png, row, nullptr);
            buffers.decoder.convert(row, width, buffers.levels.data(), buffers.opaque.data());
            sink.row(y, buffers.levels.data(), buffers.opaque.data());
        }
        return true;
    }
    // The seven passes of the reduced pictures, each pixel put where it belongs.
    buffers.levels.resize(across * static_cast<std::size_t>(height) + across);
    buffers.opaque.resize(buffers.levels.size());
    std::uint8_t* passLevels = buffers.levels.data() + across * static_cast<std::size_t>(height);
    std::uint8_t* passOpaque = buffers.opaque.data() + across * static_cast<std::size_t>(height);
    for (int pass = 0; pass < 7; ++pass) {
        const int columns = static_cast<int>(PNG_PASS_COLS(static_cast<png_uint_32>(width), pass));
        const int rows = static_cast<int>(PNG_PASS_ROWS(static_cast<png_uint_32>(height), pass));
        if (columns == 0 || rows == 0) continue;
        for (int r = 0; r < rows; ++r) {
            png_read_row(png, row, nullptr);
            buffers.decoder.convert(row, columns, passLevels, passOpaque);
            const auto y =
                static_cast<std::size_t>((r << PNG_PASS_ROW_SHIFT(pass)) + PNG_PASS_START_ROW(pass));
            for (int c = 0; c < columns; ++c) {
                const std::size_t at = y * across + static_cast<std::size_t>((c << PNG_PASS_COL_SHIFT(pass)) +
                                                                             PNG_PASS_START_COL(pass));
                buffers.levels[at] = passLevels[c];
                buffers.opaque[at] = passOpaque[c];
            }
        }
    }
    for (int y = 0; y < height; ++y)
        sink.row(y, buffers.levels.data() + static_cast<std::size_t>(y) * across,
                 buffers.opaque.data() + static_cast<std::size_t>(y) * across);
    return true;
}

// The bytes of the filtered rows a picture of this header holds: all its pixel data can unpack to.
std::uint64_t rowDataSize(png_structp png, png_infop info) {
    const std::uint64_t width = png_get_image_width(png, info);
    const std::uint64_t height = png_get_image_height(png, info);
    const std::uint64_t bits =
        static_cast<std::uint64_t>(png_get_bit_depth(png, info)) * png_get_channels(png, info);
    const auto rows = [&](std::uint64_t columns, std::uint64_t count) {
        return columns == 0 ? 0 : count * (1 + (columns * bits + 7) / 8);
    };
    if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) return rows(width, height);
    std::uint64_t size = 0;
    for (int pass = 0; pass < 7; ++pass)
        size += rows(PNG_PASS_COLS(width, pass), PNG_PASS_ROWS(height, pass));
    return size;
}

// libpng unpacks the pixel data to its very end once the last row is read, however far it goes
// past the rows: data that unpacks to more than the picture holds (a few megabytes of compressed
// zeros are gigabytes) is refused before it is decoded at all.
void checkPixelData(std::string_view file, std::uint64_t holds, png_uint_32 width, png_uint_32 height) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) throw ConvertError("zlib could not start");
    std::array<Bytef, 65536> out{};
    std::uint64_t unpacked = 0;
    int status = Z_OK;
    for (std::size_t at = pngSignatureSize; status == Z_OK && at + 12 <= file.size();) {
        const auto byte = [&](std::size_t k) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(file[k]));
        };
        const std::uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        const std::string_view type = file.substr(at + 4, 4);
        if (length > file.size() - at - 12) break;  // libpng tells of the damage
        if (type == "IDAT") {
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + at + 8));
            stream.avail_in = length;
            while (status == Z_OK && stream.avail_in > 0 && unpacked <= holds) {
                stream.next_out = out.data();
                stream.avail_out = static_cast<uInt>(out.size());
                status = inflate(&stream, Z_NO_FLUSH);
                unpacked += out.size() - stream.avail_out;
                if (status == Z_BUF_ERROR) status = Z_OK;  // no progress until more input
            }
        } else if (type == "IEND") {
            break;
        }
        if (unpacked > holds) break;
        at += 12 + static_cast<std::size_t>(length);
    }
    inflateEnd(&stream);
    if (unpacked > holds)
        throw ConvertError("its pixel data unpacks to more than the " + std::to_string(holds) +
                           " bytes that a " + std::to_string(width) + " x " + std::to_string(height) +
                           " picture of its kind holds");
}

// The header read and checked; then `start(width, height)` gives the sink for the rows.
template <typename Start>
void readPicture(std::string_view bytes, bool invert, PngReader::Buffers& buffers, const Start& start) {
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
    checkPixelData(bytes, rowDataSize(structs.png, structs.info), width, height);
    auto sink = start(static_cast<int>(width), static_cast<int>(height));
    if (!readRows(structs.png, structs.info, invert, buffers, *sink))
        throw ConvertError(std::string("a damaged PNG file: ") + state.message);
}

// Rows into a whole picture.
struct ImageSink {
    GreyImage image;
    void row(int y, const std::uint8_t* levels, const std::uint8_t* opaque) {
        std::copy_n(levels, image.width, image.levels.begin() + static_cast<std::ptrdiff_t>(image.at(0, y)));
        std::copy_n(opaque, image.width, image.opaque.begin() + static_cast<std::ptrdiff_t>(image.at(0, y)));
    }
};

struct WriteStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteStructs() { png_destroy_write_struct(&png, &info); }
};

bool writeImage(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height, int depth, int type,
                png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, width, height, depth, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

std::string encodePng(png_uint_32 width, png_uint_32 height, int depth, int type, png_bytepp rows) {
    std::string output;
    PngState state;
    state.output = &output;
    WriteStructs structs;
    structs.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
    if (structs.png == nullptr) throw ConvertError("libpng could not start");
    structs.info = png_create_info_struct(structs.png);
    if (structs.info == nullptr) throw ConvertError("libpng could not start");
    png_set_write_fn(structs.png, &state, writeOutput, flushOutput);
    if (!writeImage(structs.png, structs.info, width, height, depth, type, rows))
        throw ConvertError(std::string("libpng could not write the picture: ") + state.message);
    return output;
}

}  // namespace

PngReader::PngReader() : buffers_(std::make_unique<Buffers>()) {}
PngReader::~PngReader() = default;

Bitmap PngReader::read(std::string_view bytes, bool invert, const RenderOptions& render, bool& varied) {
    std::unique_ptr<Renderer> renderer;
    readPicture(bytes, invert, *buffers_, [&](int width, int height) {
        renderer = std::make_unique<Renderer>(width, height, render);
        return renderer.get();
    });
    varied = renderer->varied();
    return renderer->finish();
}

GreyImage readPng(std::string_view bytes, bool invert) {
    PngReader::Buffers buffers;
    std::unique_ptr<ImageSink> sink;
    readPicture(bytes, invert, buffers, [&](int width, int height) {
        sink = std::make_unique<ImageSink>();
        sink->image = GreyImage(width, height);
        return sink.get();
    });
    return std::move(sink->image);
}

std::string writePng(const Bitmap& bitmap, int scale, bool invert) {
    return writePngSheet({bitmap}, 1, scale, invert);
}

std::string writePngSheet(const std::vector<Bitmap>& frames, int columns, int scale, bool invert) {
    // One-bit grey, white a 1 bit: at scale 1 each frame's rows are its bitmap's own, a whole
    // number of bytes wide. A larger scale widens each row once and repeats it.
    const auto side = static_cast<std::size_t>(scale);
    const std::size_t across = std::min(static_cast<std::size_t>(std::max(columns, 1)), frames.size());
    const std::size_t down = (frames.size() + across - 1) / across;
    const std::size_t frameBytes = bytesPerRow * side;
    const std::size_t rowBytes = frameBytes * across;
    const png_byte flip = invert ? 0xFF : 0;
    // A cell no frame fills is unlit.
    std::vector<png_byte> pixels(rowBytes * pictureHeight * down, flip);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        for (std::size_t y = 0; y < pictureHeight; ++y) {
            png_byte* to =
                pixels.data() + ((f / across) * pictureHeight + y) * rowBytes + (f % across) * frameBytes;
            const std::uint8_t* from = frames[f].data() + y * bytesPerRow;
            if (side == 1) {
                for (std::size_t k = 0; k < bytesPerRow; ++k) to[k] = from[k] ^ flip;
                continue;
            }
            std::fill_n(to, frameBytes, 0);
            std::size_t x = 0;
            for (std::size_t k = 0; k < bytesPerRow; ++k) {
                const unsigned byte = from[k] ^ flip;
                for (int bit = 7; bit >= 0; --bit) {
                    const unsigned lit = (byte >> bit) & 1;
                    for (std::size_t i = 0; i < side; ++i, ++x)
                        to[x / 8] = static_cast<png_byte>(to[x / 8] | (lit << (7 - x % 8)));
                }
            }
        }
    }
    std::vector<png_bytep> rows(pictureHeight * down * side);
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = pixels.data() + (y / side) * rowBytes;
    return encodePng(static_cast<png_uint_32>(rowBytes * 8), static_cast<png_uint_32>(rows.size()), 1,
                     PNG_COLOR_TYPE_GRAY, rows.data());
}

std::string writeRgbPng(int width, int height, const std::vector<std::uint8_t>& rgb) {
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<png_bytep>(rgb.data()) + y * static_cast<std::size_t>(width) * 3;
    return encodePng(static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                     rows.data());
}

}  // namespace nubrix::convert
