/*
 * Turns a grey picture into the 96 x 64 one-bit bitmap. renderBitmap first settles whether the
 * background is lit, then places the picture on a Canvas by cropping, shrinking, centring or plain
 * copying, and last chooses the lit pixels, by the threshold alone or by passing each pixel's
 * error on to its neighbours. The background has to be known before placing, because shrinking
 * blends it into partly transparent areas, and it is used again for canvas pixels that stay
 * transparent.
 */
#include "convert/render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "convert/convert_error.h"

namespace nubrix::convert {
namespace {

// The picture placed on the 96 x 64 canvas, before the lit pixels are chosen. Pixels that no part
// of the picture covers are transparent, as the background.
struct Canvas {
    // Floats, because error diffusion adds fractions and can push a level below 0 or above 255.
    // One entry for each bit of the bitmap, in the same order.
    std::array<float, bitmapSize * 8> levels{};
    std::array<bool, bitmapSize * 8> opaque{};
    static std::size_t at(int x, int y) { return static_cast<std::size_t>(y * pictureWidth + x); }
};

// Whether the background is lit: see Background.
bool backgroundLit(const GreyImage& image, const RenderOptions& options) {
    switch (options.background) {
    case Background::dark:
        return false;
    case Background::light:
        return true;
    case Background::automatic:
        break;
    }
    // The same test that later lights a pixel without dithering, so the vote below counts pixels
    // as they would appear.
    const auto lit = [&](std::size_t i) { return image.levels[i] >= options.threshold; };
    long long borderOpaque = 0;
    long long borderLit = 0;
    const auto count = [&](int x, int y) {
        const std::size_t i = image.at(x, y);
        if (image.opaque[i] == 0) return;
        ++borderOpaque;
        borderLit += lit(i) ? 1 : 0;
    };
    for (int x = 0; x < image.width; ++x) {
        count(x, 0);
        // Skipped for a picture one row high, whose only row would otherwise vote twice.
        if (image.height > 1) count(x, image.height - 1);
    }
    // Leaves out the first and last rows, already counted, so each corner votes once: a 3 x 3
    // picture gives 3 + 3 + 1 + 1 = 8 votes.
    for (int y = 1; y + 1 < image.height; ++y) {
        count(0, y);
        if (image.width > 1) count(image.width - 1, y);
    }
    // Needs a strict majority: with 4 of 8 border pixels lit, 8 > 8 fails and the background is
    // dark.
    if (borderOpaque > 0) return 2 * borderLit > borderOpaque;
    long long opaque = 0;
    long long opaqueLit = 0;
    for (std::size_t i = 0; i < image.levels.size(); ++i) {
        if (image.opaque[i] == 0) continue;
        ++opaque;
        opaqueLit += lit(i) ? 1 : 0;
    }
    // With a fully transparent border the background is the opposite of most opaque pixels, so
    // that a mostly dark figure stands out on a lit ground. A tie, or no opaque pixel at all,
    // gives dark.
    return opaque > 0 && 2 * opaqueLit < opaque;
}

std::string sizeText(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// Copies the window of the picture whose top-left corner is (left, top) onto the canvas at (toX,
// toY).
void placeWindow(const GreyImage& image, int left, int top, Canvas& canvas, int toX = 0, int toY = 0) {
    // Clipped to both the canvas and the picture, so left and top must lie inside the picture. A
    // window starting at x = 50 in a picture 120 wide copies 70 columns; the other 26 stay
    // transparent.
    const int width = std::min(pictureWidth - toX, image.width - left);
    const int height = std::min(pictureHeight - toY, image.height - top);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* levels = image.levels.data() + image.at(left, top + y);
        const std::uint8_t* opaque = image.opaque.data() + image.at(left, top + y);
        float* toLevels = canvas.levels.data() + Canvas::at(toX, toY + y);
        bool* toOpaque = canvas.opaque.data() + Canvas::at(toX, toY + y);
        for (int x = 0; x < width; ++x) {
            toLevels[x] = levels[x];
            toOpaque[x] = opaque[x] != 0;
        }
    }
}

// For each of `targetCount` target pixels, the source pixels it covers and how much of each:
// target pixel i covers the source interval [i * sourceCount / targetCount, (i + 1) * ...).
struct Coverage {
    int first = 0;
    std::vector<double> weights;  // of sources first, first + 1, ...; they add up to 1
};

// Shrinking 5 pixels to 2 gives a step of 2.5: target 0 takes sources 0, 1 and 2 with weights 0.4,
// 0.4 and 0.2, and target 1 takes sources 2, 3 and 4 with 0.2, 0.4 and 0.4. A source on a boundary
// is shared between both.
std::vector<Coverage> coverages(int sourceCount, int targetCount) {
    std::vector<Coverage> result(static_cast<std::size_t>(targetCount));
    const double step = static_cast<double>(sourceCount) / targetCount;
    for (int i = 0; i < targetCount; ++i) {
        const double start = i * step;
        // Rounding could put the last end slightly above sourceCount, and the loop would then name
        // a source pixel that does not exist.
        const double end = std::min<double>(sourceCount, (i + 1) * step);
        Coverage& coverage = result[static_cast<std::size_t>(i)];
        coverage.first = static_cast<int>(start);
        for (int source = coverage.first; source < end; ++source) {
            const double covered = std::min<double>(end, source + 1) - std::max<double>(start, source);
            coverage.weights.push_back(covered / step);
        }
    }
    return result;
}

// Area averaging: every canvas pixel is the mean of the picture area it covers (transparent
// pixels count as the background), and opaque when at least half of that area is.
void placeFitted(const GreyImage& image, Canvas& canvas, std::uint8_t backgroundLevel) {
    // The smaller ratio keeps the proportions and fits both sides: 200 x 100 gives 0.48, so 96 x
    // 48, placed at left 0 and top 8.
    const double scale = std::min(static_cast<double>(pictureWidth) / image.width,
                                  static_cast<double>(pictureHeight) / image.height);
    // The lower bound keeps very thin pictures visible: 1000 x 2 would otherwise round to a height
    // of 0.
    const int width = std::clamp(static_cast<int>(std::lround(image.width * scale)), 1, pictureWidth);
    const int height = std::clamp(static_cast<int>(std::lround(image.height * scale)), 1, pictureHeight);
    const int left = (pictureWidth - width) / 2;
    const int top = (pictureHeight - height) / 2;
    const std::vector<Coverage> columns = coverages(image.width, width);
    const std::vector<Coverage> rows = coverages(image.height, height);

    // Across first, for every picture row; then down.
    const auto across = static_cast<std::size_t>(width);
    // One entry for each target column and picture row. The area under a canvas pixel is a
    // rectangle, so averaging across and then down gives its mean without visiting every source
    // pixel once per target pixel.
    std::vector<double> rowLevels(across * static_cast<std::size_t>(image.height));
    std::vector<double> rowOpacity(rowLevels.size());
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Coverage& column = columns[static_cast<std::size_t>(x)];
            double level = 0;
            double opacity = 0;
            for (std::size_t k = 0; k < column.weights.size(); ++k) {
                const std::size_t from = image.at(column.first + static_cast<int>(k), y);
                level += column.weights[k] * (image.opaque[from] != 0 ? image.levels[from] : backgroundLevel);
                // The flag is used as a number here, so it must be 0 or 1 for the sum to be the
                // covered share that the test for half needs.
                opacity += column.weights[k] * image.opaque[from];
            }
            rowLevels[static_cast<std::size_t>(y) * across + static_cast<std::size_t>(x)] = level;
            rowOpacity[static_cast<std::size_t>(y) * across + static_cast<std::size_t>(x)] = opacity;
        }
    }
    for (int y = 0; y < height; ++y) {
        const Coverage& row = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < width; ++x) {
            double level = 0;
            double opacity = 0;
            for (std::size_t k = 0; k < row.weights.size(); ++k) {
                const std::size_t from =
                    static_cast<std::size_t>(row.first + static_cast<int>(k)) * across +
                    static_cast<std::size_t>(x);
                level += row.weights[k] * rowLevels[from];
                opacity += row.weights[k] * rowOpacity[from];
            }
            canvas.levels[Canvas::at(left + x, top + y)] = static_cast<float>(level);
            // A little slack, so that an exact half still counts after rounding.
            canvas.opaque[Canvas::at(left + x, top + y)] = opacity >= 0.5 - 1e-9;
        }
    }
}

