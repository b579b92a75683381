#pragma once
// GIF through giflib. Reading takes every frame of an animation as the viewer sees it: each image
// drawn at its place over the frames before it, its transparent colour leaving them showing, and
// each frame's disposal (leave, clear to transparent, restore) applied before the next. Writing
// gives a looping animation of two colours, lit pixels white (black with `invert`), each pixel
// `scale` x `scale`, at `rate` frames a second.
#include <string>
#include <string_view>
#include <vector>

#include "images/render.h"
#include "picture/picture_format.h"

namespace nubrix::convert {

struct GifReading {
    std::vector<Bitmap> frames;
    bool varied = false;  // the first frame held more than one level or opacity
};

// Throws ConvertError for a file giflib cannot decode, a frame outside the logical screen's size
// limits, or more work than a picture of maxImagePixels for each of a few thousand frames.
GifReading readGif(std::string_view bytes, bool invert, const RenderOptions& render);

// Every frame shown for the same time: 100 / rate hundredths of a second, rounded.
std::string writeGif(const std::vector<Bitmap>& frames, int scale, int rate, bool invert);

}  // namespace nubrix::convert
