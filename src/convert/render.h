#pragma once
// From a picture of any size and grey levels to the editor's 96 x 64 bitmap: the placement (as it
// is, padded at the right and bottom, a cropped window, or centred and scaled down to fit), then
// the choice of lit pixels (the threshold alone, or an error-diffusion dither). Transparent pixels,
// and the canvas that no part of the picture covers, are the background.
#include <optional>

#include "convert/grey_image.h"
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

// Throws ConvertError when the picture is larger than 96 x 64 and neither crop nor fit is set, or
// when the crop window starts outside the picture.
Bitmap renderBitmap(const GreyImage& image, const RenderOptions& options);

}  // namespace nubrix::convert
