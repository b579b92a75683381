#include "editor/program.h"

#include <algorithm>
#include <optional>

#include "editor/editor.h"
#include "files/channel_table.h"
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

// The picture to rescue at the end, if it would be lost.
std::optional<Bitmap> unsavedPicture(const Editor& editor, const Screen& screen) {
    if (screen.console().inputRedirected) return std::nullopt;
    const auto picture = editor.picture();
    if (!picture || std::all_of(picture->begin(), picture->end(), [](std::uint8_t b) { return b == 0; }))
        return std::nullopt;
    const auto& filed = editor.filedPictures();
    if (std::find(filed.begin(), filed.end(), *picture) != filed.end()) return std::nullopt;
    return picture;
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
    EndSequence end(screen, channels, host.keyboard, host.streams, site,
                    settings.promptPauseMilliseconds);
    const auto beforeRestore = [&] {
        if (settings.snapshot) settings.snapshot(screen);
    };
    // The picture is taken before the report is drawn over it.
    std::optional<Bitmap> unsaved;
    int exitCode = 0;
    try {
        editor.start();
    } catch (const RunTimeError& error) {
        unsaved = unsavedPicture(editor, screen);
        exitCode = end.afterError(error.number(), beforeRestore);
    } catch (const ProgramEnd& ending) {
        unsaved = unsavedPicture(editor, screen);
        exitCode = ending.kind == ProgramEnd::Kind::breakKey ? end.afterBreak(beforeRestore)
                                                             : end.normalEnd(beforeRestore);
    }
    if (unsaved && settings.rescue) settings.rescue(*unsaved);
    return exitCode;
}

}  // namespace nubrix
