#include <gtest/gtest.h>

#include "images/render.h"
#include "support/converter_helpers.h"

namespace nubrix::convert {
namespace {

using testing::errorOf;

// A picture whose pixel (x, y) has level `level(x, y)`.
GreyImage picture(int width, int height, const std::function<int(int, int)>& level) {
    GreyImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.levels[image.at(x, y)] = static_cast<std::uint8_t>(level(x, y));
    return image;
}

// Lit where x + 3y is a multiple of 7: no row or column is uniform.
int pattern(int x, int y) { return (x + 3 * y) % 7 == 0 ? 255 : 0; }

int litCount(const Bitmap& bitmap) {
    int count = 0;
    for (const std::uint8_t byte : bitmap) count += __builtin_popcount(byte);
    return count;
}

TEST(Placement, TheExactSizeAsItIs) {
    const Bitmap bitmap = renderBitmap(picture(96, 64, pattern), {});
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            ASSERT_EQ(bitmapPixel(bitmap, x, y), pattern(x, y) != 0) << x << "," << y;
}

TEST(Placement, ASmallerPictureAtTheTopLeftPaddedDark) {
    const Bitmap bitmap = renderBitmap(picture(10, 5, [](int, int) { return 255; }), {});
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) ASSERT_EQ(bitmapPixel(bitmap, x, y), x < 10 && y < 5) << x << "," << y;
}

TEST(Placement, ALargerPictureNeedsCropOrFit) {
    for (const auto& [width, height] : {std::pair{97, 64}, std::pair{96, 65}, std::pair{200, 10}}) {
        const GreyImage image = picture(width, height, pattern);
        EXPECT_EQ(errorOf([&] { renderBitmap(image, {}); }),
                  "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels, larger than 96 x 64; choose a window with --crop X,Y or scale it with --fit");
    }
}

TEST(Placement, CropTakesTheWindowAndPadsWhatLiesOutside) {
    RenderOptions options;
    options.crop = CropOrigin{5, 7};
    const Bitmap bitmap = renderBitmap(picture(150, 100, pattern), options);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) ASSERT_EQ(bitmapPixel(bitmap, x, y), pattern(x + 5, y + 7) != 0);
    options.crop = CropOrigin{100, 50};
    const Bitmap edge = renderBitmap(picture(150, 100, [](int, int) { return 255; }), options);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) ASSERT_EQ(bitmapPixel(edge, x, y), x < 50 && y < 50);
    options.crop = CropOrigin{150, 0};
    EXPECT_EQ(errorOf([&] { renderBitmap(picture(150, 100, pattern), options); }),
              "the crop window at 150,0 starts outside the 150 x 100 picture");
}

TEST(Placement, FitAveragesWholeBlocks) {
    // Twice the size: each 2 x 2 block holds 0 to 4 lit pixels, so its mean is 0, 63.75, 127.5,
    // 191.25 or 255.
    const auto litInBlock = [](int column, int row) { return (column + row) % 5; };
    const auto source = [&](int x, int y) {
        return (y % 2) * 2 + x % 2 < litInBlock(x / 2, y / 2) ? 255 : 0;
    };
    for (const auto& [threshold, fewestLit] :
         {std::pair{128, 3}, std::pair{127, 2}, std::pair{192, 4}, std::pair{191, 3}}) {
        RenderOptions options;
        options.fit = true;
        options.threshold = threshold;
        const Bitmap bitmap = renderBitmap(picture(192, 128, source), options);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x)
                ASSERT_EQ(bitmapPixel(bitmap, x, y), litInBlock(x, y) >= fewestLit)
                    << threshold << ": " << x << "," << y;
    }
}

