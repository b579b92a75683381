/*
 * Decodes a GIF held in memory into one-bit pictures and encodes such pictures as a looping
 * two-colour GIF, with giflib calling back to read and write the bytes. Reading follows the record
 * order: a graphics control extension is kept for the image after it, the image's lines are
 * decoded, the last frame's disposal is applied to the shared canvas, the new image is painted on
 * it, and a snapshot goes through a Renderer. Writing emits the screen, the loop extension, then a
 * control block and an image per frame. Failures surface as ConvertError.
 */
#include "images/gif_format.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "images/convert_error.h"

namespace nubrix::convert {
namespace {

// Frames times the logical screen's pixels: the compositing work a file may ask for.
constexpr long long maxCompositedPixels = maxImagePixels * 16;

// The read position in the caller's bytes. giflib reaches it through UserData, so it must outlive
// the open reader.
struct Input {
    std::string_view bytes;
    std::size_t offset = 0;
};

// The offset never passes the end, so the subtraction cannot wrap. Near the end fewer bytes than
// asked are returned, which giflib treats as a failed read; a negative length counts as 0.
int readInput(GifFileType* gif, GifByteType* data, int length) {
    auto* input = static_cast<Input*>(gif->UserData);
    const std::size_t count =
        std::min(static_cast<std::size_t>(std::max(length, 0)), input->bytes.size() - input->offset);
    std::memcpy(data, input->bytes.data() + input->offset, count);
    input->offset += count;
    return static_cast<int>(count);
}

// Returning the full length tells giflib that the write succeeded; a different number would count
// as an error.
int writeOutput(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    return length;
}

// Lets a unique_ptr close the reader on every way out, including the throws in the middle of
// decoding.
struct CloseReader {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

[[noreturn]] void failDecode(int error) {
    // giflib returns null for a code it has no text for, and a string cannot be built from null.
    const char* text = GifErrorString(error);
    throw ConvertError(std::string("not a GIF that can be read: ") +
                       (text != nullptr ? text : "unknown error"));
}

// The logical screen as the frames build it up.
class Composite {
public:
    // The canvas starts fully transparent, so a pixel that no frame covers stays unlit.
    Composite(int width, int height)
        : width_(width), height_(height), levels_(area(width, height), 0), opaque_(area(width, height), 0) {}

    // Before the next frame: what the last frame's disposal asks.
    void dispose() {
        // The rectangle and the disposal still belong to the last drawn frame here, so this must
        // run before draw() replaces them. Before the first frame the disposal is unspecified and
        // nothing happens.
        if (disposal_ == DISPOSE_BACKGROUND) {
            for (int y = top_; y < bottom_; ++y) {
                std::fill_n(levels_.begin() + static_cast<std::ptrdiff_t>(at(left_, y)), right_ - left_, 0);
                std::fill_n(opaque_.begin() + static_cast<std::ptrdiff_t>(at(left_, y)), right_ - left_, 0);
            }
        } else if (disposal_ == DISPOSE_PREVIOUS) {
            levels_ = savedLevels_;
            opaque_ = savedOpaque_;
        }
    }

    // One image of `pixels`, `desc.Width` a row, in the colours of `map`.
    void draw(const GifImageDesc& desc, const std::vector<GifPixelType>& pixels, const ColorMapObject& map,
              const GraphicsControlBlock& control, bool invert) {
        disposal_ = control.DisposalMode;
        // The copy has to be taken before painting, since it is what the next dispose() puts back.
        if (disposal_ == DISPOSE_PREVIOUS) {
            savedLevels_ = levels_;
            savedOpaque_ = opaque_;
        }
        // Clips the image to the screen. With a screen 100 wide, Left 90 and Width 20 give columns
        // 90 to 99; an image wholly outside gives an empty range. The source index below still
        // uses the unclipped Left, Top and Width, because the pixels are stored at full size.
        left_ = std::clamp(desc.Left, 0, width_);
        top_ = std::clamp(desc.Top, 0, height_);
        right_ = std::clamp(desc.Left + desc.Width, left_, width_);
        bottom_ = std::clamp(desc.Top + desc.Height, top_, height_);
        // XOR with 0xFF turns a level into 255 minus that level, so 200 becomes 55; XOR with 0
        // leaves it alone.
        const std::uint8_t flip = invert ? 0xFF : 0;
        for (int y = top_; y < bottom_; ++y) {
            for (int x = left_; x < right_; ++x) {
                const int index =
                    pixels[static_cast<std::size_t>(y - desc.Top) * static_cast<std::size_t>(desc.Width) +
                           static_cast<std::size_t>(x - desc.Left)];
                // Level and opacity both stay as the earlier frames left them. Without a
                // transparent colour the value is -1, which no index equals.
                if (index == control.TransparentColor) continue;
                // An index past the table is black, as the table's padding would be.
                int level = 0;
                if (index < map.ColorCount) {
                    const GifColorType& colour = map.Colors[index];
                    level = greyOfColour(colour.Red, colour.Green, colour.Blue);
                }
                levels_[at(x, y)] = static_cast<std::uint8_t>(level ^ flip);
                opaque_[at(x, y)] = 1;
            }
        }
    }

