#pragma once
// Numbered file channels: the program's only access to files and to the character devices.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_time_error.h"
#include "host/file_system.h"

namespace nubrix {

// The screen and the keyboard as channels reach them: SCRN: and CONS: print at the text cursor,
// KYBD: and channel 0 read keys.
class CharacterDevices {
public:
    virtual ~CharacterDevices() = default;
    virtual void printDeviceByte(std::uint8_t byte) = 0;
    // After every write call to a screen channel, whatever it printed.
    virtual void endDeviceWrite() {}
    virtual std::string readKeys(int count) = 0;
};

// What a channel is bound to besides a host file.
enum class ChannelDevice : std::uint8_t { none, keyboard, screen, console };

struct FileChannel {
    int number = 0;
    char mode = 'O';  // "I", "O", "R", "A" or "B"
    ChannelDevice device = ChannelDevice::none;
    host::FileHandle handle = -1;  // none for the keyboard and the screen
    bool isDevice = false;         // a character device, not a disk file
    bool truncatePending = false;
    std::string buffer;  // output bytes not yet handed to the host
    std::size_t bufferSize = 0;
    std::int32_t position = 0;  // where the next readBytes starts
    std::string resolvedPath;
    std::optional<host::FileIdentity> identity;  // the open disk file, whatever its name
};

// The name selects a device (KYBD:, SCRN:, ...) rather than a file.
bool namesDevice(std::string_view name);

class ChannelTable {
public:
    ChannelTable(host::FileSystem& files, CharacterDevices& devices);

    void openChannel(std::string_view modeText, int number, std::string_view name);
    void writeText(int number, std::string_view text);
    void writeLine(int number, std::string_view text);
    std::string readBytes(int number, int count);
    // Closes every channel in the order they were opened, writing out their buffers; stops at the
    // first failure, leaving the rest open.
    void closeAll();
    // The same at the end of a run after an error or a break, except that an output file that was
    // never handed a byte keeps its old contents instead of being emptied.
    void closeAllAfterFailure();
    bool anyOpen() const { return !channels_.empty(); }
    // What the file of an output channel held when it was opened, read while the channel's lock
    // keeps every other editor's save out and before anything of it is replaced; nothing for a
    // device, a file too large to be a picture's, or one that cannot be read.
    std::optional<std::string> replacedContents(int number);

private:
    FileChannel* find(int number);
    FileChannel& openedChannel(int number);
    FileChannel& writableChannel(int number);
    void openFile(FileChannel& channel);
    bool isOpenAlready(const host::FileIdentity& identity) const;
    void writeBytes(FileChannel& channel, std::string_view bytes);
    void endWrite(FileChannel& channel);
    std::optional<ErrorNumber> flushChannel(FileChannel& channel);
    void closeChannel(FileChannel& channel);
    void release(const FileChannel& channel);
    void closeEvery(bool afterFailure);

    host::FileSystem& files_;
    CharacterDevices& devices_;
    std::vector<FileChannel> channels_;  // in the order they were opened
};

}  // namespace nubrix
