#include "images/render.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "images/convert_error.h"

namespace nubrix::convert {
namespace {

// The picture placed on the 96 x 64 canvas, before the lit pixels are chosen. Pixels that no part
// of the picture covers are transparent, as the background.
struct Canvas {
    std::array<float, bitmapSize * 8> levels{};
    std::array<bool, bitmapSize * 8> opaque{};
    static std::size_t at(int x, int y) { return static_cast<std::size_t>(y * pictureWidth + x); }
};

std::string sizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

// For each of `targetCount` target pixels, the source pixels it covers and how much of each:
// target pixel i covers the source interval [i * sourceCount / targetCount, (i + 1) * ...).
struct Coverage {
    int first = 0;
    std::vector<double> weights;  // of sources first, first + 1, ...; they add up to 1
};

std::vector<Coverage> coverages(int sourceCount, int targetCount) {
    std::vector<Coverage> result(static_cast<std::size_t>(targetCount));
    const double step = static_cast<double>(sourceCount) / targetCount;
    for (int i = 0; i < targetCount; ++i) {
        const double start = i * step;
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
                if (tx < 0 || tx >= pictureWidth || ty >= pictureHeight) continue;
                canvas.levels[Canvas::at(tx, ty)] += error * spread.share;
            }
        }
    }
    return bitmap;
}

// Eight bytes of 0 or 1, the leftmost first, as the bits of one byte, the leftmost in bit 7: one
// multiplication moves each byte's bit to its place in the top byte, where no two meet.
std::uint8_t bitsOf(const std::uint8_t* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    // The first byte the lowest, whatever the machine's byte order.
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return static_cast<std::uint8_t>((word * 0x8040201008040201ULL) >> 56);
}

}  // namespace

// How the rows are placed: the threshold alone straight into the bitmap, or onto the canvas (a
// window of the picture, or its area averages) for a dither. The background is known only at the
// end (automatic: from every row), so what depends on it is kept for either colour.
struct Renderer::State {
    RenderOptions options;
    int width = 0;
    int height = 0;
    int left = 0;  // the window's corner in the picture
    int top = 0;
    int toX = 0;  // and on the canvas
    int toY = 0;
    bool direct = false;
    Bitmap lit{};
    Bitmap background{};             // the pixels that show the background
    std::unique_ptr<Canvas> canvas;  // only where the rows are not packed straight away
    // Fitting: the coverages, and the sums of the canvas rows so far: the levels with a dark
    // background, with a light one (only where it may be automatic), then the opacities.
    bool fit = false;
    int fitWidth = 0;
    int fitHeight = 0;
    std::vector<Coverage> columns;
    std::vector<Coverage> rows;
    std::vector<double> sums;
    std::vector<double> rowSums;
    // For the automatic background: the opaque pixels of the border and of the whole picture, and
    // how many of each are lit.
    long long borderOpaque = 0;
    long long borderLit = 0;
    long long opaque = 0;
    long long opaqueLit = 0;
    bool varied = false;
    std::uint8_t firstLevel = 0;
    std::uint8_t firstOpaque = 0;

    bool backgroundLit() const {
        switch (options.background) {
        case Background::dark:
            return false;
        case Background::light:
            return true;
        case Background::automatic:
            break;
        }
        if (borderOpaque > 0) return 2 * borderLit > borderOpaque;
        return opaque > 0 && 2 * opaqueLit < opaque;
    }
};

