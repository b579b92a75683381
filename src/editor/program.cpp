#include "editor/program.h"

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

}  // namespace

int runProgram(host::Host& host, const ProgramSettings& settings) {
    FailureSite site;
    Screen screen(host.display, host.keyboard, host.streams, settings.screenLimits);
    LineInput input(screen);
    ScreenDevices devices(screen, input);
    ChannelTable channels(host.files, devices);
    Editor editor(screen, input, channels, site);
    EndSequence end(screen, channels, host.keyboard, site, settings.promptPauseMilliseconds);
    const auto beforeRestore = [&] {
        if (settings.snapshot) settings.snapshot(screen);
    };
    try {
        editor.start();
    } catch (const RunTimeError& error) {
        return end.afterError(error.number(), beforeRestore);
    } catch (const ProgramEnd& ending) {
        if (ending.kind == ProgramEnd::Kind::breakKey) return end.afterBreak(beforeRestore);
        return end.normalEnd(beforeRestore);
    }
}

}  // namespace nubrix