// A neighbour's offset and its share of the error. Offsets may only point right in the same row or
// to rows below, since pixels already passed are final; diffuse does not check for rows above the
// canvas.
struct Spread {
    int dx;
    int dy;
    float share;
};

constexpr std::array<Spread, 4> floydSteinberg{
    {{1, 0, 7 / 16.0F}, {-1, 1, 3 / 16.0F}, {0, 1, 5 / 16.0F}, {1, 1, 1 / 16.0F}}};
// Atkinson passes on only three quarters of the error, which keeps the contrast.
constexpr std::array<Spread, 6> atkinson{{{1, 0, 1 / 8.0F},
                                          {2, 0, 1 / 8.0F},
                                          {-1, 1, 1 / 8.0F},
                                          {0, 1, 1 / 8.0F},
                                          {1, 1, 1 / 8.0F},
                                          {0, 2, 1 / 8.0F}}};

// Goes row by row from the left and changes the canvas as it goes, so each level already includes
// the errors of earlier pixels. With threshold 128 and Floyd-Steinberg, a level of 100 stays unlit
// and hands 43.75 to the right; a neighbour of 100 becomes 143.75 and is lit, with an error of
// -111.25.
template <std::size_t n>
Bitmap diffuse(Canvas& canvas, int threshold, bool background, const std::array<Spread, n>& spreads) {
    Bitmap bitmap{};
    for (int y = 0; y < pictureHeight; ++y) {
        for (int x = 0; x < pictureWidth; ++x) {
            const std::size_t here = Canvas::at(x, y);
            // A transparent pixel is the background and keeps the error it was handed.
            if (!canvas.opaque[here]) {
                setBitmapPixel(bitmap, x, y, background);
                continue;
            }
            const float level = canvas.levels[here];
            const bool lit = level >= static_cast<float>(threshold);
            setBitmapPixel(bitmap, x, y, lit);
            const float error = level - (lit ? 255.0F : 0.0F);
            for (const Spread& spread : spreads) {
                const int tx = x + spread.dx;
                const int ty = y + spread.dy;
                // Error that would leave the canvas is dropped, not given to the other neighbours.
                if (tx < 0 || tx >= pictureWidth || ty >= pictureHeight) continue;
                canvas.levels[Canvas::at(tx, ty)] += error * spread.share;
            }
        }
    }
    return bitmap;
}

}  // namespace