    GreyImage image() const {
        GreyImage picture;
        picture.width = width_;
        picture.height = height_;
        picture.levels = levels_;
        picture.opaque = opaque_;
        // A transparent pixel has level 0, whatever was swapped.
        for (std::size_t i = 0; i < picture.levels.size(); ++i) {
            if (picture.opaque[i] == 0) picture.levels[i] = 0;
        }
        return picture;
    }

private:
    static std::size_t area(int width, int height) {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
    std::size_t at(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    }

    int width_;
    int height_;
    std::vector<std::uint8_t> levels_;
    std::vector<std::uint8_t> opaque_;
    // Filled only when a frame asks for restoring afterwards.
    std::vector<std::uint8_t> savedLevels_;
    std::vector<std::uint8_t> savedOpaque_;
    // The disposal and clipped rectangle of the frame drawn last, kept for the next dispose().
    int disposal_ = DISPOSAL_UNSPECIFIED;
    int left_ = 0;
    int top_ = 0;
    int right_ = 0;
    int bottom_ = 0;
};

// An image's pixels, `desc.Width` a row, top row first also when stored interlaced.
std::vector<GifPixelType> imagePixels(GifFileType* gif, const GifImageDesc& desc) {
    std::vector<GifPixelType> pixels(static_cast<std::size_t>(desc.Width) *
                                     static_cast<std::size_t>(desc.Height));
    // giflib hands out lines in stored order, so the caller's choice of y alone decides where each
    // one lands.
    const auto line = [&](int y) {
        if (DGifGetLine(gif,
                        pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(desc.Width),
                        desc.Width) == GIF_ERROR)
            failDecode(gif->Error);
    };
    // Interlaced lines come in four passes. For a height of 10 the rows arrive as 0, 8, then 4,
    // then 2, 6, then 1, 3, 5, 7, 9.
    if (desc.Interlace) {
        constexpr int starts[] = {0, 4, 2, 1};
        constexpr int steps[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (int y = starts[pass]; y < desc.Height; y += steps[pass]) line(y);
        }
    } else {
        for (int y = 0; y < desc.Height; ++y) line(y);
    }
    return pixels;
}

}  // namespace

GifReading readGif(std::string_view bytes, bool invert, const RenderOptions& render) {
    Input input{bytes, 0};
    int error = 0;
    const std::unique_ptr<GifFileType, CloseReader> gif(DGifOpen(&input, readInput, &error));
    if (!gif) failDecode(error);
    // Must come before the canvas is allocated, and also keeps the screen's area above 0 for the
    // division in the frame limit's message.
    checkImageSize(gif->SWidth, gif->SHeight);
    Composite composite(gif->SWidth, gif->SHeight);
    GifReading reading;
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    const long long screen = static_cast<long long>(gif->SWidth) * gif->SHeight;
    while (true) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) failDecode(gif->Error);
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) failDecode(gif->Error);
            // The first byte of a block is its length and the data starts after it, so a control
            // block shorter than 4 bytes is ignored.
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
                DGifExtensionToGCB(block[0], block + 1, &control);
            // The remaining sub-blocks have to be read up to the null that ends them, or the next
            // record would be sought in the middle of the extension.
            while (block != nullptr) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) failDecode(gif->Error);
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) failDecode(gif->Error);
        const GifImageDesc desc = gif->Image;
        if (desc.Width <= 0 || desc.Height <= 0) throw ConvertError("a frame of the GIF has no pixels");
        checkImageSize(desc.Width, desc.Height);
        // Counts the frame about to be read, before its pixels are allocated. The limit is
        // 268435456 pixels, so a 256 x 256 screen of 65536 pixels may have 4096 frames.
        if (static_cast<long long>(reading.frames.size() + 1) * screen > maxCompositedPixels)
            throw ConvertError("the GIF has more frames than " +
                               std::to_string(maxCompositedPixels / screen) + " of its size");
        // A frame's own table takes precedence over the one for the whole file. Both belong to
        // giflib, and the pointer is used only within this pass of the loop.
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        if (map == nullptr) throw ConvertError("a frame of the GIF has no colour table");
        const std::vector<GifPixelType> pixels = imagePixels(gif.get(), desc);
        composite.dispose();
        composite.draw(desc, pixels, *map, control, invert);
        const GreyImage image = composite.image();
        Renderer renderer(image.width, image.height, render);
        for (int y = 0; y < image.height; ++y)
            renderer.row(y, image.levels.data() + image.at(0, y), image.opaque.data() + image.at(0, y));
        reading.frames.push_back(renderer.finish());
        if (reading.frames.size() == 1) reading.varied = renderer.varied();
        // A control block applies to one image only; without this reset, a following image that
        // has none would inherit its transparency and disposal.
        control = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    }
    if (reading.frames.empty()) throw ConvertError("the GIF holds no frame");
    return reading;
}

