// The built program's endings as a user meets them: the terminal it leaves, the signals, a
// standard output that goes away, the history of pictures that would be lost.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "picture/picture_format.h"
#include "posix/history_store.h"
#include "support/process_runner.h"
#include "support/temporary_folder.h"

namespace nubrix {
namespace {

namespace fs = std::filesystem;
using testing::NubrixProcess;
using testing::RunOptions;
using testing::terminalEsc;

std::string esc() { return std::string(terminalEsc); }

// The printed commands' program: the built one, which is not the nubrix on the PATH.
std::string again() { return fs::canonical(NUBRIX_BINARY).string(); }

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
        // The second places a refusing history falls back to: the test's own, never the user's.
        options.environment["XDG_RUNTIME_DIR"] = runtime.path.string();
        options.environment["TMPDIR"] = temporary.path.string();
        return options;
    }
    std::vector<posix::HistoryEntry> entries() const { return historyOf(state).entries(); }
    static posix::HistoryStore historyOf(const TemporaryFolder& state) {
        return posix::HistoryStore((state.path / "nubrix" / "history").string());
    }
    bool startFolderEmpty() const { return fs::is_empty(folder.path); }

    TemporaryFolder folder;     // the start folder
    TemporaryFolder state;      // XDG_STATE_HOME
    TemporaryFolder runtime;    // XDG_RUNTIME_DIR
    TemporaryFolder temporary;  // TMPDIR
};

