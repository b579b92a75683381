// After a typo ends the run, the commands the ending printed, run as printed: --resume gives the
// canvas back pixel for pixel, --restore writes it as files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "picture/picture_format.h"
#include "support/process_runner.h"
#include "support/temporary_folder.h"

namespace nubrix {
namespace {

namespace fs = std::filesystem;
using testing::NubrixProcess;
using testing::RunOptions;

const std::string esc(testing::terminalEsc);

// A pen stroke of five pixels on row 0, then two toggles on row 3.
const std::string drawing = "\rMMMM\rPPP MMM ";
Bitmap drawn() {
    Bitmap bits{};
    for (int column = 0; column <= 4; ++column) setBitmapPixel(bits, column, 0, true);
    setBitmapPixel(bits, 4, 3, true);
    setBitmapPixel(bits, 7, 3, true);
    return bits;
}
std::string bytesOf(const Bitmap& bits) { return std::string(bits.begin(), bits.end()); }

std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The user's shell in its folder, the history in a folder of its own.
class ResumeTest : public ::testing::Test {
protected:
    RunOptions onTerminal() const {
        RunOptions options;
        options.inputOnTerminal = true;
        options.environment["XDG_STATE_HOME"] = state->path.string();
        return options;
    }
    // Runs a command line as the shell would, with keys typed on its terminal; an ending with an
    // error gets keys until it ends.
    testing::ProcessResult typedAt(const std::string& command, const std::string& keys, bool ending) const {
        RunOptions options = onTerminal();
        options.shellCommand = command;
        NubrixProcess process(shell.path, "", options);
        process.waitForRawMode();
        process.type(keys);
        return ending ? process.finishTyping("x") : process.finish();
    }

    TemporaryFolder shell;
    std::unique_ptr<TemporaryFolder> state = std::make_unique<TemporaryFolder>();
};

TEST_F(ResumeTest, ATypoEndingsCommandsGiveThePictureBack) {
    const std::string program = fs::canonical(NUBRIX_BINARY).string();
    const struct {
        const char* name;
        const char* argument;  // what the editor is started with; "" for nothing
        std::string folder;    // drive C:, under the shell's folder
        std::string again;     // how the printed commands start
    } cases[] = {
        {"in the shell's folder", "", "", program},
        {"in a folder named at start", "pics/", "pics",
         "cd " + fs::canonical(shell.path).string() + "/pics && " + program},
    };
    for (const auto& c : cases) {
        state = std::make_unique<TemporaryFolder>();
        if (!c.folder.empty()) fs::create_directory(shell / c.folder);
        const fs::path startFolder = c.folder.empty() ? shell.path : shell / c.folder;
        const std::string first = program + (*c.argument ? std::string(" ") + c.argument : "");

        // The typo: a load of a name that is not there ends the run with 53.
        auto result = typedAt(first, drawing + esc + "Lrobt\r", true);
        EXPECT_EQ(result.exitCode, 53) << c.name << result.errors;
        const std::regex told(
            "nubrix: the unsaved picture is in the history: (.+) --resume 1 to edit it, "
            "(.+) --restore 1 for its files\n");
        std::smatch commands;
        ASSERT_TRUE(std::regex_search(result.errors, commands, told)) << c.name << ": " << result.errors;
        EXPECT_EQ(commands[1].str(), c.again) << c.name;
        EXPECT_EQ(commands[2].str(), c.again) << c.name;

        // As printed, from the shell's folder: the canvas back, unnamed, saved by the user.
        result = typedAt(c.again + " --resume 1", esc + "Sback\r" + esc + "Q", false);
        EXPECT_EQ(result.exitCode, 0) << c.name << result.errors;
        EXPECT_EQ(readFile(startFolder / "BACK.BIN"), bytesOf(drawn())) << c.name;
        // The newest is the default; an unsaved resumed picture is kept again at the end.
        result = typedAt(c.again + " --resume", " " + esc + "Q", false);
        EXPECT_EQ(result.exitCode, 0) << c.name;
        EXPECT_NE(result.errors.find("--resume 2 to edit it"), std::string::npos) << c.name << result.errors;

        RunOptions restore = onTerminal();
        restore.inputOnTerminal = false;
        restore.shellCommand = c.again + " --restore 1";
        result = testing::runNubrix(shell.path, "", restore);
        EXPECT_EQ(result.exitCode, 0) << c.name << result.errors;
        EXPECT_EQ(readFile(startFolder / "RESTORE1.BIN"), bytesOf(drawn())) << c.name;
        EXPECT_EQ(readFile(startFolder / "RESTORE1.INC"), listingText(drawn())) << c.name;
    }
}

TEST_F(ResumeTest, ARefusedResumeStartsNothing) {
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        const char* told;
    } cases[] = {
        {{"--resume"}, 1, "is empty: nothing to resume\n"},
        {{"--resume", "3"}, 1, "has no entry 3\n"},
        {{"--resume", "x"}, 2, "nubrix: 'x' is not the number of an entry\n"},
        {{"--resume", "1", "2"}, 2, "nubrix: too many arguments\n"},
    };
    for (const auto& c : cases) {
        RunOptions options = onTerminal();
        options.inputOnTerminal = false;  // a refusal comes before the keyboard is needed
        options.arguments = c.arguments;
        const auto result = testing::runNubrix(shell.path, "", options);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.back();
        EXPECT_NE(result.errors.find(c.told), std::string::npos) << result.errors;
        EXPECT_TRUE(fs::is_empty(shell.path));
    }
}

}  // namespace
}  // namespace nubrix
