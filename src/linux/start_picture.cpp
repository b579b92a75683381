/*
 * Finds out whether the picture named on the command line can be loaded. The UTF-8 argument is
 * turned into code page 437 one character at a time, then NAME.BIN is opened and read through a
 * ChannelTable made just for this check. An empty problem means success, and refusedName tells a
 * bad name from a file that is missing or short.
 */
#include "linux/start_picture.h"

#include "core/run_time_error.h"
#include "core/text.h"
#include "files/channel_table.h"
#include "pc/code_page_437.h"
#include "picture/picture_format.h"

namespace nubrix::linux_host {
namespace {

// The check opens no device: a name of one is refused before.
class NoDevices : public CharacterDevices {
public:
    void printDeviceByte(std::uint8_t) override {}
    std::string readKeys(int) override { return {}; }
};

}  // namespace

StartPicture checkStartPicture(std::string_view argument, host::FileSystem& files) {
    StartPicture picture;
    // Only characters the prompt takes as typing: no control codes, and not 255, which the line
    // input refuses on the graphics page.
    std::string_view rest = argument;
    while (const auto character = pc::decodeUtf8(rest)) {
        const auto code = character->character ? pc::unicodeToCp437(*character->character) : std::nullopt;
        if (!code || *code < 32 || *code == 255) {
            picture.refusedName = true;
            picture.problem = "a character the name prompt does not take";
            return picture;
        }
        picture.name += static_cast<char>(*code);
        rest.remove_prefix(character->length);
    }
    const std::string file = picture.name + ".BIN";
    // Bytes still in rest are ones decodeUtf8 gave no character for. The device test gets the name
    // with .BIN, as it is opened below.
    if (!rest.empty() || picture.name.empty() || namesDevice(file)) {
        picture.refusedName = true;
        picture.problem = "no picture file's name";
        return picture;
    }
    NoDevices devices;
    ChannelTable channels(files, devices);
    try {
        channels.openChannel("I", 1, file);
        // Counting stops at bitmapSize, so a longer file passes; an empty read before that means
        // the file is too short.
        std::size_t length = 0;
        while (length < bitmapSize && !channels.readBytes(1, 1).empty()) ++length;
        channels.closeAll();
        if (length < bitmapSize) picture.problem = "shorter than 768 bytes";
    } catch (const RunTimeError& error) {
        picture.problem = messageText(error.number());
        // Only a missing file leaves the name itself acceptable; every other error number counts
        // as a refused name.
        picture.refusedName = error.number() != static_cast<int>(ErrorNumber::fileNotFound);
    }
    return picture;
}

// The length test comes first, so the four indexes are valid.
bool isBitmapExtension(std::string_view extension) {
    return extension.size() == 4 && extension[0] == '.' && upperCase(extension[1]) == 'B' &&
           upperCase(extension[2]) == 'I' && upperCase(extension[3]) == 'N';
}

}  // namespace nubrix::linux_host
