#include "files/channel_table.h"

#include <array>
#include <limits>

#include "core/run_time_error.h"
#include "core/text.h"
#include "files/file_name.h"

namespace nubrix {
namespace {

using enum ErrorNumber;

constexpr std::size_t diskBufferSize = 512;
constexpr int longestString = 32767;

// The device names a channel can be opened on, with the modes each accepts. A device this host
// does not have (`none`) is refused once the mode has been checked.
struct DeviceName {
    std::string_view name;
    std::string_view modes;
    ChannelDevice device;
};

constexpr std::array deviceTable{
    DeviceName{"KYBD", "I", ChannelDevice::keyboard}, DeviceName{"SCRN", "OR", ChannelDevice::screen},
    DeviceName{"CONS", "O", ChannelDevice::console},  DeviceName{"COM1", "IOR", ChannelDevice::none},
    DeviceName{"COM2", "IOR", ChannelDevice::none},   DeviceName{"LPT1", "OR", ChannelDevice::none},
    DeviceName{"LPT2", "OR", ChannelDevice::none},    DeviceName{"LPT3", "OR", ChannelDevice::none},
    DeviceName{"PIPE", "IORAB", ChannelDevice::none},
};

// The device a name selects: four bytes of a device name, then ":", then anything.
const DeviceName* deviceNamed(std::string_view name) {
    if (name.size() < 5 || name[4] != ':') return nullptr;
    std::string word;
    for (const char c : name.substr(0, 4)) word += upperCase(c);
    for (const DeviceName& device : deviceTable) {
        if (device.name == word) return &device;
    }
    return nullptr;
}

bool isOutputMode(char mode) { return mode == 'O' || mode == 'A'; }

// A device has no records: "R" on one writes as "O" does.
bool takesOutput(const FileChannel& channel) {
    return isOutputMode(channel.mode) || (channel.mode == 'R' && channel.isDevice);
}

bool samePath(std::string_view a, std::string_view b) {
    const auto normal = [](char c) { return c == '/' ? '\\' : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (normal(a[i]) != normal(b[i])) return false;
    }
    return true;
}

// A refused open or create; the output modes and the others differ for the refusals that name
// no reason.
ErrorNumber refusalError(host::FileFailure failure, bool output) {
    switch (failure) {
    case host::FileFailure::pathNotFound:
        return pathNotFound;
    case host::FileFailure::accessRefused:
        return pathFileAccessError;
    case host::FileFailure::lockViolation:
        return permissionDenied;
    case host::FileFailure::directoryFull:
        return tooManyFiles;
    case host::FileFailure::deviceFailure:
        return deviceIoError;
    default:
        return output ? tooManyFiles : pathFileAccessError;
    }
}

// A refused write, read or close.
ErrorNumber transferError(const FileChannel& channel, host::FileFailure failure) {
    if (channel.isDevice || failure == host::FileFailure::deviceFailure) return deviceIoError;
    if (failure == host::FileFailure::diskFull) return diskFull;
    if (failure == host::FileFailure::lockViolation) return permissionDenied;
    return pathFileAccessError;
}

}  // namespace

bool namesDevice(std::string_view name) { return deviceNamed(name) != nullptr; }

ChannelTable::ChannelTable(host::FileSystem& files, CharacterDevices& devices)
    : files_(files), devices_(devices) {}

FileChannel* ChannelTable::find(int number) {
    for (FileChannel& channel : channels_) {
        if (channel.number == number) return &channel;
    }
    return nullptr;
}

FileChannel& ChannelTable::openedChannel(int number) {
    FileChannel* channel = find(number);
    if (channel == nullptr) raiseError(badFileNameOrNumber);
    return *channel;
}

FileChannel& ChannelTable::writableChannel(int number) {
    FileChannel& channel = openedChannel(number);
    if (channel.mode == 'I') raiseError(badFileMode);
    return channel;
}

void ChannelTable::openChannel(std::string_view modeText, int number, std::string_view name) {
    if (modeText.empty()) raiseError(badFileMode);
    const char mode = upperCase(modeText.front());
    if (std::string_view("IORAB").find(mode) == std::string_view::npos) raiseError(badFileMode);
    if (name.empty()) raiseError(badFileNameOrNumber);

    FileChannel channel;
    channel.number = number;
    channel.mode = mode;
    const DeviceName* device = deviceNamed(name);
    if (device != nullptr) {
        if (device->modes.find(mode) == std::string_view::npos) raiseError(badFileMode);
        channel.device = device->device;
        channel.resolvedPath = std::string(device->name) + ':';
    } else {
        channel.resolvedPath = resolveFileName(name, files_);
    }
    if (number < 1 || number > 255) raiseError(badFileNameOrNumber);
    if (find(number) != nullptr) raiseError(fileAlreadyOpen);
    if (device == nullptr && isOutputMode(mode)) {
        for (const FileChannel& other : channels_) {
            if (!other.isDevice && samePath(other.resolvedPath, channel.resolvedPath)) {
                raiseError(fileAlreadyOpen);
            }
        }
    }
    if (device != nullptr) {
        if (device->device == ChannelDevice::none) raiseError(deviceUnavailable);
        channel.isDevice = true;
        channel.bufferSize = 1;
    } else {
        openFile(channel);
    }
    channels_.push_back(std::move(channel));
}

void ChannelTable::openFile(FileChannel& channel) {
    const bool output = isOutputMode(channel.mode);
    const host::FileAccess access = output                ? host::FileAccess::write
                                    : channel.mode == 'I' ? host::FileAccess::read
                                                          : host::FileAccess::readWrite;
    const std::string& path = channel.resolvedPath;
    host::OpenResult opened = files_.open(path, access);
    if (opened.failure == host::FileFailure::fileNotFound) {
        if (channel.mode == 'I') raiseError(fileNotFound);
        if (const auto failure = files_.create(path)) raiseError(refusalError(*failure, output));
        opened = files_.open(path, access);
    }
    if (access == host::FileAccess::readWrite) {
        // A file that refuses read-write access is opened for writing, else for reading.
        if (opened.failure == host::FileFailure::accessRefused) {
            opened = files_.open(path, host::FileAccess::write);
        }
        if (opened.failure == host::FileFailure::accessRefused) {
            opened = files_.open(path, host::FileAccess::read);
        }
    }
    if (opened.failure) raiseError(refusalError(*opened.failure, output));
    channel.handle = opened.handle;

    // A host character device has no cooked mode to leave: its bytes pass unchanged already.
    const host::FileStatus status = files_.stat(channel.handle);
    if (status.isCharacterDevice) {
        channel.isDevice = true;
        channel.bufferSize = 1;
        return;
    }
    channel.identity = status.identity;
    if (!output) return;
    // Another name of a file open on another channel is that file. The check comes before the
    // lock, which this program's own channel on the file would refuse with another error.
    if (status.identity && isOpenAlready(*status.identity)) {
        files_.close(channel.handle);
        raiseError(fileAlreadyOpen);
    }
    // Taken before anything is written, so that a file another program is writing is refused
    // before its pending truncation could empty it.
    if (const auto failure = files_.lockForOutput(channel.handle)) {
        files_.close(channel.handle);
        raiseError(refusalError(*failure, output));
    }
    channel.bufferSize = diskBufferSize;
    channel.truncatePending = channel.mode == 'O';
    if (channel.mode == 'A') {
        if (const auto failure = files_.seek(channel.handle, status.size)) {
            files_.close(channel.handle);
            raiseError(refusalError(*failure, output));
        }
    }
}

std::optional<std::string> ChannelTable::replacedContents(int number) {
    // Larger files are no pictures of this editor; they are not read into memory.
    constexpr std::size_t largestReplaced = 16 * 1024 * 1024;
    const FileChannel* channel = find(number);
    if (channel == nullptr || channel->isDevice || channel->device != ChannelDevice::none ||
        !channel->truncatePending || !channel->buffer.empty() || !channel->identity)
        return std::nullopt;
    const host::OpenResult opened = files_.open(channel->resolvedPath, host::FileAccess::read);
    if (opened.failure) return std::nullopt;
    std::optional<std::string> bytes;
    // The same file the channel holds, not one put in its name's place meanwhile.
    const host::FileStatus status = files_.stat(opened.handle);
    if (status.identity == channel->identity && !status.isCharacterDevice &&
        static_cast<std::size_t>(status.size) <= largestReplaced) {
        bytes.emplace();
        while (true) {
            const host::ReadResult block = files_.read(opened.handle, 65536);
            if (block.failure || bytes->size() > largestReplaced) {
                bytes.reset();
                break;
            }
            if (block.bytes.empty()) break;
            *bytes += block.bytes;
        }
    }
    files_.close(opened.handle);
    return bytes;
}

bool ChannelTable::isOpenAlready(const host::FileIdentity& identity) const {
    for (const FileChannel& other : channels_) {
        if (other.identity == identity) return true;
    }
    return false;
}

void ChannelTable::writeText(int number, std::string_view text) {
    FileChannel& channel = writableChannel(number);
    writeBytes(channel, text);
    endWrite(channel);
}

void ChannelTable::writeLine(int number, std::string_view text) {
    FileChannel& channel = writableChannel(number);
    writeBytes(channel, text);
    writeBytes(channel, channel.device == ChannelDevice::screen ? "\r" : "\r\n");
    endWrite(channel);
}

void ChannelTable::writeBytes(FileChannel& channel, std::string_view bytes) {
    for (const char byte : bytes) {
        if (!takesOutput(channel)) raiseError(badFileMode);
        if (channel.isDevice && byte == 26) continue;
        if (channel.buffer.size() == channel.bufferSize) {
            if (const auto error = flushChannel(channel)) raiseError(*error);
        }
        // Every channel's line width is unlimited: no line end is ever inserted, so nothing
        // counts the columns written.
        channel.buffer += byte;
    }
}

// Nothing stays buffered on a device between two calls.
void ChannelTable::endWrite(FileChannel& channel) {
    if (!channel.isDevice) return;
    if (const auto error = flushChannel(channel)) raiseError(*error);
    if (channel.device != ChannelDevice::none) devices_.endDeviceWrite();
}

// Hands the buffer to the host. A write that comes short closes and releases the channel and
// raises at once; a refused one leaves the channel open with what it could not write and gives
// the error to raise.
std::optional<ErrorNumber> ChannelTable::flushChannel(FileChannel& channel) {
    if (channel.truncatePending) {
        // Cleared only once done, so that a retry at the end still empties the file first.
        if (const auto failure = files_.truncate(channel.handle)) return transferError(channel, *failure);
        channel.truncatePending = false;
    }
    if (channel.buffer.empty()) return std::nullopt;
    if (channel.device != ChannelDevice::none) {
        for (const char byte : channel.buffer) devices_.printDeviceByte(static_cast<std::uint8_t>(byte));
        channel.buffer.clear();
        return std::nullopt;
    }
    const host::WriteResult result = files_.write(channel.handle, channel.buffer);
    const bool cameShort = result.failure ? *result.failure == host::FileFailure::diskFull
                                          : result.written < channel.buffer.size();
    if (cameShort) {
        const ErrorNumber error = channel.isDevice ? deviceIoError : diskFull;
        files_.close(channel.handle);
        release(channel);
        raiseError(error);
    }
    if (result.failure) {
        channel.buffer.erase(0, result.written);
        return transferError(channel, *result.failure);
    }
    channel.buffer.clear();
    return std::nullopt;
}

std::string ChannelTable::readBytes(int number, int count) {
    if (number == 0) return devices_.readKeys(count);
    FileChannel& channel = openedChannel(number);
    if (takesOutput(channel)) raiseError(inputPastEndOfFile);
    if (channel.mode == 'R') raiseError(badFileMode);  // records are not read byte by byte
    if (count < 0) raiseError(illegalFunctionCall);
    if (count > longestString) raiseError(overflow);  // the count is a 16-bit integer
    if (count == 0) return {};
    if (channel.device == ChannelDevice::keyboard) return devices_.readKeys(count);

    auto failure = files_.seek(channel.handle, channel.position);
    host::ReadResult result;
    if (!failure) {
        result = files_.read(channel.handle, count);
        failure = result.failure;
    }
    if (failure) raiseError(transferError(channel, *failure));
    if (result.bytes.size() >
        static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - channel.position)) {
        raiseError(badRecordNumber);
    }
    channel.position += static_cast<std::int32_t>(result.bytes.size());
    return result.bytes;
}

void ChannelTable::release(const FileChannel& channel) {
    channels_.erase(channels_.begin() + (&channel - channels_.data()));
}

// The channel is released whatever fails; the first failure is raised afterwards.
void ChannelTable::closeChannel(FileChannel& channel) {
    std::optional<ErrorNumber> error;
    if (takesOutput(channel)) error = flushChannel(channel);
    if (channel.device == ChannelDevice::none) {
        if (const auto failure = files_.close(channel.handle); failure && !error) {
            error = transferError(channel, *failure);
        }
    }
    release(channel);
    if (error) raiseError(*error);
}

void ChannelTable::closeEvery(bool afterFailure) {
    while (!channels_.empty()) {
        FileChannel& channel = channels_.front();
        // An output file never handed a byte keeps what it held.
        if (afterFailure && channel.truncatePending && channel.buffer.empty()) {
            channel.truncatePending = false;
        }
        closeChannel(channel);
    }
}

void ChannelTable::closeAll() { closeEvery(false); }

void ChannelTable::closeAllAfterFailure() { closeEvery(true); }

}  // namespace nubrix
