#include "images/png_format.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "images/convert_error.h"

namespace nubrix::convert {
namespace {

constexpr std::size_t pngSignatureSize = 8;
// No chunk of a picture we can use needs more.
constexpr png_alloc_size_t chunkLimit = 8 * 1024 * 1024;
// Nor more than a few chunks kept in memory.
constexpr png_uint_32 chunkCacheLimit = 16;
// The fast path holds a picture's pixel data whole: a larger one is read by libpng a row at a time.
constexpr std::uint64_t fastPixelDataLimit = 4 * 1024 * 1024;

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

// What the rows' samples mean: the header's colour type and depth, the palette and the
// transparency, as libpng or the fast path found them.
struct PixelFormat {
    int colourType = 0;
    int depth = 8;
    int paletteEntries = 0;
    std::array<png_color, 256> palette{};
    int alphaCount = 0;
    std::array<png_byte, 256> alphas{};
    bool hasTransparent = false;
    png_color_16 transparent{};
};

PixelFormat formatOf(png_structp png, png_infop info) {
    PixelFormat format;
    format.colourType = png_get_color_type(png, info);
    format.depth = png_get_bit_depth(png, info);
    png_bytep alphas = nullptr;
    png_color_16p transparent = nullptr;
    if (png_get_tRNS(png, info, &alphas, &format.alphaCount, &transparent) == 0) format.alphaCount = 0;
    if (alphas != nullptr) std::copy_n(alphas, std::clamp(format.alphaCount, 0, 256), format.alphas.begin());
    if (transparent != nullptr) {
        format.hasTransparent = true;
        format.transparent = *transparent;
    }
    png_colorp palette = nullptr;
    if (png_get_PLTE(png, info, &palette, &format.paletteEntries) == 0) format.paletteEntries = 0;
    if (palette != nullptr)
        std::copy_n(palette, std::clamp(format.paletteEntries, 0, 256), format.palette.begin());
    return format;
}

// The stored samples of one row made into light levels and opacities. Samples of less than 8 bits
// come unpacked, a byte each; grey levels and colours are taken as stored (a gamma, chromaticity
// or ICC chunk is never read), colours made grey by the Rec. 709 weights, rounded, and 16-bit
// samples scaled as libpng scales them.
class RowDecoder {
public:
    void start(const PixelFormat& format, bool invert) {
        colourType_ = format.colourType;
        depth_ = format.depth;
        flip_ = invert ? 0xFF : 0;
        transparentGrey_ = -1;
        transparentColour_ = {-1, -1, -1};
        const png_color_16& transparent = format.transparent;
        if (format.hasTransparent && colourType_ == PNG_COLOR_TYPE_GRAY) transparentGrey_ = transparent.gray;
        if (format.hasTransparent && colourType_ == PNG_COLOR_TYPE_RGB)
            transparentColour_ = {transparent.red, transparent.green, transparent.blue};
        if (colourType_ == PNG_COLOR_TYPE_PALETTE) {
            paletteLevels_.fill(0);
            paletteOpaque_.fill(0);
            for (std::size_t i = 0; i < static_cast<std::size_t>(format.paletteEntries); ++i) {
                const int alpha = static_cast<int>(i) < format.alphaCount ? format.alphas[i] : 255;
                paletteOpaque_[i] = static_cast<std::uint8_t>(alpha >> 7);
                paletteLevels_[i] =
                    grey(format.palette[i].red, format.palette[i].green, format.palette[i].blue);
            }
        }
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

// zlib's inflating, kept from one file to the next.
class Inflater {
public:
    Inflater() = default;
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    ~Inflater() {
        if (started_) inflateEnd(&stream_);
    }

    // The whole of `in` inflated into exactly `size` bytes at `out`, its Adler-32 checked. False
    // after an error, at other than `size` bytes, or at bytes after the stream's end.
    bool whole(std::string_view in, std::uint8_t* out, std::uint64_t size) {
        if (in.size() > std::numeric_limits<uInt>::max() || size > std::numeric_limits<uInt>::max())
            return false;
        if (!started_) {
            if (inflateInit(&stream_) != Z_OK) return false;
            started_ = true;
        } else if (inflateReset(&stream_) != Z_OK) {
            return false;
        }
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        stream_.avail_in = static_cast<uInt>(in.size());
        stream_.next_out = out;
        stream_.avail_out = static_cast<uInt>(size);
        return inflate(&stream_, Z_FINISH) == Z_STREAM_END && stream_.avail_in == 0 && stream_.avail_out == 0;
    }

private:
    z_stream stream_{};
    bool started_ = false;
};

}  // namespace

struct PngReader::Buffers {
    std::vector<png_byte> row;
    std::vector<std::uint8_t> levels;
    std::vector<std::uint8_t> opaque;
    RowDecoder decoder;
    // The fast path's: the pixel data gathered from its chunks, and unpacked.
    std::vector<std::uint8_t> compressed;
    std::vector<std::uint8_t> pixels;
    Inflater inflater;
};

namespace {

struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStructs() { png_destroy_read_struct(&png, &info, nullptr); }
};

// The rows, each handed to `sink` as it is decoded; an interlaced picture is first gathered whole.
// `nextRow(columns)` gives the next row's samples, a byte each below 8 bits.
template <typename NextRow, typename Sink>
void deliverRows(int width, int height, bool interlaced, PngReader::Buffers& buffers, const NextRow& nextRow,
                 Sink& sink) {
    const auto across = static_cast<std::size_t>(width);
    if (!interlaced) {
        buffers.levels.resize(across);
        buffers.opaque.resize(across);
        for (int y = 0; y < height; ++y) {
            buffers.decoder.convert(nextRow(width), width, buffers.levels.data(), buffers.opaque.data());
            sink.row(y, buffers.levels.data(), buffers.opaque.data());
        }
        return;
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
            buffers.decoder.convert(nextRow(columns), columns, passLevels, passOpaque);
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
}

// The rows through libpng, asked only to unpack samples of less than 8 bits into a byte each.
// False after a libpng error.
template <typename Sink>
bool readRows(png_structp png, png_infop info, bool invert, PngReader::Buffers& buffers, Sink& sink) {
    if (setjmp(png_jmpbuf(png))) return false;
    buffers.decoder.start(formatOf(png, info), invert);
    if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
    png_read_update_info(png, info);
    buffers.row.resize(png_get_rowbytes(png, info));
    png_bytep row = buffers.row.data();
    deliverRows(
        static_cast<int>(png_get_image_width(png, info)), static_cast<int>(png_get_image_height(png, info)),
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE, buffers,
        [&](int) {
            png_read_row(png, row, nullptr);
            return row;
        },
        sink);
    return true;
}

// The bytes of the filtered rows a picture of this header holds: all its pixel data can unpack to.
std::uint64_t rowDataSize(std::uint64_t width, std::uint64_t height, std::uint64_t bits, bool interlaced) {
    const auto rows = [&](std::uint64_t columns, std::uint64_t count) {
        return columns == 0 ? 0 : count * (1 + (columns * bits + 7) / 8);
    };
    if (!interlaced) return rows(width, height);
    std::uint64_t size = 0;
    for (int pass = 0; pass < 7; ++pass)
        size += rows(PNG_PASS_COLS(width, pass), PNG_PASS_ROWS(height, pass));
    return size;
}

std::uint64_t rowDataSize(png_structp png, png_infop info) {
    return rowDataSize(png_get_image_width(png, info), png_get_image_height(png, info),
                       static_cast<std::uint64_t>(png_get_bit_depth(png, info)) * png_get_channels(png, info),
                       png_get_interlace_type(png, info) != PNG_INTERLACE_NONE);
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

// The fast path: the pixel data inflated once, whole, by the same zlib libpng uses, and the
// filters undone here. It takes a file only where libpng would read the same pixels without an
// error or a warning, and hands every other one, unread, to libpng, whose pixels or refusal (and
// message) stand: a chunk of unknown or damaged kind, a CRC or Adler-32 that does not match, pixel
// data that unpacks to other than the picture's size, a palette or transparency libpng would have
// to mend, a window the data does not fit in, any critical chunk but IEND after the pixel data,
// anything after IEND, pixel data of more than fastPixelDataLimit.
struct FastHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool interlaced = false;
    int channels = 1;
    PixelFormat format;
    std::uint64_t holds = 0;  // the bytes of the filtered rows
};

std::uint32_t bigEndian(const unsigned char* at) {
    return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
           static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}

bool validHeader(const unsigned char* data, FastHeader& header) {
    header.width = bigEndian(data);
    header.height = bigEndian(data + 4);
    const int depth = data[8];
    const int type = data[9];
    if (header.width == 0 || header.height == 0 || header.width > PNG_UINT_31_MAX ||
        header.height > PNG_UINT_31_MAX)
        return false;
    if (data[10] != 0 || data[11] != 0 || data[12] > 1) return false;
    const bool lowDepths = depth == 1 || depth == 2 || depth == 4;
    switch (type) {
    case PNG_COLOR_TYPE_GRAY:
        if (!lowDepths && depth != 8 && depth != 16) return false;
        header.channels = 1;
        break;
    case PNG_COLOR_TYPE_PALETTE:
        if (!lowDepths && depth != 8) return false;
        header.channels = 1;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_RGB_ALPHA:
        if (depth != 8 && depth != 16) return false;
        header.channels = type == PNG_COLOR_TYPE_RGB ? 3 : type == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 2;
        break;
    default:
        return false;
    }
    header.interlaced = data[12] == 1;
    header.format.colourType = type;
    header.format.depth = depth;
    return true;
}

// A palette as libpng keeps it unchanged: none for grey, at most 2^depth entries for a palette
// picture, at most 256 for a colour one.
bool takePalette(const unsigned char* data, std::uint32_t length, PixelFormat& format) {
    const int type = format.colourType;
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) return false;
    if (length == 0 || length % 3 != 0 || length / 3 > 256) return false;
    const auto entries = static_cast<int>(length / 3);
    if (type == PNG_COLOR_TYPE_PALETTE && entries > 1 << format.depth) return false;
    format.paletteEntries = entries;
    for (std::size_t i = 0; i < static_cast<std::size_t>(entries); ++i)
        format.palette[i] = {data[3 * i], data[3 * i + 1], data[3 * i + 2]};
    return true;
}

// A transparency libpng takes without a warning: after the palette, no longer than it, samples
// within the depth, no alpha channel.
bool takeTransparency(const unsigned char* data, std::uint32_t length, PixelFormat& format) {
    const std::uint32_t largest = (1U << format.depth) - 1;
    switch (format.colourType) {
    case PNG_COLOR_TYPE_PALETTE:
        if (length == 0 || length > static_cast<std::uint32_t>(format.paletteEntries)) return false;
        format.alphaCount = static_cast<int>(length);
        std::copy_n(data, length, format.alphas.begin());
        return true;
    case PNG_COLOR_TYPE_GRAY:
        if (length != 2 || (data[0] << 8 | data[1]) > static_cast<int>(largest)) return false;
        format.hasTransparent = true;
        format.transparent.gray = static_cast<png_uint_16>(data[0] << 8 | data[1]);
        return true;
    case PNG_COLOR_TYPE_RGB: {
        if (length != 6) return false;
        std::array<png_uint_16, 3> samples{};
        for (std::size_t i = 0; i < 3; ++i) {
            samples[i] = static_cast<png_uint_16>(data[2 * i] << 8 | data[2 * i + 1]);
            if (samples[i] > largest) return false;
        }
        format.hasTransparent = true;
        format.transparent.red = samples[0];
        format.transparent.green = samples[1];
        format.transparent.blue = samples[2];
        return true;
    }
    default:
        return false;
    }
}

bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Every chunk walked and its CRC checked, the header, palette and transparency taken and the pixel
// data found: in place when it is one chunk, else gathered into `gathered`.
bool walkChunks(std::string_view file, FastHeader& header, std::vector<std::uint8_t>& gathered,
                std::string_view& compressed) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    enum class Data { before, within, after } data = Data::before;
    bool palette = false;
    bool transparency = false;
    int pieces = 0;
    for (std::size_t at = pngSignatureSize;;) {
        if (file.size() < at + 12) return false;
        const std::uint32_t length = bigEndian(bytes + at);
        if (length > chunkLimit || length > file.size() - at - 12) return false;
        const unsigned char* type = bytes + at + 4;
        const unsigned char* body = type + 4;
        if (!isLetter(type[0]) || !isLetter(type[1]) || !isLetter(type[2]) || !isLetter(type[3]))
            return false;
        if (crc32(0, type, length + 4) != bigEndian(body + length)) return false;
        const std::string_view name(reinterpret_cast<const char*>(type), 4);
        const bool critical = (type[0] & 0x20) == 0;
        at += 12 + static_cast<std::size_t>(length);
        if ((at == pngSignatureSize + 25) != (name == "IHDR")) return false;
        if (name == "IDAT") {
            if (data == Data::after || (header.format.colourType == PNG_COLOR_TYPE_PALETTE && !palette))
                return false;
            data = Data::within;
            if (length == 0) continue;
            if (pieces++ == 0) {
                compressed = std::string_view(reinterpret_cast<const char*>(body), length);
                continue;
            }
            if (pieces == 2) gathered.assign(compressed.begin(), compressed.end());
            gathered.insert(gathered.end(), body, body + length);
            compressed = std::string_view(reinterpret_cast<const char*>(gathered.data()), gathered.size());
            continue;
        }
        if (data == Data::within) data = Data::after;
        if (name == "IHDR") {
            if (length != 13 || !validHeader(body, header)) return false;
            // A picture too large to read is refused by the libpng path; one too large to hold whole
            // is read there. Known before any pixel data is gathered.
            if (header.width > maxImageSide || header.height > maxImageSide ||
                static_cast<long long>(header.width) * header.height > maxImagePixels)
                return false;
            header.holds = rowDataSize(header.width, header.height,
                                       static_cast<std::uint64_t>(header.format.depth * header.channels),
                                       header.interlaced);
            if (header.holds > fastPixelDataLimit) return false;
        } else if (name == "IEND") {
            return data == Data::after && length == 0 && at == file.size() && pieces > 0;
        } else if (data == Data::after) {
            if (critical || name == "tRNS") return false;
        } else if (name == "PLTE") {
            if (palette || transparency || !takePalette(body, length, header.format)) return false;
            palette = true;
        } else if (name == "tRNS") {
            if (transparency || (header.format.colourType == PNG_COLOR_TYPE_PALETTE && !palette) ||
                !takeTransparency(body, length, header.format))
                return false;
            transparency = true;
        } else if (critical) {
            return false;
        }
    }
}

std::uint8_t paeth(int left, int up, int upLeft) {
    const int p = left + up - upLeft;
    const int toLeft = std::abs(p - left);
    const int toUp = std::abs(p - up);
    const int toUpLeft = std::abs(p - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) return static_cast<std::uint8_t>(left);
    return static_cast<std::uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// The filtered rows undone in place, each pass's first row against a row of zeros. False at a
// filter byte of no filter.
bool unfilter(std::uint8_t* data, const FastHeader& header, std::vector<std::uint8_t>& zeros) {
    const auto bits = static_cast<std::size_t>(header.format.depth * header.channels);
    const std::size_t step = std::max<std::size_t>(1, bits / 8);
    for (int pass = header.interlaced ? 0 : 6; pass < 7; ++pass) {
        const std::size_t columns = header.interlaced ? PNG_PASS_COLS(header.width, pass) : header.width;
        const std::size_t rows = header.interlaced ? PNG_PASS_ROWS(header.height, pass) : header.height;
        if (columns == 0 || rows == 0) continue;
        const std::size_t size = (columns * bits + 7) / 8;
        zeros.assign(size, 0);
        const std::uint8_t* up = zeros.data();
        for (std::size_t r = 0; r < rows; ++r, data += size + 1) {
            std::uint8_t* row = data + 1;
            switch (data[0]) {
            case PNG_FILTER_VALUE_NONE:
                break;
            case PNG_FILTER_VALUE_SUB:
                for (std::size_t i = step; i < size; ++i)
                    row[i] = static_cast<std::uint8_t>(row[i] + row[i - step]);
                break;
            case PNG_FILTER_VALUE_UP:
                for (std::size_t i = 0; i < size; ++i) row[i] = static_cast<std::uint8_t>(row[i] + up[i]);
                break;
            case PNG_FILTER_VALUE_AVG:
                for (std::size_t i = 0; i < step && i < size; ++i)
                    row[i] = static_cast<std::uint8_t>(row[i] + (up[i] >> 1));
                for (std::size_t i = step; i < size; ++i)
                    row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - step] + up[i]) >> 1));
                break;
            case PNG_FILTER_VALUE_PAETH:
                for (std::size_t i = 0; i < step && i < size; ++i)
                    row[i] = static_cast<std::uint8_t>(row[i] + paeth(0, up[i], 0));
                for (std::size_t i = step; i < size; ++i)
                    row[i] = static_cast<std::uint8_t>(row[i] + paeth(row[i - step], up[i], up[i - step]));
                break;
            default:
                return false;
            }
            up = row;
        }
    }
    return true;
}

