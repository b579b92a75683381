/*
 * Turns uploads into the editor's bitmap and bitmaps into export files, by way of the converter's
 * readers, renderer and writers, and lists the export choices as JSON. Uploads that already hold a
 * finished bitmap are only read; the others become a grey image first and are then rendered. An
 * export goes the other way: an Artwork is filled in, a writer turns it into pieces, and their
 * contents are moved out to the caller. Input that cannot be used ends in a ConvertError, which
 * the caller has to catch.
 */
#include "web/web_convert.h"

#include <string>
#include <utility>

#include "images/artwork.h"
#include "images/convert_error.h"
#include "images/editor_files.h"
#include "images/pbm_format.h"
#include "images/render.h"
#include "images/layouts.h"
#include "images/xbm_format.h"
#include "targets/c_array.h"
#include "targets/formats.h"
#include "targets/targets.h"

namespace nubrix::web {
namespace {

// What the converter's PNG reader makes of a decoded pixel: its grey level, and opaque when its
// alpha is at least half.
convert::GreyImage greyOfRgba(std::string_view rgba, int width, int height) {
    // The size comes from the caller, so it is checked before an image is built from it.
    convert::checkImageSize(width, height);
    convert::GreyImage image(width, height);
    // Four bytes a pixel: a 2 x 3 picture has 6 levels and needs exactly 24 bytes. This test keeps
    // the loop's indexing inside `rgba`.
    if (rgba.size() != image.levels.size() * 4)
        throw convert::ConvertError("the decoded picture is incomplete");
    for (std::size_t i = 0; i < image.levels.size(); ++i) {
        // char may be signed: without the casts a byte of 255 would arrive as -1, and an alpha of
        // 128 or more would fail the test below.
        const auto red = static_cast<std::uint8_t>(rgba[i * 4]);
        const auto green = static_cast<std::uint8_t>(rgba[i * 4 + 1]);
        const auto blue = static_cast<std::uint8_t>(rgba[i * 4 + 2]);
        const auto alpha = static_cast<std::uint8_t>(rgba[i * 4 + 3]);
        const auto level = static_cast<std::uint8_t>(convert::greyOfColour(red, green, blue));
        image.opaque[i] = alpha >= 128 ? 1 : 0;
        // A transparent pixel gets level 0 whatever colour lies under it; `opaque` still tells it
        // from an opaque pixel of level 0.
        image.levels[i] = image.opaque[i] != 0 ? level : 0;
    }
    return image;
}

// Escapes the quote and the backslash alone, so the text must hold no control characters: a raw
// line end inside a string is not valid JSON.
void appendJson(std::string& json, std::string_view text) {
    json += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') json += '\\';
        json += c;
    }
    json += '"';
}

}  // namespace

// The last branch of the choice takes whatever no earlier test caught as XBM, so a new
// UploadFormat needs a branch of its own here.
Bitmap convertUpload(UploadFormat format, std::string_view bytes, int width, int height) {
    if (bytes.empty()) throw convert::ConvertError("the file is empty");
    if (format == UploadFormat::bitmap) return convert::readBitmapFile(bytes);
    if (format == UploadFormat::listing) return convert::readListing(bytes);
    const convert::GreyImage image = format == UploadFormat::decodedPng ? greyOfRgba(bytes, width, height)
                                     : format == UploadFormat::pbm      ? convert::readPbm(bytes, false)
                                                                        : convert::readXbm(bytes, false);
    // nubrix-convert's defaults, and --fit for a picture larger than the editor's.
    convert::RenderOptions options;
    options.background = convert::Background::automatic;
    // One side over the limit is enough; a picture of exactly the editor's size is not fitted.
    options.fit = image.width > pictureWidth || image.height > pictureHeight;
    return convert::renderBitmap(image, options);
}