Bitmap renderBitmap(const GreyImage& image, const RenderOptions& options) {
    Canvas canvas;
    const bool background = backgroundLit(image, options);
    const bool larger = image.width > pictureWidth || image.height > pictureHeight;
    // A crop window takes precedence over fit. Only its corner must lie inside the picture; where
    // it reaches past the right or bottom edge, the canvas stays background.
    if (options.crop) {
        if (options.crop->x >= image.width || options.crop->y >= image.height)
            throw ConvertError("the crop window at " + std::to_string(options.crop->x) + "," +
                               std::to_string(options.crop->y) + " starts outside the " +
                               sizeText(image.width, image.height) + " picture");
        placeWindow(image, options.crop->x, options.crop->y, canvas);
    } else if (larger && options.fit) {
        placeFitted(image, canvas, background ? 255 : 0);
    } else if (options.fit) {
        // Fit never enlarges: a smaller picture is centred at its own size, 80 x 40 at left 8 and
        // top 12.
        placeWindow(image, 0, 0, canvas, (pictureWidth - image.width) / 2,
                    (pictureHeight - image.height) / 2);
    } else if (larger) {
        throw ConvertError("the picture is " + sizeText(image.width, image.height) +
                           " pixels, larger than " + sizeText(pictureWidth, pictureHeight) +
                           "; choose a window with --crop X,Y or scale it with --fit");
    } else {
        placeWindow(image, 0, 0, canvas);
    }

    switch (options.dither) {
    case Dither::floydSteinberg:
        return diffuse(canvas, options.threshold, background, floydSteinberg);
    case Dither::atkinson:
        return diffuse(canvas, options.threshold, background, atkinson);
    case Dither::none:
        break;
    }
    Bitmap bitmap{};
    const auto threshold = static_cast<float>(options.threshold);
    for (std::size_t byte = 0; byte < bitmap.size(); ++byte) {
        int bits = 0;
        for (std::size_t bit = 0; bit < 8; ++bit) {
            const std::size_t here = byte * 8 + bit;  // the canvas is row by row, as the bitmap
            // Transparent pixels take the background and skip the threshold. The leftmost pixel is
            // the highest bit: byte 13, bit 2 is canvas entry 106, which is x = 10 in row 1.
            if (canvas.opaque[here] ? canvas.levels[here] >= threshold : background) bits |= 0x80 >> bit;
        }
        bitmap[byte] = static_cast<std::uint8_t>(bits);
    }
    return bitmap;
}

}  // namespace nubrix::convert