// Every way out puts the terminal's mode back as it was; a stop signal is the normal end.
TEST_F(EndingsTest, EveryWayOutPutsTheTerminalBack) {
    const struct {
        const char* name;
        int signal;  // 0: the keys end the program
        int exitCode;
    } ways[] = {
        {"quit", 0, 0},
        {"SIGTERM", SIGTERM, 0},
        {"SIGHUP", SIGHUP, 0},
        {"SIGQUIT", SIGQUIT, 0},
        {"SIGUSR1", SIGUSR1, 0},
        {"SIGALRM", SIGALRM, 0},
        {"SIGSEGV", SIGSEGV, 128 + SIGSEGV},
        {"SIGABRT", SIGABRT, 128 + SIGABRT},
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
// The quit screen stays as drawn, the banner on row 1, with the function-key labels (Ctrl+T at the
// name prompt) on row 25 too: the shell's prompt comes under the banner, and nothing scrolls.
TEST_F(EndingsTest, TheQuitScreenDoesNotScrollWithTheKeyLabelsOn) {
    for (const char* labels : {"", "\x14"}) {
        NubrixProcess process(folder.path, "", onTerminal());
        process.waitForRawMode();
        process.type(esc() + "S" + labels + "\r" + esc() + "Q");
        const auto result = process.finish();
        EXPECT_EQ(result.exitCode, 0);
        const std::size_t banner = result.output.rfind("NUBRIX picture editor");
        ASSERT_NE(banner, std::string::npos);
        const std::string after = result.output.substr(banner);
        EXPECT_EQ(after.find('\n'), std::string::npos) << *labels;
        EXPECT_NE(after.find("\x1b[2;1H"), std::string::npos) << *labels;
        if (*labels) {
            EXPECT_NE(result.output.find("1       2       3"), std::string::npos);
        }
    }
}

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

std::string bytesOf(const Bitmap& bitmap) { return std::string(bitmap.begin(), bitmap.end()); }

TEST_F(EndingsTest, AnUnsavedPictureIsKeptOnEveryEnding) {
    const struct {
        const char* name;
        std::string keys;
        int signal;
        int exitCode;
        const char* why;
        const char* reported;  // a pattern of standard error, once the window is gone
    } endings[] = {
        {"quit", " " + esc() + "Q", 0, 0, "quit", nullptr},
        {"SIGTERM", " ", SIGTERM, 0, "signal", nullptr},
        {"a real-time signal", " ", SIGRTMIN + 3, 0, "signal", nullptr},
        {"signal 32, the C library's", " ", 32, 0, "signal", nullptr},
        {"SIGSEGV sent", " ", SIGSEGV, 128 + SIGSEGV, "signal", nullptr},
        {"SIGBUS sent", " ", SIGBUS, 128 + SIGBUS, "signal", nullptr},
        {"error", " " + esc() + "Sabcdefghi\r", 0, 64, "error",
         "(^|\n)Bad file name in module NUBRIX   at address 0002:[0-9A-F]{4}\n"},
        {"break", " " + esc() + "Sab\x03", 0, 130, "break", "(^|\n)\\*Break\\*\n"},
    };
    for (const auto& ending : endings) {
        const TemporaryFolder start;
        const TemporaryFolder scratch;
        RunOptions options = onTerminal();
        options.environment["XDG_STATE_HOME"] = scratch.path.string();
        // For the signal, the status line on a redirected output tells when the keys are in.
        options.outputToPipe = ending.signal != 0;
        NubrixProcess process(start.path, "", options);
        const termios before = modeOf(process.terminal());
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
        EXPECT_TRUE(sameMode(modeOf(process.terminal()), before)) << ending.name;
        const posix::HistoryStore history = historyOf(scratch);
        const auto kept = history.entries();
        ASSERT_EQ(kept.size(), 1u) << ending.name << " " << result.errors << result.exitCode;
        EXPECT_EQ(kept[0].number, 1u);
        EXPECT_EQ(kept[0].record.why, ending.why) << ending.name;
        EXPECT_EQ(kept[0].record.folder, fs::canonical(start.path).string());
        const Bitmap expected = onePixel();
        EXPECT_EQ(history.pair(1)->bitmap, std::string(expected.begin(), expected.end())) << ending.name;
        EXPECT_EQ(history.pair(1)->listing, listingText(expected));
        EXPECT_NE(result.errors.find("nubrix: the unsaved picture is in the history: " + again() +
                                     " --resume 1 to edit it, " + again() + " --restore 1 for its files\n"),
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

TEST_F(EndingsTest, TenEditorsEndingTogetherKeepTenEntries) {
    std::vector<std::unique_ptr<TemporaryFolder>> starts;
    std::vector<std::unique_ptr<NubrixProcess>> editors;
    RunOptions options = onTerminal();
    options.outputToPipe = true;
    for (int k = 0; k < 10; ++k) {
        starts.push_back(std::make_unique<TemporaryFolder>());
        editors.push_back(std::make_unique<NubrixProcess>(starts.back()->path, "", options));
    }
    for (const auto& editor : editors) {
        editor->waitForRawMode();
        editor->type(" M");
        editor->readUntil("( 1/ 0)");
    }
    for (const auto& editor : editors) editor->signal(SIGTERM);
    for (const auto& editor : editors) EXPECT_EQ(editor->finish().exitCode, 0);
    const auto kept = entries();
    ASSERT_EQ(kept.size(), 10u);
    std::set<std::string> folders;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        EXPECT_EQ(kept[k].number, k + 1);
        folders.insert(kept[k].record.folder);
    }
    EXPECT_EQ(folders.size(), 10u);
}

// Editors saving one name at the same moment: each picture ends in the file, in an entry of
// the files a save replaced, or in the entry of an editor whose save was refused; no replaced
// entry holds a file another save had only half written.
TEST_F(EndingsTest, EditorsSavingOneNameAtOnceLoseNoPicture) {
    constexpr int count = 8;
    Bitmap original{};
    setBitmapPixel(original, 95, 63, true);
    folder.write("PIC.BIN", bytesOf(original));
    folder.write("PIC.INC", listingText(original));
    std::set<std::string> pictures{bytesOf(original)};
    RunOptions options = onTerminal();
    std::vector<std::unique_ptr<NubrixProcess>> editors;
    for (int k = 0; k < count; ++k) {
        editors.push_back(std::make_unique<NubrixProcess>(folder.path, "", options));
        Bitmap drawn{};
        setBitmapPixel(drawn, k, 0, true);
        pictures.insert(bytesOf(drawn));
    }
    for (int k = 0; k < count; ++k) {
        editors[static_cast<std::size_t>(k)]->waitForRawMode();
        editors[static_cast<std::size_t>(k)]->type(std::string(static_cast<std::size_t>(k), 'M') + " " +
                                                   esc() + "Spic");
    }
    for (const auto& editor : editors) editor->type("\r");
    for (const auto& editor : editors) editor->finishTyping(esc() + "Q");
    std::set<std::string> found{folder.read("PIC.BIN").value_or("")};
    const posix::HistoryStore history = historyOf(state);
    for (const auto& entry : history.entries()) {
        const auto pair = history.pair(entry.number);
        ASSERT_TRUE(pair);
        found.insert(pair->bitmap);
        if (entry.record.why == "replaced PIC") {
            ASSERT_EQ(pair->bitmap.size(), bitmapSize) << entry.number;
            Bitmap bitmap{};
            std::copy(pair->bitmap.begin(), pair->bitmap.end(), bitmap.begin());
            EXPECT_EQ(pair->listing, listingText(bitmap)) << entry.number;
        }
    }
    for (const std::string& picture : pictures) EXPECT_TRUE(found.count(picture)) << "a picture is lost";
}

TEST_F(EndingsTest, NothingIsKeptForASavedABlankOrAScriptedPicture) {
    const struct {
        const char* name;
        std::string keys;
        bool onTerminal;
    } runs[] = {
        {"saved, then quit", " " + esc() + "Spic\r" + esc() + "Q", true},
        {"saved, changed back, quit", " " + esc() + "Spic\r  " + esc() + "Q", true},
        {"saved, then N", " " + esc() + "Spic\r" + esc() + "N" + esc() + "Q", true},
        {"blank, then N", esc() + "N" + esc() + "Q", true},
        {"scripted, N and quit", " \x1bN \x1bQ", false},
        {"scripted, a save over a file", " \x1bSpic\r \x1bSpic\r\x1bQ", false},
    };
    for (const auto& run : runs) {
        RunOptions options = onTerminal();
        options.inputOnTerminal = run.onTerminal;
        EXPECT_EQ(testing::runNubrix(folder.path, run.keys, options).exitCode, 0) << run.name;
        EXPECT_TRUE(entries().empty()) << run.name;
    }
    EXPECT_TRUE(folder.exists("PIC.BIN"));
}

// N still clears and S still replaces; what they drop is kept.
TEST_F(EndingsTest, NOverUnsavedWorkAndASaveOverAFileKeepWhatTheyDrop) {
    const Bitmap lit = onePixel();
    const std::string litBytes(lit.begin(), lit.end());
    folder.write("PIC.BIN", "an old bitmap");
    folder.write("PIC.INC", "an old listing");
    // Space, then N: the lit pixel is dropped. Space again, saved over PIC twice: the second save
    // writes what the first wrote, so only the old files are kept. Then quit with the blank canvas
    // N gives: nothing more.
    const auto result = testing::runNubrix(
        folder.path, " " + esc() + "N " + esc() + "Spic\r" + esc() + "Spic\r" + esc() + "N" + esc() + "Q",
        onTerminal());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(folder.read("PIC.BIN"), litBytes);
    EXPECT_EQ(folder.read("PIC.INC"), listingText(lit));
    const posix::HistoryStore history = historyOf(state);
    const auto kept = history.entries();
    ASSERT_EQ(kept.size(), 2u) << result.errors;
    EXPECT_EQ(kept[0].record.why, "new");
    EXPECT_EQ(history.pair(1)->bitmap, litBytes);
    EXPECT_EQ(history.pair(1)->listing, listingText(lit));
    EXPECT_EQ(kept[1].record.why, "replaced PIC");
    EXPECT_EQ(history.pair(2)->bitmap, "an old bitmap");
    EXPECT_EQ(history.pair(2)->listing, "an old listing");
    EXPECT_EQ(result.errors, "nubrix: the picture that N cleared is in the history: " + again() +
                                 " --resume 1 to edit it, " + again() + " --restore 1 for its files\n" +
                                 "nubrix: the old PIC.BIN and PIC.INC are in the history: " + again() +
                                 " --resume 2 to edit it, " + again() + " --restore 2 for its files\n");
}

// The folder under TMPDIR that a refusing history falls back to.
std::string temporaryPlace(const TemporaryFolder& temporary) {
    return (temporary.path / ("nubrix-" + std::to_string(getuid()))).string();
}

// When the history refuses, the picture goes to a second place of the user's, and the line says
// how to get it back from there.
TEST_F(EndingsTest, AHistoryThatRefusesFallsBackToASecondPlace) {
    const struct {
        const char* name;
        bool runtimeSet;
        fs::perms runtimePermissions;
        bool inTemporary;  // else in the runtime folder
    } cases[] = {
        {"XDG_RUNTIME_DIR", true, fs::perms::owner_all, false},
        {"no XDG_RUNTIME_DIR", false, fs::perms::owner_all, true},
        {"an XDG_RUNTIME_DIR open to others", true, fs::perms::owner_all | fs::perms::others_exec, true},
    };
    for (const auto& c : cases) {
        const TemporaryFolder start, scratch, runtimeFolder, temporaryFolder;
        scratch.write("nubrix", "a file where the history's folder would be");
        fs::permissions(runtimeFolder.path, c.runtimePermissions);
        RunOptions options = onTerminal();
        options.environment["XDG_STATE_HOME"] = scratch.path.string();
        options.environment["XDG_RUNTIME_DIR"] = c.runtimeSet ? runtimeFolder.path.string() : "";
        options.environment["TMPDIR"] = temporaryFolder.path.string();
        const auto result = testing::runNubrix(start.path, " " + esc() + "Q", options);
        EXPECT_EQ(result.exitCode, 0) << c.name;
        const std::string place =
            c.inTemporary ? temporaryPlace(temporaryFolder) : runtimeFolder.path.string();
        EXPECT_TRUE(result.errors.starts_with("nubrix: the unsaved picture could not go into the history (" +
                                              scratch.path.string() + "/nubrix/history: Not a directory"))
            << c.name << ": " << result.errors;
        const std::string from = "XDG_STATE_HOME=" + place + " " + NUBRIX_BINARY;
        ASSERT_TRUE(result.errors.ends_with("nubrix: the unsaved picture is in " + place +
                                            "/nubrix/history: " + from + " --resume 1 to edit it, " + from +
                                            " --restore 1 for its files\n"))
            << c.name << ": " << result.errors;
        // The command the line gives brings it back.
        RunOptions restore;
        restore.environment["XDG_STATE_HOME"] = place;
        restore.arguments = {"--restore", "1"};
        EXPECT_EQ(testing::runNubrix(start.path, "", restore).exitCode, 0) << c.name;
        const Bitmap lit = onePixel();
        EXPECT_EQ(start.read("RESTORE1.BIN"), std::string(lit.begin(), lit.end())) << c.name;
        if (c.inTemporary) {
            EXPECT_EQ(fs::status(place).permissions() & fs::perms::all, fs::perms::owner_all) << c.name;
            EXPECT_TRUE(fs::is_empty(runtimeFolder.path)) << c.name;
        }
    }
}

// The bitmaps of the listings on `text` between the marks, in turn, as the converter reads them.
std::vector<std::string> printedPictures(std::string text) {
    std::erase(text, '\r');
    std::vector<std::string> pictures;
    const std::string begin = "---- LOST.INC ----\n";
    const std::string end = "---- end of LOST.INC ----\n";
    for (std::size_t at = text.find(begin); at != std::string::npos; at = text.find(begin, at + 1)) {
        const std::size_t from = at + begin.size();
        const std::size_t to = text.find(end, from);
        if (to == std::string::npos) break;
        const TemporaryFolder work;
        work.write("LOST.INC", text.substr(from, to - from));
        const std::string command = std::string(NUBRIX_CONVERT_BINARY) + " --to bin -o " +
                                    (work.path / "NAME").string() + " " + (work.path / "LOST.INC").string();
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        pictures.push_back(work.read("NAME.BIN").value_or("<none>"));
    }
    return pictures;
}

// When no place takes a picture, its listing goes to standard error before the picture is
// dropped: at once for N and S, with the ending's lines for an ending.
TEST_F(EndingsTest, WhenNoPlaceKeepsAPictureItsListingIsPrinted) {
    Bitmap old{};
    setBitmapPixel(old, 95, 63, true);
    const TemporaryFolder elsewhere;
    const struct {
        const char* name;
        std::string keys;
        void (*block)(const TemporaryFolder& temporary, const fs::path& elsewhere);
        std::vector<std::string> printed;
        bool saves;
    } cases[] = {
        {"an ending, a planted link in the temporary folder",
         " " + esc() + "Q",
         [](const TemporaryFolder& t, const fs::path& e) { fs::create_symlink(e, temporaryPlace(t)); },
         {bytesOf(onePixel())},
         false},
        {"N, then S over a picture, a file as the temporary folder",
         " " + esc() + "N " + esc() + "Spic\r" + esc() + "Q",
         [](const TemporaryFolder& t, const fs::path&) {
             t.write("nubrix-" + std::to_string(getuid()), "x");
         },
         {bytesOf(onePixel()), bytesOf(old)},
         true},
    };
    for (const auto& c : cases) {
        const TemporaryFolder start, scratch, temporaryFolder;
        start.write("PIC.BIN", bytesOf(old));
        start.write("PIC.INC", listingText(old));
        scratch.write("nubrix", "a file where the history's folder would be");
        c.block(temporaryFolder, elsewhere.path);
        RunOptions options = onTerminal();
        options.environment["XDG_STATE_HOME"] = scratch.path.string();
        options.environment["XDG_RUNTIME_DIR"] = "";
        options.environment["TMPDIR"] = temporaryFolder.path.string();
        const auto result = testing::runNubrix(start.path, c.keys, options);
        EXPECT_EQ(result.exitCode, 0) << c.name;
        EXPECT_TRUE(result.errors.starts_with("nubrix: the ")) << result.errors;
        EXPECT_NE(
            result.errors.find("could not be kept (" + scratch.path.string() +
                               "/nubrix/history: Not a directory; XDG_RUNTIME_DIR is no absolute path; "),
            std::string::npos)
            << c.name << ": " << result.errors;
        EXPECT_EQ(printedPictures(result.errors), c.printed) << c.name << ": " << result.errors;
        EXPECT_EQ(start.read("PIC.BIN"), bytesOf(c.saves ? onePixel() : old)) << c.name;
        EXPECT_TRUE(fs::is_empty(elsewhere.path)) << c.name;
    }

    // A disk full for every place: the listing on the terminal, where standard error goes too.
    RunOptions options = onTerminal();
    options.errorsWithOutput = true;
    options.fileSizeLimit = 2000;
    const auto result = testing::runNubrix(folder.path, " " + esc() + "Q", options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.output.find("/nubrix/history/1.INC: File too large"), std::string::npos)
        << result.output;
    EXPECT_EQ(printedPictures(result.output), std::vector<std::string>{bytesOf(onePixel())}) << result.output;
    EXPECT_TRUE(startFolderEmpty());
}

// Where even standard error takes no listing, S leaves the files it would replace as they were
// and ends with an error.
TEST_F(EndingsTest, ASaveWhoseOldFilesCannotBeKeptReplacesNothing) {
    Bitmap old{};
    setBitmapPixel(old, 95, 63, true);
    folder.write("PIC.BIN", bytesOf(old));
    folder.write("PIC.INC", listingText(old));
    state.write("nubrix", "a file where the history's folder would be");
    temporary.write("nubrix-" + std::to_string(getuid()), "a file where the folder would be");
    RunOptions options = onTerminal();
    options.environment["XDG_RUNTIME_DIR"] = "";
    options.fileSizeLimit = 1000;  // standard error is a file: the listing does not fit
    NubrixProcess process(folder.path, "", options);
    process.waitForRawMode();
    process.type(" " + esc() + "Spic\r");
    const auto result = process.finishTyping("x");
    EXPECT_EQ(result.exitCode, 57);
    // The line says so, as far as standard error takes it.
    EXPECT_TRUE(result.errors.starts_with("nubrix: the old PIC.BIN and PIC.INC could not be kept ("))
        << result.errors;
    EXPECT_EQ(folder.read("PIC.BIN"), bytesOf(old));
    EXPECT_EQ(folder.read("PIC.INC"), listingText(old));
}

// The line that says what is wrong comes first, then the report and the prompt.
TEST_F(EndingsTest, WithoutADisplayStandardErrorNamesTheCauseAndTheRemedyFirst) {
    const std::string cause =
        "nubrix: there is no display to open the window on: set DISPLAY, or "
        "SDL_VIDEODRIVER=dummy for runs without a window";
    const std::string report = "\r\nIllegal function call in module NUBRIX   at address 0001:";
    RunOptions options;
    options.environment = {
        {"SDL_VIDEODRIVER", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_RUNTIME_DIR", ""}};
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