// The picture by the fast path, or false (with nothing started) for libpng to read it.
template <typename Start>
bool readFast(std::string_view bytes, bool invert, PngReader::Buffers& buffers, const Start& start) {
    FastHeader header;
    std::string_view compressed;
    if (!walkChunks(bytes, header, buffers.compressed, compressed)) return false;
    const std::uint64_t holds = header.holds;
    // libpng inflates within the window the stream names, row by row: a distance past the window
    // may or may not reach back into the row, where one inflating of the whole reaches anything
    // written. Taken only when no distance can pass the window: one of 32 KiB, or one the data
    // fits in.
    if (compressed.empty()) return false;
    const int window = static_cast<unsigned char>(compressed[0]) >> 4;
    if (window > 7 || (window < 7 && holds > std::uint64_t{1} << (window + 8))) return false;
    buffers.pixels.resize(holds);
    if (!buffers.inflater.whole(compressed, buffers.pixels.data(), holds)) return false;
    if (!unfilter(buffers.pixels.data(), header, buffers.row)) return false;

    buffers.decoder.start(header.format, invert);
    const int depth = header.format.depth;
    const auto bits = static_cast<std::size_t>(depth * header.channels);
    buffers.row.resize(header.width);
    const std::uint8_t* next = buffers.pixels.data();
    auto* sink = start(static_cast<int>(header.width), static_cast<int>(header.height));
    deliverRows(
        static_cast<int>(header.width), static_cast<int>(header.height), header.interlaced, buffers,
        [&](int columns) {
            const std::uint8_t* row = next + 1;
            const auto count = static_cast<std::size_t>(columns);
            next += 1 + (count * bits + 7) / 8;
            if (depth >= 8) return row;
            // Unpacked, the first sample in the high bits.
            const unsigned mask = (1U << depth) - 1;
            for (std::size_t x = 0; x < count; ++x) {
                const std::size_t bit = x * static_cast<std::size_t>(depth);
                buffers.row[x] =
                    static_cast<png_byte>((row[bit / 8] >> (8 - depth - static_cast<int>(bit % 8))) & mask);
            }
            return static_cast<const std::uint8_t*>(buffers.row.data());
        },
        *sink);
    return true;
}

