#include "editor/program.h"

#include <algorithm>
#include <optional>

#include "editor/editor.h"
#include "files/channel_table.h"
#include "files/file_name.h"
#include "editor/end_sequence.h"
#include "screen/line_input.h"

namespace nubrix {
namespace {

// The screen and the keyboard as character devices of the file channels.
class ScreenDevices : public CharacterDevices {
public:
    ScreenDevices(Screen& screen, LineInput& input) : screen_(screen), input_(input) {}
    void printDeviceByte(std::uint8_t byte) override { screen_.printChar(byte); }
    std::string readKeys(int count) override { return input_.readKeys(count); }

private:
    Screen& screen_;
    LineInput& input_;
};

// A canvas that would be lost: neither blank nor a bitmap this run saved or loaded.
bool wouldBeLost(const Bitmap& picture, const Editor& editor) {
    if (std::all_of(picture.begin(), picture.end(), [](std::uint8_t b) { return b == 0; })) return false;
    return !editor.wasFiled(picture);
}

// The picture to keep at the end, if it would be lost.
std::optional<Bitmap> unsavedPicture(const Editor& editor, const Screen& screen) {
    if (screen.console().inputRedirected) return std::nullopt;
    const auto picture = editor.picture();
    if (!picture || !wouldBeLost(*picture, editor)) return std::nullopt;
    return picture;
}

LostPicture lostCanvas(std::string why, const Bitmap& bitmap) {
    return {std::move(why), std::string(bitmap.begin(), bitmap.end()), listingText(bitmap)};
}

// The old files a save of `written` under `baseName` is about to replace, when they differ from
// what it writes. An empty file holds no picture.
std::optional<LostPicture> replacedFiles(host::FileSystem& files, const std::string& baseName,
                                         const Bitmap& written, const FoundFiles& old) {
    const auto held = [](const std::optional<std::string>& file) { return file && !file->empty(); };
    const bool bitmapChanges = held(old.bitmap) && *old.bitmap != std::string(written.begin(), written.end());
    const bool listingChanges = held(old.listing) && *old.listing != listingText(written);
    if (!bitmapChanges && !listingChanges) return std::nullopt;
    // The name as the save gives it: upper case, the folders in front.
    std::string name = baseName;
    try {
        name = resolveFileName(baseName, files);
        if (name.starts_with("C:\\")) name.erase(0, 3);
    } catch (const RunTimeError&) {
    }
    return LostPicture{"replaced " + name, old.bitmap.value_or(""), old.listing.value_or("")};
}

}  // namespace

layout::CanvasPixels litPixels(const Bitmap& bitmap) {
    layout::CanvasPixels lit{};
    for (int row = 0; row < pictureHeight; ++row) {
        for (int column = 0; column < pictureWidth; ++column)
            lit[static_cast<std::size_t>(row * pictureWidth + column)] = bitmapPixel(bitmap, column, row);
    }
    return lit;
}

int runProgram(host::Host& host, const ProgramSettings& settings) {
    FailureSite site;
    Screen screen(host.display, host.keyboard, host.streams, settings.screenLimits);
    LineInput input(screen);
    ScreenDevices devices(screen, input);
    ChannelTable channels(host.files, devices);
    Editor editor(screen, input, channels, site);
    editor.tellPictureName(settings.pictureName);
    editor.nameAtStart(settings.startName);
    EndSequence end(screen, channels, host.keyboard, host.streams, site, settings.promptPauseMilliseconds);
    // The picture is taken before the report is drawn over it, and kept while the display is still
    // the program's: a host can show where it went before the window closes.
    std::optional<Bitmap> unsaved;
    bool ending = false;
    const auto beforeRestore = [&] {
        if (settings.snapshot) settings.snapshot(screen);
    };
    if (settings.keep && !screen.console().inputRedirected) {
        editor.watchDrops({
            [&](const Bitmap& canvas) {
                return !wouldBeLost(canvas, editor) || settings.keep(lostCanvas("new", canvas));
            },
            [&](const std::string& baseName, const Bitmap& written, const FoundFiles& old) {
                const auto replaced = replacedFiles(host.files, baseName, written, old);
                return !replaced || settings.keep(*replaced);
            },
        });
    }
    if (settings.watchUnsaved) {
        settings.watchUnsaved(
            [&]() -> std::optional<Bitmap> { return ending ? unsaved : unsavedPicture(editor, screen); });
    }
    // The canvas is kept as the ending begins, before anything can wait on the display; a host
    // that loses its display later keeps it only if this could not.
    const auto keepAtEnding = [&](const char* why) {
        unsaved = unsavedPicture(editor, screen);
        ending = true;
        if (unsaved && settings.keep && settings.keep(lostCanvas(why, *unsaved))) unsaved.reset();
    };
    int exitCode = 0;
    try {
        editor.start();
    } catch (const RunTimeError& error) {
        keepAtEnding("error");
        exitCode = end.afterError(error.number(), beforeRestore);
    } catch (const ProgramEnd& programEnd) {
        if (programEnd.kind == ProgramEnd::Kind::breakKey) {
            keepAtEnding("break");
            exitCode = end.afterBreak(beforeRestore);
        } else {
            keepAtEnding("quit");
            exitCode = end.normalEnd(beforeRestore);
        }
    }
    if (settings.watchUnsaved) settings.watchUnsaved(nullptr);
    return exitCode;
}

}  // namespace nubrix
