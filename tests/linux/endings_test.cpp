// The built program's endings as a user meets them: the terminal it leaves, the signals, a
// standard output that goes away, the rescue of an unsaved picture.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>
#include <vector>

#include "picture/picture_format.h"
#include "support/process_runner.h"
#include "support/temporary_folder.h"

namespace nubrix {
namespace {

namespace fs = std::filesystem;
using testing::NubrixProcess;
using testing::RunOptions;
using testing::terminalEsc;

std::string esc() { return std::string(terminalEsc); }

bool sameMode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

termios modeOf(int terminal) {
    termios mode{};
    tcgetattr(terminal, &mode);
    return mode;
}

class EndingsTest : public ::testing::Test {
protected:
    RunOptions onTerminal() const {
        RunOptions options;
        options.inputOnTerminal = true;
        options.environment["XDG_STATE_HOME"] = state.path.string();
        return options;
    }
    std::vector<fs::path> rescues() const {
        std::vector<fs::path> found;
        const fs::path folder = state.path / "nubrix" / "rescue";
        if (!fs::exists(folder)) return found;
        for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    }
    bool startFolderEmpty() const { return fs::is_empty(folder.path); }

    TemporaryFolder folder;  // the start folder
    TemporaryFolder state;   // XDG_STATE_HOME
};

// Every way out puts the terminal's mode back as it was; a stop signal is the normal end.
TEST_F(EndingsTest, EveryWayOutPutsTheTerminalBack) {
    const struct {
        const char* name;
        int signal;  // 0: the keys end the program
        int exitCode;
    } ways[] = {
        {"quit", 0, 0},          {"SIGTERM", SIGTERM, 0}, {"SIGHUP", SIGHUP, 0},
        {"SIGQUIT", SIGQUIT, 0}, {"SIGUSR1", SIGUSR1, 0}, {"SIGALRM", SIGALRM, 0},
        {"SIGSEGV", SIGSEGV, 128 + SIGSEGV}, {"SIGABRT", SIGABRT, 128 + SIGABRT},
    };
    for (const auto& way : ways) {
        NubrixProcess process(folder.path, "", onTerminal());
        const termios before = modeOf(process.terminal());
        process.waitForRawMode();
        if (way.signal == 0) {
            process.type(esc() + "Q");
        } else {
            process.signal(way.signal);
        }
        const auto result = process.finish();
        EXPECT_EQ(result.exitCode, way.exitCode) << way.name;
        EXPECT_TRUE(sameMode(modeOf(process.terminal()), before)) << way.name;
    }
}

// With the keys from the terminal, Ctrl+C typed there is the key it is, a break at the name
// prompt, even on the controlling terminal, whose interrupt key could send SIGINT.
TEST_F(EndingsTest, CtrlCFromTheTerminalIsAKey) {
    RunOptions options = onTerminal();
    options.controllingTerminal = true;
    NubrixProcess process(folder.path, "", options);
    process.waitForRawMode();
    process.type(esc() + "Sab\x03");
    const auto result = process.finishTyping("x");
    EXPECT_EQ(result.exitCode, 130);
    EXPECT_NE(result.errors.find("*Break*\n"), std::string::npos) << result.errors;
}

TEST_F(EndingsTest, ARawModeAtStartIsNotTheOneToPutBack) {
    RunOptions options = onTerminal();
    options.terminalRawAtStart = true;
    NubrixProcess process(folder.path, "", options);
    // Raw from the start, so the raw mode tells nothing: the keys wait for the program, and the
    // banner of quit shows that it has come to its end.
    process.type(esc() + "Q");
    process.readUntil("NUBRIX picture editor");
    EXPECT_EQ(process.finish().exitCode, 0);
    const termios after = modeOf(process.terminal());
    EXPECT_NE(after.c_lflag & ICANON, 0u);
    EXPECT_NE(after.c_lflag & ECHO, 0u);
    EXPECT_NE(after.c_lflag & ISIG, 0u);
    EXPECT_NE(after.c_iflag & ICRNL, 0u);
}

TEST_F(EndingsTest, AfterSigcontTheTerminalIsRawAgain) {
    NubrixProcess process(folder.path, "", onTerminal());
    const termios cooked = modeOf(process.terminal());
    process.waitForRawMode();
    // What a shell does while the job is stopped: its own mode back.
    tcsetattr(process.terminal(), TCSANOW, &cooked);
    process.signal(SIGCONT);
    process.waitForRawMode();
    process.signal(SIGTERM);
    EXPECT_EQ(process.finish().exitCode, 0);
}

TEST_F(EndingsTest, ATerminalThatHangsUpEndsTheKeys) {
    NubrixProcess process(folder.path, "", onTerminal());
    process.waitForRawMode();
    process.closeTerminal();
    EXPECT_EQ(process.finish().exitCode, 0);
}

TEST_F(EndingsTest, AStandardOutputThatIsGoneDoesNotStopTheSaves) {
    RunOptions options;
    options.outputClosed = true;
    const auto result = testing::runNubrix(folder.path, "F\x1bSx\r\x1bSy\r", options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(folder.read("X.BIN")->size(), bitmapSize);
    EXPECT_EQ(folder.read("Y.BIN")->size(), bitmapSize);
    EXPECT_EQ(folder.read("Y.INC")->size(), 64u * 53u);
}

TEST_F(EndingsTest, AFileSizeLimitIsAFullDisk) {
    RunOptions options;
    options.fileSizeLimit = 1000;
    const auto result = testing::runNubrix(folder.path, "\x1bSbig\r", options);
    EXPECT_EQ(result.exitCode, 61);
    EXPECT_NE(result.output.find("Disk full in module NUBRIX"), std::string::npos) << result.output;
    // The listing grows faster and meets the limit first; both files keep what was written.
    EXPECT_EQ(folder.read("BIG.INC")->size(), 1000u);
    EXPECT_GT(folder.read("BIG.BIN")->size(), 0u);
}

TEST_F(EndingsTest, AStopIsHonouredWhileKeysKeepComing) {
    for (const int number : {SIGTERM, SIGHUP}) {
        RunOptions options;
        options.inputFile = "/dev/zero";  // a key (code 0) without end
        options.outputToPipe = true;
        NubrixProcess process(folder.path, "", options);
        process.readUntil("( 0/ 0)");
        process.signal(number);
        EXPECT_EQ(process.finish().exitCode, 0) << number;
    }
}

TEST_F(EndingsTest, AStopIsHonouredWhileTheOutputIsFull) {
    RunOptions options;
    options.inputFile = "/dev/zero";
    options.outputToPipe = true;
    NubrixProcess process(folder.path, "", options);
    const int capacity = fcntl(process.outputPipe(), F_GETPIPE_SZ);
    // A bounded wait for the pipe to fill: then every write of the program waits for room.
    int held = 0;
    for (int tries = 0; tries < 6000 && held < capacity - 4096; ++tries) {
        ioctl(process.outputPipe(), FIONREAD, &held);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(held, capacity - 4096) << "the output never filled";
    process.signal(SIGTERM);
    EXPECT_EQ(process.finish().exitCode, 0);
}

// The canvas with its top-left pixel lit, as a bitmap.
Bitmap onePixel() {
    Bitmap bitmap{};
    bitmap[0] = 0x80;
    return bitmap;
}

TEST_F(EndingsTest, AnUnsavedPictureIsRescuedOnEveryEnding) {
    const struct {
        const char* name;
        std::string keys;
        int signal;
        int exitCode;
        const char* reported;  // a pattern of standard error, once the window is gone
    } endings[] = {
        {"quit", " " + esc() + "Q", 0, 0, nullptr},
        {"SIGTERM", " ", SIGTERM, 0, nullptr},
        {"error", " " + esc() + "Sabcdefghi\r", 0, 64,
         "(^|\n)Bad file name in module NUBRIX   at address 0002:[0-9A-F]{4}\n"},
        {"break", " " + esc() + "Sab\x03", 0, 130, "(^|\n)\\*Break\\*\n"},
    };
    for (const auto& ending : endings) {
        const TemporaryFolder start;
        const TemporaryFolder scratch;
        RunOptions options = onTerminal();
        options.environment["XDG_STATE_HOME"] = scratch.path.string();
        // For the signal, the status line on a redirected output tells when the keys are in.
        options.outputToPipe = ending.signal != 0;
        NubrixProcess process(start.path, "", options);
        process.waitForRawMode();
        process.type(ending.keys);
        testing::ProcessResult result;
        if (ending.signal != 0) {
            process.type("M");
            process.readUntil("( 1/ 0)");
            process.signal(ending.signal);
            result = process.finish();
        } else if (ending.exitCode != 0) {
            result = process.finishTyping("x");
        } else {
            result = process.finish();
        }
        EXPECT_EQ(result.exitCode, ending.exitCode) << ending.name;
        const fs::path rescue = scratch.path / "nubrix" / "rescue";
        std::vector<fs::path> files;
        if (fs::exists(rescue)) {
            for (const auto& entry : fs::directory_iterator(rescue)) files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        ASSERT_EQ(files.size(), 2u) << ending.name << " " << result.errors << result.exitCode;
        EXPECT_EQ(files[0].extension(), ".BIN");
        EXPECT_EQ(files[1].extension(), ".INC");
        EXPECT_EQ(files[0].stem().string().size(), 15u) << files[0];  // YYYYMMDD-HHMMSS
        const Bitmap expected = onePixel();
        std::ifstream bin(files[0], std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(bin), {});
        EXPECT_EQ(bytes, std::string(expected.begin(), expected.end())) << ending.name;
        std::ifstream inc(files[1], std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(inc), {}), listingText(expected));
        EXPECT_NE(result.errors.find("nubrix: the unsaved picture was kept in " + files[0].string()),
                  std::string::npos)
            << result.errors;
        if (ending.reported) {
            // A whole line, although the page broke it at its 40th column.
            EXPECT_TRUE(std::regex_search(result.errors, std::regex(ending.reported)))
                << ending.name << ": " << result.errors;
        }
        EXPECT_TRUE(fs::is_empty(start.path)) << ending.name;
    }
}

TEST_F(EndingsTest, NoRescueForASavedABlankOrAScriptedPicture) {
    const struct {
        const char* name;
        std::string keys;
        bool onTerminal;
    } runs[] = {
        {"saved, then quit", " " + esc() + "Spic\r" + esc() + "Q", true},
        {"saved, changed back, quit", " " + esc() + "Spic\r  " + esc() + "Q", true},
        {"blank", esc() + "Q", true},
        {"scripted", " \x1bQ", false},
    };
    for (const auto& run : runs) {
        RunOptions options = onTerminal();
        options.inputOnTerminal = run.onTerminal;
        EXPECT_EQ(testing::runNubrix(folder.path, run.keys, options).exitCode, 0) << run.name;
        EXPECT_TRUE(rescues().empty()) << run.name;
    }
    EXPECT_TRUE(folder.exists("PIC.BIN"));
}

TEST_F(EndingsTest, ARescueThatCannotBeWrittenIsOneLineAndNothingElse) {
    state.write("nubrix", "a file where the folder would be");
    const auto result = testing::runNubrix(folder.path, " " + esc() + "Q", onTerminal());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.errors.find("nubrix: the unsaved picture could not be kept: "), 0u) << result.errors;
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1);
    EXPECT_TRUE(startFolderEmpty());
}

// The line that says what is wrong comes first, then the report and the prompt.
TEST_F(EndingsTest, WithoutADisplayStandardErrorNamesTheCauseAndTheRemedyFirst) {
    const std::string cause =
        "nubrix: there is no display to open the window on: set DISPLAY, or "
        "SDL_VIDEODRIVER=dummy for runs without a window";
    const std::string report = "\r\nIllegal function call in module NUBRIX   at address 0001:";
    RunOptions options;
    options.environment = {{"SDL_VIDEODRIVER", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
                           {"XDG_RUNTIME_DIR", ""}};
    const auto result = testing::runNubrix(folder.path, "", options);
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_NE(result.output.find(report), std::string::npos);
    EXPECT_EQ(result.errors, cause + "\n");

    // Both streams on one terminal, as a user meets it: the cause, the report, then the prompt.
    options.inputOnTerminal = true;
    options.errorsWithOutput = true;
    NubrixProcess process(folder.path, "", options);
    process.readUntil("Hit any key to return to system");
    const auto shown = process.finishTyping("x");
    EXPECT_EQ(shown.exitCode, 5);
    const std::size_t causeAt = shown.output.find(cause + "\r\n");
    const std::size_t reportAt = shown.output.find(report);
    ASSERT_NE(causeAt, std::string::npos) << shown.output;
    ASSERT_NE(reportAt, std::string::npos) << shown.output;
    EXPECT_LT(causeAt, reportAt);
    EXPECT_LT(reportAt, shown.output.find("Hit any key to return to system"));
    EXPECT_EQ(shown.output.find(cause, causeAt + 1), std::string::npos) << "told twice";
}

TEST_F(EndingsTest, QuitClearsTheWholeTerminalAndLeavesTheCursorUnderTheBanner) {
    const auto result = testing::runNubrix(folder.path, esc() + "Q", onTerminal());
    EXPECT_EQ(result.exitCode, 0);
    const std::size_t clear = result.output.find("\x1b[H\x1b[2J");
    const std::size_t banner = result.output.find("NUBRIX picture editor");
    ASSERT_NE(clear, std::string::npos);
    EXPECT_LT(clear, banner);
    const std::string end = "\x1b[2;1H\x1b[0m\x1b[0 q\x1b[?25h";
    ASSERT_GE(result.output.size(), end.size());
    EXPECT_EQ(result.output.substr(result.output.size() - end.size()), end);
}

}  // namespace
}  // namespace nubrix