std::string writeGif(const std::vector<Bitmap>& frames, int scale, int rate, bool invert) {
    std::string output;
    int error = 0;
    GifFileType* gif = EGifOpen(&output, writeOutput, &error);
    if (gif == nullptr) throw ConvertError("cannot write the GIF");
    const int width = pictureWidth * scale;
    const int height = pictureHeight * scale;
    const GifColorType black{0, 0, 0};
    const GifColorType white{255, 255, 255};
    // A lit pixel is index 1 either way; inverting swaps the table's colours and leaves the
    // indexes alone.
    const std::array<GifColorType, 2> colours{invert ? white : black, invert ? black : white};
    bool ok = true;
    // Selects GIF89a, which the extensions written below need.
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = GifMakeMapObject(2, colours.data());
    ok = map != nullptr && EGifPutScreenDesc(gif, width, height, 1, 0, map) == GIF_OK;
    // The screen description keeps its own copy of the table, so this one is freed whether or not
    // that call succeeded.
    GifFreeMapObject(map);
    // Looping for ever: the application block browsers and viewers know.
    static const GifByteType application[] = "NETSCAPE2.0";
    // 1 marks the loop sub-block; the next two bytes are the repeat count, low byte first, where 0
    // means without end.
    const GifByteType loop[] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, application) == GIF_OK &&
         EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
    // The delay is in hundredths of a second, rounded by adding half the divisor: a rate of 30
    // gives 115 / 30 = 3, and 8 gives 104 / 8 = 13. The rate must not be 0.
    GraphicsControlBlock control{DISPOSE_DO_NOT, false, (100 + rate / 2) / rate, NO_TRANSPARENT_COLOR};
    GifByteType block[4];
    EGifGCBToExtension(&control, block);
    std::vector<GifPixelType> row(static_cast<std::size_t>(width));
    for (const Bitmap& frame : frames) {
        // Once a step fails, `ok` keeps the later ones from running. The control block goes before
        // each image because it covers just the next one.
        ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < height; ++y) {
            for (int x = 0; x < width; ++x)
                row[static_cast<std::size_t>(x)] = bitmapPixel(frame, x / scale, y / scale) ? 1 : 0;
            ok = EGifPutLine(gif, row.data(), width) == GIF_OK;
        }
    }
    // Closing writes the trailer and releases the encoder, so it stands first in the condition and
    // runs even after an earlier failure.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok) throw ConvertError("cannot write the GIF");
    return output;
}

}  // namespace nubrix::convert