// The picture through libpng; then `start(width, height)` gives the sink for the rows.
template <typename Start>
void readWithLibpng(std::string_view bytes, bool invert, PngReader::Buffers& buffers, const Start& start) {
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

bool hasSignature(std::string_view bytes) {
    return bytes.size() >= pngSignatureSize &&
           png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, pngSignatureSize) == 0;
}

void checkSignature(std::string_view bytes) {
    if (!hasSignature(bytes)) throw ConvertError("not a PNG file: it does not begin with the PNG signature");
}

// The fast path where it takes the file, libpng otherwise.
template <typename Start>
void readPicture(std::string_view bytes, bool invert, PngReader::Buffers& buffers, const Start& start) {
    checkSignature(bytes);
    if (readFast(bytes, invert, buffers, start)) return;
    readWithLibpng(bytes, invert, buffers, start);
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

namespace {

// A whole picture by `read`, one of the ways above.
template <typename Read>
GreyImage readImage(const Read& read) {
    PngReader::Buffers buffers;
    std::unique_ptr<ImageSink> sink;
    read(buffers, [&](int width, int height) {
        sink = std::make_unique<ImageSink>();
        sink->image = GreyImage(width, height);
        return sink.get();
    });
    return sink ? std::move(sink->image) : GreyImage();
}

}  // namespace

GreyImage readPng(std::string_view bytes, bool invert) {
    return readImage(
        [&](PngReader::Buffers& buffers, const auto& start) { readPicture(bytes, invert, buffers, start); });
}

GreyImage readPngByLibpng(std::string_view bytes, bool invert) {
    return readImage([&](PngReader::Buffers& buffers, const auto& start) {
        checkSignature(bytes);
        readWithLibpng(bytes, invert, buffers, start);
    });
}

std::optional<GreyImage> readPngFast(std::string_view bytes, bool invert) {
    bool taken = false;
    GreyImage image = readImage([&](PngReader::Buffers& buffers, const auto& start) {
        taken = hasSignature(bytes) && readFast(bytes, invert, buffers, start);
    });
    if (!taken) return std::nullopt;
    return image;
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