std::vector<ExportedFile> exportPicture(const Bitmap& bitmap, std::string_view stem, std::string_view target,
                                        std::string_view layout) {
    const convert::Target* chosen = convert::targetNamed(target);
    if (chosen == nullptr) throw convert::ConvertError("no such target: " + std::string(target));
    // As nubrix-convert STEM.BIN --target TARGET [--layout LAYOUT] writes it beside the input.
    convert::Artwork artwork;
    artwork.frames = {bitmap};
    artwork.name = convert::cIdentifier(stem);
    artwork.layout = chosen->layout;
    if (!layout.empty()) {
        // A name that is no layout and a layout the target does not allow end in the same message.
        const auto named = convert::layoutNamed(layout);
        if (!named || !convert::allows(*chosen, *named))
            throw convert::ConvertError("--target " + std::string(target) + " does not take --layout " +
                                        std::string(layout));
        artwork.layout = *named;
    }
    // The file name keeps the stem as given, while `name` is the identifier made from it.
    artwork.fileName = std::string(stem) + std::string(chosen->extension);
    std::vector<ExportedFile> files;
    // The usage line is built from the artwork's name and file name, so both must be set before
    // this call.
    for (convert::Piece& piece : convert::writtenPieces(
             chosen->write, artwork, convert::usageLine(*chosen, artwork.name, artwork.fileName)))
        files.push_back({std::move(piece.extension), std::move(piece.contents)});
    return files;
}

std::string exportImage(const std::vector<Bitmap>& frames, std::string_view format, int scale, int rate,
                        int columns) {
    // The writers alone: the table of formats would bring every reader into the module.
    const convert::Writer writer = format == "png"   ? convert::writePngFile
                                   : format == "gif" ? convert::writeGifFile
                                                     : nullptr;
    if (writer == nullptr)
        throw convert::ConvertError("the page exports no picture as " + std::string(format));
    if (frames.empty()) throw convert::ConvertError("there is no frame to export");
    // The ranges nubrix-convert takes for --scale, --rate and --columns.
    if (scale < 1 || scale > 32) throw convert::ConvertError("the scale is 1 to 32");
    if (rate < 1 || rate > 30) throw convert::ConvertError("the rate is 1 to 30 frames a second");
    // Zero passes, as it stands for all the frames in one row.
    if (columns < 0) throw convert::ConvertError("a sprite sheet has at least one column");
    convert::Artwork artwork;
    artwork.frames = frames;
    artwork.scale = scale;
    artwork.rate = rate;
    artwork.columns = columns;
    // The pieces are a temporary that lives to the end of this statement, so the contents of the
    // first can be moved out of it.
    return std::move(convert::writtenPieces(writer, artwork, "").front().contents);
}

std::string exportChoices() {
    std::string json = "{\"targets\":[";
    for (const convert::Target& target : convert::targets) {
        // The last character tells whether a comma is due: after `[` comes a list's first element,
        // which takes none. The lists below use the same test, and for a target's layouts it also
        // holds when the first ones were skipped.
        if (json.back() != '[') json += ',';
        json += "{\"name\":";
        appendJson(json, target.name);
        json += ",\"help\":";
        appendJson(json, target.help);
        json += ",\"extension\":";
        appendJson(json, target.extension);
        json += ",\"layout\":";
        appendJson(json, convert::layoutInfo(target.layout).name);
        json += ",\"layouts\":[";
        for (const convert::LayoutInfo& layout : convert::layouts) {
            if (!convert::allows(target, layout.layout)) continue;
            if (json.back() != '[') json += ',';
            appendJson(json, layout.name);
        }
        json += "]}";
    }
    json += "],\"layouts\":[";
    for (const convert::LayoutInfo& layout : convert::layouts) {
        if (json.back() != '[') json += ',';
        json += "{\"name\":";
        appendJson(json, layout.name);
        json += ",\"help\":";
        appendJson(json, layout.help);
        json += '}';
    }
    return json + "]}";
}

}  // namespace nubrix::web