Renderer::Renderer(int width, int height, const RenderOptions& options) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.options = options;
    s.width = width;
    s.height = height;
    s.background.fill(0xFF);
    const bool larger = width > pictureWidth || height > pictureHeight;
    if (options.crop) {
        if (options.crop->x >= width || options.crop->y >= height)
            throw ConvertError("the crop window at " + std::to_string(options.crop->x) + "," +
                               std::to_string(options.crop->y) + " starts outside the " +
                               sizeText(width, height) + " picture");
        s.left = options.crop->x;
        s.top = options.crop->y;
    } else if (larger && options.fit) {
        s.fit = true;
    } else if (options.fit) {
        s.toX = (pictureWidth - width) / 2;
        s.toY = (pictureHeight - height) / 2;
    } else if (larger) {
        throw ConvertError("the picture is " + sizeText(width, height) + " pixels, larger than " +
                           sizeText(pictureWidth, pictureHeight) +
                           "; choose a window with --crop X,Y or scale it with --fit");
    }
    s.direct = !s.fit && options.dither == Dither::none && s.toX == 0;
    if (!s.direct) s.canvas = std::make_unique<Canvas>();
    if (!s.fit) return;
    // Area averaging: every canvas pixel is the mean of the picture area it covers (transparent
    // pixels count as the background), and opaque when at least half of that area is. Across each
    // picture row as it comes, then down into the sums of the canvas rows it covers.
    const double scale =
        std::min(static_cast<double>(pictureWidth) / width, static_cast<double>(pictureHeight) / height);
    s.fitWidth = std::clamp(static_cast<int>(std::lround(width * scale)), 1, pictureWidth);
    s.fitHeight = std::clamp(static_cast<int>(std::lround(height * scale)), 1, pictureHeight);
    s.columns = coverages(width, s.fitWidth);
    s.rows = coverages(height, s.fitHeight);
    s.sums.assign(static_cast<std::size_t>(s.fitWidth * s.fitHeight) * 3, 0.0);
    s.rowSums.resize(static_cast<std::size_t>(s.fitWidth) * 3);
}

Renderer::~Renderer() = default;

