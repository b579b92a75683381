/*
 * Converts pictures between the editor's row order and the other byte layouts, and finds layouts
 * by value, by name or in a file's text. Both conversions go pixel by pixel through pixelPlace(),
 * so they stay inverses of each other as long as it gives each pixel its own bit.
 */
#include "images/layouts.h"

namespace nubrix::convert {

const LayoutInfo& layoutInfo(CLayout layout) {
    for (const LayoutInfo& info : layouts) {
        if (info.layout == layout) return info;
    }
    // A value without a row in the table falls back to the first one, `rows`.
    return layouts.front();
}

std::optional<CLayout> layoutNamed(std::string_view name) {
    for (const LayoutInfo& info : layouts) {
        if (info.name == name) return info.layout;
    }
    return std::nullopt;
}

// Pixel (10, 13) is in byte 13 * 12 + 1 = 157 for the row layouts, at bit 5 or, for rowsLsb, bit
// 2. For the page layouts it is in byte 1 * 96 + 10 = 106, at bit 5 or, for pagesMsb, bit 2.
PixelPlace pixelPlace(CLayout layout, int x, int y) {
    switch (layout) {
    case CLayout::rows:
        return {y * bytesPerRow + x / 8, 7 - x % 8};
    case CLayout::rowsLsb:
        return {y * bytesPerRow + x / 8, x % 8};
    case CLayout::pages:
        return {y / 8 * pictureWidth + x, y % 8};
    case CLayout::pagesMsb:
        return {y / 8 * pictureWidth + x, 7 - y % 8};
    }
    return {};
}

Bitmap layoutBytes(const Bitmap& bitmap, CLayout layout) {
    if (layout == CLayout::rows) return bitmap;
    Bitmap bytes{};
    for (int y = 0; y < pictureHeight; ++y) {
        for (int x = 0; x < pictureWidth; ++x) {
            // The bytes start at zero, so only lit pixels need setting.
            if (!bitmapPixel(bitmap, x, y)) continue;
            const PixelPlace place = pixelPlace(layout, x, y);
            bytes[static_cast<std::size_t>(place.offset)] |= static_cast<std::uint8_t>(1 << place.bit);
        }
    }
    return bytes;
}

Bitmap bitmapOfLayout(const Bitmap& bytes, CLayout layout) {
    if (layout == CLayout::rows) return bytes;
    Bitmap bitmap{};
    for (int y = 0; y < pictureHeight; ++y) {
        for (int x = 0; x < pictureWidth; ++x) {
            const PixelPlace place = pixelPlace(layout, x, y);
            setBitmapPixel(bitmap, x, y, (bytes[static_cast<std::size_t>(place.offset)] >> place.bit) & 1);
        }
    }
    return bitmap;
}

std::optional<CLayout> layoutNamedInText(std::string_view text) {
    constexpr std::string_view word = "layout ";
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        // A name is short: only the next few characters can hold it and its comma.
        const std::string_view rest = text.substr(at + word.size(), 12);
        const std::size_t end = rest.find(',');
        // Other text may contain the word too, so an unusable match just moves the search on.
        if (end == std::string_view::npos) continue;
        if (const auto layout = layoutNamed(rest.substr(0, end))) return layout;
    }
    return std::nullopt;
}

}  // namespace nubrix::convert
