// The whole program on the in-memory host, driven by an arbitrary key stream. Whatever the keys,
// the run must end through one of the program's own endings (the normal end, a run-time error
// whose number has a message, or the break), and no file handle may be left open after it.
//
// The input:
//   byte 0     the setup, see Setup below; an empty input runs with no keys at all.
//   the rest   key presses, at most keyBudget of them:
//                0xFE s      the extended key with scan code s ({0, 0}, s = 0, is Break)
//                0xFF c s    the raw firmware key {c, s} (the enhanced prefixes 224 and 240, the
//                            codes 253 to 255)
//                any other b the ordinary character b
//              or, with standard input redirected, the bytes of standard input as they stand.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>

#include "editor/program.h"
#include "editor/end_sequence.h"
#include "core/run_time_error.h"
#include "memory/memory_file_system.h"
#include "memory/memory_host.h"

namespace {

using nubrix::pc::BiosKey;

constexpr std::size_t keyBudget = 2000;

// Setup byte: bits 0-2 pick a condition of drive C:, bit 3 redirects standard input, bit 4
// standard output, and the bits 5-7 all set take the graphics display away.
struct Setup {
    explicit Setup(std::uint8_t byte)
        : drive(byte & 7),
          inputRedirected((byte & 8) != 0),
          outputRedirected((byte & 16) != 0),
          noDisplay((byte >> 5) == 7) {}
    int drive;
    bool inputRedirected;
    bool outputRedirected;
    bool noDisplay;
};

// A drive with something to load, something that refuses writes and something that is not a file.
void fillDrive(nubrix::host::MemoryFileSystem& files) {
    std::string picture(768, '\0');
    for (std::size_t i = 0; i < picture.size(); ++i) {
        picture[i] = static_cast<char>(i * 37 + (i >> 4));
    }
    files.addFile("C:\\PIC.BIN", picture);
    files.addFile("C:\\SHORT.BIN", picture.substr(0, 100));
    files.addFile("C:\\LONG.BIN", picture + picture);
    files.addFile("C:\\RO.BIN", picture, true);
    files.addFile("C:\\RO2.INC", "old listing", true);
    files.addDirectory("C:\\SUB");
    files.addFile("C:\\SUB\\X.BIN", picture.substr(0, 767));
    files.addDirectory("C:\\LOCKED", true);
    files.addDirectory("C:\\PIC.INC");
    files.addCharacterDevice("C:\\DEV.BIN");
    files.addCharacterDevice("C:\\DEV.INC");
}

void applyDriveCondition(nubrix::host::MemoryFileSystem& files, int condition, std::string_view& rest) {
    switch (condition) {
    case 1: {
        // The drive fills after a number of bytes that the next input byte gives, in 8s.
        std::size_t space = 0;
        if (!rest.empty()) {
            space = static_cast<std::uint8_t>(rest.front()) * std::size_t{8};
            rest.remove_prefix(1);
        }
        files.spaceLeft = space;
        break;
    }
    case 2:
        files.refusedWrites = 1;
        break;
    case 3:
        files.refusedCloses = 1;
        break;
    case 4:
        files.directoryFull = true;
        break;
    case 5:
        files.handleLimit = 1;
        break;
    case 6:
        files.refusedWrites = 1;
        files.writeFailure = nubrix::host::FileFailure::deviceFailure;
        break;
    case 7:
        files.refusedWrites = 2;
        break;
    default:
        break;
    }
}

void decodeKeys(std::string_view bytes, nubrix::host::MemoryKeyboard& keyboard) {
    std::size_t i = 0;
    const auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
    while (i < bytes.size() && keyboard.keys.size() < keyBudget) {
        const std::uint8_t b = at(i);
        if (b == 0xFE && i + 1 < bytes.size()) {
            keyboard.keys.push_back(BiosKey{0, at(i + 1)});
            i += 2;
        } else if (b == 0xFF && i + 2 < bytes.size()) {
            keyboard.keys.push_back(BiosKey{at(i + 1), at(i + 2)});
            i += 3;
        } else {
            keyboard.keys.push_back(BiosKey{b, 0});
            i += 1;
        }
    }
}

bool isDefinedEnding(int code) {
    if (code == 0 || code == nubrix::breakExitCode) return true;
    // 255 holds the fallback text itself and is never raised.
    return code >= 1 && code <= 254 && nubrix::messageText(code) != nubrix::messageText(255);
}

[[noreturn]] void fail(const char* what, int code) {
    std::fprintf(stderr, "program_fuzzer: %s (exit code %d)\n", what, code);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const Setup setup(input.empty() ? 0 : static_cast<std::uint8_t>(input.front()));
    if (!input.empty()) input.remove_prefix(1);

    nubrix::host::MemoryDisplay display;
    nubrix::host::MemoryKeyboard keyboard;
    nubrix::host::MemoryStreams console;
    nubrix::host::MemoryFileSystem files;
    fillDrive(files);
    applyDriveCondition(files, setup.drive, input);
    display.windowAvailable = !setup.noDisplay;
    console.outputTerminal = !setup.outputRedirected;
    if (setup.inputRedirected) {
        console.inputTerminal = false;
        console.input = std::string(input.substr(0, keyBudget));
    } else {
        decodeKeys(input, keyboard);
    }
    keyboard.keysAfterPause.push_back(BiosKey{' ', 0x39});  // ends the return prompt

    nubrix::host::Host host{display, keyboard, console, files};
    const int code = nubrix::runProgram(host, nubrix::ProgramSettings{});
    if (!isDefinedEnding(code)) fail("an ending the program does not define", code);
    if (files.openHandles() != 0) fail("a file handle left open after the end", code);
    if (display.windowOpen) fail("the window left open after the end", code);
    return 0;
}