void Renderer::row(int y, const std::uint8_t* levels, const std::uint8_t* opaque) {
    State& s = *state_;
    const int threshold = s.options.threshold;
    if (y == 0) {
        s.firstLevel = levels[0];
        s.firstOpaque = opaque[0];
    }
    // Counted in locals: stores through the rows' byte pointers could alias the state otherwise.
    if (!s.varied) {
        bool varied = false;
        for (int x = 0; x < s.width; ++x)
            varied |= (levels[x] != s.firstLevel) | (opaque[x] != s.firstOpaque);
        s.varied = varied;
    }
    if (s.options.background == Background::automatic) {
        // Bytes against a byte, summed in 32 bits: a loop the compiler vectorises.
        const auto cut = static_cast<std::uint8_t>(threshold);
        unsigned rowOpaque = 0;
        unsigned rowLit = 0;
        for (int x = 0; x < s.width; ++x) {
            rowOpaque += opaque[x];
            rowLit += opaque[x] & static_cast<unsigned>(levels[x] >= cut);
        }
        s.opaque += rowOpaque;
        s.opaqueLit += rowLit;
        if (y == 0 || y == s.height - 1) {
            s.borderOpaque += rowOpaque;
            s.borderLit += rowLit;
        } else {
            for (const int x : {0, s.width - 1}) {
                s.borderOpaque += opaque[x];
                s.borderLit += opaque[x] & static_cast<int>(levels[x] >= threshold);
                if (s.width == 1) break;
            }
        }
    }
    if (s.fit) {
        const auto across = static_cast<std::size_t>(s.fitWidth);
        const bool both = s.options.background == Background::automatic;
        const double firstBackground = s.options.background == Background::light ? 255 : 0;
        for (std::size_t x = 0; x < across; ++x) {
            const Coverage& column = s.columns[x];
            double dark = 0;
            double light = 0;
            double opacity = 0;
            for (std::size_t k = 0; k < column.weights.size(); ++k) {
                const auto from = static_cast<std::size_t>(column.first) + k;
                dark += column.weights[k] * (opaque[from] != 0 ? levels[from] : firstBackground);
                if (both) light += column.weights[k] * (opaque[from] != 0 ? levels[from] : 255);
                opacity += column.weights[k] * opaque[from];
            }
            s.rowSums[x] = dark;
            s.rowSums[across + x] = light;
            s.rowSums[2 * across + x] = opacity;
        }
        // The canvas rows whose interval holds this picture row: at most two, as it shrinks.
        const std::size_t area = across * static_cast<std::size_t>(s.fitHeight);
        for (int target = 0; target < s.fitHeight; ++target) {
            const Coverage& rowCoverage = s.rows[static_cast<std::size_t>(target)];
            const int k = y - rowCoverage.first;
            if (k < 0) break;
            if (k >= static_cast<int>(rowCoverage.weights.size())) continue;
            const double weight = rowCoverage.weights[static_cast<std::size_t>(k)];
            double* sums = s.sums.data() + static_cast<std::size_t>(target) * across;
            for (std::size_t part = 0; part < 3; ++part)
                for (std::size_t x = 0; x < across; ++x)
                    sums[part * area + x] += weight * s.rowSums[part * across + x];
        }
        return;
    }
    const int canvasY = y - s.top + s.toY;
    if (y < s.top || canvasY >= pictureHeight) return;
    const int count = std::min(pictureWidth - s.toX, s.width - s.left);
    levels += s.left;
    opaque += s.left;
    if (s.direct) {
        // Lit and opaque as bytes of 0 or 1, in a loop the compiler vectorises; then eight a byte.
        // Past the picture's width the canvas shows the background.
        std::array<std::uint8_t, pictureWidth> lit{};
        std::array<std::uint8_t, pictureWidth> seen{};
        const auto cut = static_cast<std::uint8_t>(threshold);
        for (int x = 0; x < count; ++x) {
            lit[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>((levels[x] >= cut) & opaque[x]);
            seen[static_cast<std::size_t>(x)] = opaque[x];
        }
        const auto at = static_cast<std::size_t>(canvasY * bytesPerRow);
        for (std::size_t k = 0; k < static_cast<std::size_t>(count + 7) / 8; ++k) {
            s.lit[at + k] = bitsOf(lit.data() + 8 * k);
            s.background[at + k] = static_cast<std::uint8_t>(~bitsOf(seen.data() + 8 * k));
        }
        return;
    }
    float* toLevels = s.canvas->levels.data() + Canvas::at(s.toX, canvasY);
    bool* toOpaque = s.canvas->opaque.data() + Canvas::at(s.toX, canvasY);
    for (int x = 0; x < count; ++x) {
        toLevels[x] = levels[x];
        toOpaque[x] = opaque[x] != 0;
    }
}

bool Renderer::varied() const { return state_->varied; }

Bitmap Renderer::finish() {
    State& s = *state_;
    const bool background = s.backgroundLit();
    if (s.direct) {
        Bitmap bitmap{};
        const auto shown = static_cast<std::uint8_t>(background ? 0xFF : 0);
        for (std::size_t i = 0; i < bitmap.size(); ++i)
            bitmap[i] = static_cast<std::uint8_t>(s.lit[i] | (s.background[i] & shown));
        return bitmap;
    }
    Canvas& canvas = *s.canvas;
    if (s.fit) {
        const int left = (pictureWidth - s.fitWidth) / 2;
        const int top = (pictureHeight - s.fitHeight) / 2;
        const std::size_t area = static_cast<std::size_t>(s.fitWidth * s.fitHeight);
        const bool light = s.options.background == Background::automatic && background;
        for (int y = 0; y < s.fitHeight; ++y) {
            for (int x = 0; x < s.fitWidth; ++x) {
                const std::size_t at = static_cast<std::size_t>(y * s.fitWidth + x);
                canvas.levels[Canvas::at(left + x, top + y)] =
                    static_cast<float>(s.sums[(light ? area : 0) + at]);
                // A little slack, so that an exact half still counts after rounding.
                canvas.opaque[Canvas::at(left + x, top + y)] = s.sums[2 * area + at] >= 0.5 - 1e-9;
            }
        }
    }
    switch (s.options.dither) {
    case Dither::floydSteinberg:
        return diffuse(canvas, s.options.threshold, background, floydSteinberg);
    case Dither::atkinson:
        return diffuse(canvas, s.options.threshold, background, atkinson);
    case Dither::none:
        break;
    }
    Bitmap bitmap{};
    const auto threshold = static_cast<float>(s.options.threshold);
    for (std::size_t byte = 0; byte < bitmap.size(); ++byte) {
        unsigned bits = 0;
        for (std::size_t bit = 0; bit < 8; ++bit) {
            const std::size_t here = byte * 8 + bit;  // the canvas is row by row, as the bitmap
            bits |= static_cast<unsigned>(canvas.opaque[here] ? canvas.levels[here] >= threshold : background)
                    << (7 - bit);
        }
        bitmap[byte] = static_cast<std::uint8_t>(bits);
    }
    return bitmap;
}

Bitmap renderBitmap(const GreyImage& image, const RenderOptions& options) {
    Renderer renderer(image.width, image.height, options);
    for (int y = 0; y < image.height; ++y)
        renderer.row(y, image.levels.data() + image.at(0, y), image.opaque.data() + image.at(0, y));
    return renderer.finish();
}

}  // namespace nubrix::convert
