// A failure that a pass raises itself reports the pass's own line.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "files/channel_table.h"
#include "memory/memory_file_system.h"
#include "memory/memory_host.h"
#include "layout/screen_layout.h"
#include "passes/picture_passes.h"
#include "screen/screen.h"

namespace nubrix {
namespace {

// Fills the place of the devices that ChannelTable asks for; bytes printed to it vanish and it has
// no keys to give.
class NoDevices : public CharacterDevices {
public:
    void printDeviceByte(std::uint8_t) override {}
    std::string readKeys(int) override { return {}; }
};

// The line of picture_passes.cpp that holds `text`.
int sourceLine(const std::string& text) {
    // Looks the line up at test time so that edits above it do not break the test. The first match
    // counts, and -1 means no line holds the text.
    std::ifstream source(std::string(NUBRIX_SOURCE_DIR) + "/src/passes/picture_passes.cpp");
    std::string line;
    for (int number = 1; std::getline(source, line); ++number) {
        if (line.find(text) != std::string::npos) return number;
    }
    return -1;
}

TEST(PassSites, AColourAboveOneInTheSaveReportsTheLineThatRaisesIt) {
    host::MemoryDisplay display;
    host::MemoryKeyboard keyboard;
    host::MemoryStreams streams;
    host::MemoryFileSystem files;
    NoDevices devices;
    Screen screen(display, keyboard, streams);
    ChannelTable channels(files, devices);
    FailureSite site;
    screen.setScreenMode(1);
    // Column 16 starts the third byte of the row, where a pixel weighs 128; colour 2 doubles that
    // to 256, one more than a byte holds.
    screen.setPixel(layout::canvas.x + 16, layout::canvas.y + 3, 2);  // the top bit of its byte: 256
    try {
        savePass(Traced<Screen>(screen, site), Traced<ChannelTable>(channels, site), "P");
        FAIL() << "no error";
    } catch (const RunTimeError& error) {
        EXPECT_EQ(error.number(), 5);
    }
    // The quoted text must match the source line exactly, so rewording that condition means
    // changing it here too.
    EXPECT_EQ(site.offset(), sourceLine("if (byte > 255)"));
}

}  // namespace
}  // namespace nubrix
