#pragma once
// From a picture of any size and grey levels to the editor's 96 x 64 bitmap: the placement (as it
// is, padded at the right and bottom, a cropped window, or centred and scaled down to fit), then
// the choice of lit pixels (the threshold alone, or an error-diffusion dither). Transparent pixels,
// and the canvas that no part of the picture covers, are the background.
#include <memory>
#include <optional>

#include "images/grey_image.h"
#include "picture/picture_format.h"

namespace nubrix::convert {

enum class Dither { none, floydSteinberg, atkinson };

struct CropOrigin {
    int x = 0;
    int y = 0;
};

// In the levels as the reader delivers them (after --invert): dark is level 0. Automatic takes the
// colour of the picture's opaque border pixels, most of them; where the border is all transparent,
// the colour that most of the opaque pixels are not, so that the picture stands out.
enum class Background { dark, light, automatic };

struct RenderOptions {
    int threshold = 128;  // 1 to 255: a pixel is lit when its level is at least this
    Dither dither = Dither::none;
    std::optional<CropOrigin> crop;
    bool fit = false;
    Background background = Background::dark;
};

// The placement and the choice of lit pixels for a picture that arrives one row at a time, top to
// bottom: what it keeps grows with the picture's width, not its area.
class Renderer {
public:
    // Throws ConvertError when the picture is larger than 96 x 64 and neither crop nor fit is set,
    // or when the crop window starts outside the picture.
    Renderer(int width, int height, const RenderOptions& options);
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    ~Renderer();

    // Row y of the picture: its levels and opacities (1 or 0), `width` of each.
    void row(int y, const std::uint8_t* levels, const std::uint8_t* opaque);
    Bitmap finish();
    // Whether the rows so far held more than one level or opacity.
    bool varied() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

// A whole picture through the Renderer.
Bitmap renderBitmap(const GreyImage& image, const RenderOptions& options);

}  // namespace nubrix::convert