TEST(Placement, FitKeepsTheAspectAndCentres) {
    RenderOptions options;
    options.fit = true;
    // 300 x 100 scales by 0.32 to 96 x 32, centred: rows 16 to 47.
    const Bitmap wide = renderBitmap(picture(300, 100, [](int, int) { return 255; }), options);
    for (int y = 0; y < 64; ++y) EXPECT_EQ(bitmapPixel(wide, 50, y), y >= 16 && y < 48) << y;
    // 100 x 200 scales by 0.32 to 32 x 64, centred: columns 32 to 63.
    const Bitmap tall = renderBitmap(picture(100, 200, [](int, int) { return 255; }), options);
    for (int x = 0; x < 96; ++x) EXPECT_EQ(bitmapPixel(tall, x, 10), x >= 32 && x < 64) << x;
    // Not a whole factor: a left half lit stays the left half, give or take the middle column.
    const Bitmap half =
        renderBitmap(picture(250, 150, [](int x, int) { return x < 125 ? 255 : 0; }), options);
    for (int x = 0; x < 96; ++x) {
        if (x != 48) {
            EXPECT_EQ(bitmapPixel(half, x, 32), x < 48) << x;
        }
    }
}

TEST(Placement, FitCentresASmallerPictureAtItsOwnSize) {
    RenderOptions options;
    options.fit = true;
    // 21 x 20: columns 37 to 57, rows 22 to 41; the odd pixel left over goes to the right.
    const Bitmap bitmap = renderBitmap(picture(21, 20, [](int, int) { return 255; }), options);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            ASSERT_EQ(bitmapPixel(bitmap, x, y), x >= 37 && x < 58 && y >= 22 && y < 42) << x << "," << y;
}

TEST(Placement, TransparentPixelsStayDark) {
    GreyImage image = picture(96, 64, [](int, int) { return 0; });
    for (std::size_t i = 0; i < image.opaque.size(); i += 2)
        image.opaque[i] = 0;  // levels stay 0, as readers leave them
    for (const Dither dither : {Dither::none, Dither::floydSteinberg, Dither::atkinson}) {
        RenderOptions options;
        options.dither = dither;
        options.threshold = 1;
        // Every opaque pixel at 200: the error pushed onward must not light a transparent one.
        for (std::size_t i = 1; i < image.levels.size(); i += 2) image.levels[i] = 200;
        const Bitmap bitmap = renderBitmap(image, options);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; x += 2) ASSERT_FALSE(bitmapPixel(bitmap, x, y));
    }
}

TEST(Dither, TheDensityFollowsTheGreyLevel) {
    for (const Dither dither : {Dither::floydSteinberg, Dither::atkinson}) {
        RenderOptions options;
        options.dither = dither;
        int previous = -1;
        for (const int level : {0, 32, 64, 96, 128, 160, 192, 224, 255}) {
            const int lit = litCount(renderBitmap(picture(96, 64, [&](int, int) { return level; }), options));
            const double expected = 6144.0 * level / 255;
            // Atkinson drops a quarter of the error, so it holds the extremes longer.
            const double tolerance = dither == Dither::atkinson ? 0.15 * 6144 : 0.02 * 6144;
            EXPECT_NEAR(lit, expected, tolerance) << static_cast<int>(dither) << " " << level;
            EXPECT_GE(lit, previous) << level;
            previous = lit;
            if (level == 0 || level == 255) {
                EXPECT_EQ(lit, level == 0 ? 0 : 6144);
            }
        }
        // Not a threshold in disguise: a mid grey lights pixels spread over every row.
        const Bitmap mid = renderBitmap(picture(96, 64, [](int, int) { return 128; }), options);
        for (int y = 0; y < 64; ++y) {
            int rowLit = 0;
            for (int x = 0; x < 96; ++x) rowLit += bitmapPixel(mid, x, y) ? 1 : 0;
            EXPECT_GT(rowLit, 20) << y;
            EXPECT_LT(rowLit, 76) << y;
        }
    }
    // Without a dither the same greys are all or nothing.
    EXPECT_EQ(litCount(renderBitmap(picture(96, 64, [](int, int) { return 127; }), {})), 0);
    EXPECT_EQ(litCount(renderBitmap(picture(96, 64, [](int, int) { return 128; }), {})), 6144);
}

}  // namespace
}  // namespace nubrix::convert
