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

// Larger files are no pictures of this editor; they are not read into memory.
constexpr std::size_t largestKeptFile = 16 * 1024 * 1024;

// A whole disk file as it stands, read without the file channels (which would raise an error);
// nothing when the name gives no such file.
std::optional<std::string> oldFile(host::FileSystem& files, const std::string& name) {
    if (namesDevice(name)) return std::nullopt;
    std::string path;
    try {
        path = resolveFileName(name, files);
    } catch (const RunTimeError&) {
        return std::nullopt;  // the save pass reports the name
    }
    const host::OpenResult opened = files.open(path, host::FileAccess::read);
    if (opened.failure) return std::nullopt;
    std::optional<std::string> bytes;
    const host::FileStatus status = files.stat(opened.handle);
    if (!status.isCharacterDevice && static_cast<std::size_t>(status.size) <= largestKeptFile) {
        bytes.emplace();
        while (true) {
            const host::ReadResult block = files.read(opened.handle, 65536);
            if (block.failure) {
                bytes.reset();
                break;
            }
            *bytes += block.bytes;
            if (block.bytes.empty()) break;
        }
    }
    files.close(opened.handle);
    return bytes;
}

// The old files a save of `written` under `baseName` is about to replace, when they differ from
// what it writes.
std::optional<LostPicture> replacedFiles(host::FileSystem& files, const std::string& baseName,
                                         const Bitmap& written) {
    auto bitmap = oldFile(files, baseName + ".BIN");
    auto listing = oldFile(files, baseName + ".INC");
    if (!bitmap && !listing) return std::nullopt;
    const bool bitmapChanges = bitmap && *bitmap != std::string(written.begin(), written.end());
    const bool listingChanges = listing && *listing != listingText(written);
    if (!bitmapChanges && !listingChanges) return std::nullopt;
    // The name as the save gives it: upper case, the folders in front.
    std::string name = baseName;
    try {
        name = resolveFileName(baseName, files);
        if (name.starts_with("C:\\")) name.erase(0, 3);
    } catch (const RunTimeError&) {
    }
    return LostPicture{"replaced " + name, bitmap.value_or(""), listing.value_or("")};
}

}  // namespace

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
    const char* why = "quit";
    const auto beforeRestore = [&] {
        if (settings.snapshot) settings.snapshot(screen);
        if (unsaved && settings.keep) settings.keep(lostCanvas(why, *unsaved));
    };
    if (settings.keep && !screen.console().inputRedirected) {
        editor.watchDrops({
            [&](const Bitmap& canvas) {
                if (wouldBeLost(canvas, editor)) settings.keep(lostCanvas("new", canvas));
            },
            [&](const std::string& baseName, const Bitmap& written) {
                if (const auto replaced = replacedFiles(host.files, baseName, written))
                    settings.keep(*replaced);
            },
        });
    }
    if (settings.watchUnsaved) {
        settings.watchUnsaved(
            [&]() -> std::optional<Bitmap> { return ending ? unsaved : unsavedPicture(editor, screen); });
    }
    int exitCode = 0;
    try {
        editor.start();
    } catch (const RunTimeError& error) {
        unsaved = unsavedPicture(editor, screen);
        ending = true;
        why = "error";
        exitCode = end.afterError(error.number(), beforeRestore);
    } catch (const ProgramEnd& programEnd) {
        unsaved = unsavedPicture(editor, screen);
        ending = true;
        if (programEnd.kind == ProgramEnd::Kind::breakKey) {
            why = "break";
            exitCode = end.afterBreak(beforeRestore);
        } else {
            exitCode = end.normalEnd(beforeRestore);
        }
    }
    if (settings.watchUnsaved) settings.watchUnsaved(nullptr);
    return exitCode;
}

}  // namespace nubrix
