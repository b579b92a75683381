// The load pass on arbitrary file contents and lengths. The input is the whole bitmap file. The
// pass merges the file's first 768 bytes onto a canvas that already holds a diagonal line; a file
// shorter than that ends the pass with 5 "Illegal function call" once its last whole byte is
// merged. Nothing outside the canvas changes, the file stays as it was, and no handle stays open.
// A complete load is then saved again, and both saved files must describe the merged canvas.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/channel_table.h"
#include "layout/screen_layout.h"
#include "core/run_time_error.h"
#include "memory/memory_file_system.h"
#include "memory/memory_host.h"
#include "passes/picture_passes.h"
#include "screen/screen.h"

namespace {

constexpr std::size_t bitmapSize = 768;

class NoDevices : public nubrix::CharacterDevices {
public:
    void printDeviceByte(std::uint8_t) override {}
    std::string readKeys(int) override { return {}; }
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "load_pass_fuzzer: %s\n", what);
    std::abort();
}

bool onDiagonal(int column, int row) { return column == row || column == row + 32; }

// The canvas byte that the merge must give: the line's bits, and the file's byte where it has one.
std::uint8_t expectedByte(std::string_view contents, std::size_t index) {
    const int row = static_cast<int>(index / nubrix::bytesPerRow);
    const int first = static_cast<int>(index % nubrix::bytesPerRow) * 8;
    int byte = index < contents.size() ? static_cast<std::uint8_t>(contents[index]) : 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (onDiagonal(first + bit, row)) byte |= 0x80 >> bit;
    }
    return static_cast<std::uint8_t>(byte);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string contents(reinterpret_cast<const char*>(data), size);
    nubrix::host::MemoryDisplay display;
    nubrix::host::MemoryKeyboard keyboard;
    nubrix::host::MemoryStreams console;
    nubrix::host::MemoryFileSystem files;
    files.addFile("C:\\P.BIN", contents);
    NoDevices devices;
    nubrix::Screen screenService(display, keyboard, console);
    nubrix::ChannelTable channelService(files, devices);
    nubrix::FailureSite site;
    const nubrix::Traced<nubrix::Screen> screen(screenService, site);
    const nubrix::Traced<nubrix::ChannelTable> channels(channelService, site);

    screen().setScreenMode(1);
    for (int row = 0; row < nubrix::layout::canvas.height; ++row) {
        for (int column = 0; column < nubrix::layout::canvas.width; ++column) {
            if (onDiagonal(column, row)) {
                screen().setPixel(nubrix::layout::canvas.x + column, nubrix::layout::canvas.y + row, 1);
            }
        }
    }
    const nubrix::host::PagePixels before = screenService.page();

    const bool complete = contents.size() >= bitmapSize;
    try {
        nubrix::loadPass(screen, channels, "P");
        if (!complete) fail("a short file loaded without an error");
    } catch (const nubrix::RunTimeError& error) {
        if (complete) fail("a complete file raised an error");
        if (error.number() != 5) fail("a short file raised a number other than 5");
        channelService.closeAllAfterFailure();
    }
    if (channelService.anyOpen() || files.openHandles() != 0) fail("a channel left open");
    if (files.contents("C:\\P.BIN") != contents) fail("the load changed its file");

    const nubrix::host::PagePixels& page = screenService.page();
    std::string expected(bitmapSize, '\0');
    for (std::size_t i = 0; i < bitmapSize; ++i) {
        expected[i] = static_cast<char>(expectedByte(contents, i));
    }
    for (int y = 0; y < nubrix::host::pageHeight; ++y) {
        for (int x = 0; x < nubrix::host::pageWidth; ++x) {
            const auto at = static_cast<std::size_t>(y * nubrix::host::pageWidth + x);
            const int column = x - nubrix::layout::canvas.x;
            const int row = y - nubrix::layout::canvas.y;
            const bool inCanvas = column >= 0 && column < nubrix::layout::canvas.width && row >= 0 &&
                                  row < nubrix::layout::canvas.height;
            if (!inCanvas) {
                if (page[at] != before[at]) fail("the load changed a pixel outside the canvas");
                continue;
            }
            const auto byte = static_cast<std::uint8_t>(
                expected[static_cast<std::size_t>(row * nubrix::bytesPerRow + column / 8)]);
            const int bit = (byte >> (7 - column % 8)) & 1;
            if (page[at] != bit) fail("a canvas pixel differs from the merge of line and file");
        }
    }
    if (!complete) return 0;

    nubrix::savePass(screen, channels, "Q");
    if (files.openHandles() != 0) fail("the save left a handle open");
    if (files.contents("C:\\Q.BIN") != expected) fail("the saved bitmap differs from the canvas");
    std::string listing;
    for (int row = 0; row < nubrix::layout::canvas.height; ++row) {
        std::array<std::uint8_t, nubrix::bytesPerRow> rowBytes{};
        const auto first = static_cast<std::size_t>(row * nubrix::bytesPerRow);
        for (std::size_t k = 0; k < rowBytes.size(); ++k) {
            rowBytes[k] = static_cast<std::uint8_t>(expected[first + k]);
        }
        listing += nubrix::listingLine(rowBytes) + "\r\n";
    }
    if (files.contents("C:\\Q.INC") != listing) fail("the saved listing differs from the canvas");
    return 0;
}
