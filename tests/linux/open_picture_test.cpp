// `nubrix` with a picture named at start, as tab completion and a file manager give it: NAME.BIN,
// a name in any case, DIR/NAME, and a picture of another format read as nubrix-convert reads it.
// A save shows what the canvas held.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "picture/picture_format.h"
#include "support/png_samples.h"
#include "support/process_runner.h"
#include "support/programs.h"
#include "support/temporary_folder.h"

namespace nubrix {
namespace {

namespace fs = std::filesystem;
using testing::NubrixProcess;
using testing::RunOptions;

const std::string esc(testing::terminalEsc);

// A colour picture larger than the canvas: a red box on white, a blue bar below it.
std::string shipPng() {
    convert::testing::PngSample sample{200, 100, PNG_COLOR_TYPE_RGB, 8, {}, {}, {}, false};
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            const bool box = x >= 50 && x < 150 && y >= 20 && y < 60;
            const bool bar = x >= 20 && x < 180 && y >= 75 && y < 90;
            const std::uint16_t red = box ? 200 : (bar ? 0 : 255);
            const std::uint16_t green = box || bar ? 0 : 255;
            const std::uint16_t blue = box ? 0 : 255;
            sample.samples.insert(sample.samples.end(), {red, green, blue});
        }
    }
    return convert::testing::encodePng(sample);
}

class OpenPictureTest : public ::testing::Test {
protected:
    // The editor started in the shell's folder with `arguments`, then the keys, then Esc Q.
    testing::ProcessResult runWith(const std::vector<std::string>& arguments, const std::string& keys) const {
        RunOptions options;
        options.inputOnTerminal = true;
        options.environment["XDG_STATE_HOME"] = state.path.string();
        options.arguments = arguments;
        NubrixProcess process(shell.path, "", options);
        process.waitForRawMode();
        process.type(keys + esc + "Q");
        return process.finish();
    }
    TemporaryFolder shell;
    TemporaryFolder state;
};

TEST_F(OpenPictureTest, TheNamedPictureIsOnTheCanvasAndDriveCIsItsFolder) {
    Bitmap robot{};
    for (std::size_t i = 0; i < robot.size(); i += 7) robot[i] = static_cast<std::uint8_t>(0xA5 ^ i);
    const std::string robotBytes(robot.begin(), robot.end());
    fs::create_directories(shell / "pictures");
    shell.write("pictures/ROBOT.BIN", robotBytes);
    shell.write("ROBOT.BIN", robotBytes);
    const struct {
        std::vector<std::string> arguments;
        const char* saved;  // where Esc S COPY Enter writes
    } cases[] = {
        {{"pictures/ROBOT.BIN"}, "pictures/COPY.BIN"},
        {{"pictures/robot"}, "pictures/COPY.BIN"},
        {{"robot"}, "COPY.BIN"},
        {{"ROBOT.bin"}, "COPY.BIN"},
    };
    for (const auto& c : cases) {
        const auto result = runWith(c.arguments, esc + "Scopy\r");
        EXPECT_EQ(result.exitCode, 0) << c.arguments[0] << result.errors;
        EXPECT_EQ(shell.read(c.saved), robotBytes) << c.arguments[0];
        fs::remove(shell / c.saved);
    }
    // Loaded, not typed: nothing unsaved to keep.
    EXPECT_FALSE(fs::exists(state / "nubrix" / "history"));
}

TEST_F(OpenPictureTest, APictureOfAnotherFormatIsTheConvertersBitmapUnderItsName) {
    const std::string png = shipPng();
    shell.write("ship.png", png);
    shell.write("spaceship.png", png);
    const auto converted =
        convert::testing::runConvert({"--fit", "--to", "bin", "-o", "EXPECTED", "ship.png"}, shell.path);
    ASSERT_EQ(converted.exitCode, 0) << converted.errors;
    const auto expected = shell.read("EXPECTED.BIN");
    ASSERT_TRUE(expected);
    ASSERT_NE(*expected, std::string(768, '\0'));
    const struct {
        const char* file;
        const char* name;  // what Esc S NAME Enter after it is typed as
        const char* told;  // a pattern of standard error
    } cases[] = {
        {"ship.png", "SHIP", "nubrix: ship.png: scaled down to fit the canvas"},
        {"spaceship.png", "SPACESHI", "named spaceshi, as 'spaceship' is no name the editor can save under"},
    };
    for (const auto& c : cases) {
        // The picture is there before the save: typed as keys, it is unsaved work until then.
        const auto result = runWith({c.file}, esc + "S" + c.name + "\r");
        EXPECT_EQ(result.exitCode, 0) << c.file << result.errors;
        EXPECT_EQ(shell.read(std::string(c.name) + ".BIN"), expected) << c.file;
        EXPECT_NE(result.errors.find(c.told), std::string::npos) << result.errors;
    }
    // A picture that cannot be read is refused before anything starts.
    shell.write("broken.png", png.substr(0, 60));
    RunOptions options;
    options.arguments = {"broken.png"};
    const auto refused = testing::runNubrix(shell.path, "", options);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.errors.find("nubrix: cannot open broken.png: "), std::string::npos) << refused.errors;
}

}  // namespace
}  // namespace nubrix
