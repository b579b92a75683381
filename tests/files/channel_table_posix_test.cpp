// The channels on real files, in a folder of the host that stands for drive C:.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "channel_fixture.h"
#include "files/channel_table.h"
#include "linux/posix_file_system.h"
#include "support/temporary_folder.h"

namespace nubrix {
namespace {

class ChannelTablePosixTest : public ::testing::Test {
protected:
    std::string fileAt(const std::string& name) const { return folder.read(name).value_or("<missing>"); }

    TemporaryFolder folder;
    linux_host::PosixFileSystem files{folder.path.string()};
    RecordingDevices devices;
    ChannelTable channels{files, devices};
};

TEST_F(ChannelTablePosixTest, OutputOnAReadOnlyFileIsRefusedEvenToRoot) {
    folder.write("RO.BIN", "keep");
    folder.makeReadOnly("RO.BIN");
    EXPECT_EQ(errorOf([&] { channels.openChannel("O", 1, "RO.BIN"); }), 75);
    EXPECT_EQ(errorOf([&] { channels.openChannel("A", 1, "RO.BIN"); }), 75);
    EXPECT_FALSE(channels.anyOpen());
    EXPECT_EQ(fileAt("RO.BIN"), "keep");
    channels.openChannel("B", 1, "RO.BIN");  // opens for reading
    EXPECT_EQ(channels.readBytes(1, 4), "keep");
    channels.closeAll();
    EXPECT_EQ(fileAt("RO.BIN"), "keep");
}

TEST_F(ChannelTablePosixTest, AMissingDirectoryGives76) {
    EXPECT_EQ(errorOf([&] { channels.openChannel("O", 1, "NODIR\\FACE.BIN"); }), 76);
    EXPECT_EQ(errorOf([&] { channels.openChannel("B", 1, "NODIR/FACE.BIN"); }), 76);
    EXPECT_FALSE(channels.anyOpen());
    EXPECT_TRUE(std::filesystem::is_empty(folder.path));
}

TEST_F(ChannelTablePosixTest, FilesAlreadyOpen) {
    channels.openChannel("O", 1, "FACE.BIN");
    EXPECT_EQ(errorOf([&] { channels.openChannel("O", 1, "OTHER.BIN"); }), 55);
    EXPECT_EQ(errorOf([&] { channels.openChannel("O", 2, "face.bin"); }), 55);
    channels.closeAll();
    channels.openChannel("B", 1, "FACE.BIN");
    channels.openChannel("B", 2, "FACE.BIN");
    EXPECT_EQ(channels.readBytes(2, 1), "");
    channels.closeAll();
    EXPECT_FALSE(channels.anyOpen());
    channels.openChannel("O", 1, "FACE.BIN");  // the numbers are free again
    channels.openChannel("O", 2, "FACE.INC");
    channels.closeAll();
}

TEST_F(ChannelTablePosixTest, NamesAreMatchedIgnoringCaseAndCreatedInUpperCase) {
    folder.write("lower.bin", "found");
    std::filesystem::create_directory(folder / "pics");
    channels.openChannel("B", 1, "LOWER.BIN");
    EXPECT_EQ(channels.readBytes(1, 5), "found");
    channels.openChannel("O", 2, "Pics\\face.inc");
    channels.writeText(2, "x");
    channels.closeAll();
    EXPECT_EQ(fileAt("pics/FACE.INC"), "x");
    EXPECT_FALSE(folder.exists("LOWER.BIN"));
}

TEST_F(ChannelTablePosixTest, TheEditorsBaseNames) {
    channels.openChannel("O", 1, std::string("a") + ".BIN");
    channels.openChannel("O", 2, std::string("abcdefgh") + ".INC");
    channels.closeAll();
    EXPECT_TRUE(folder.exists("A.BIN"));
    EXPECT_TRUE(folder.exists("ABCDEFGH.INC"));
    for (const std::string base : {"ABCDEFGHI", "A.B", "FACE."}) {
        SCOPED_TRACE(base);
        EXPECT_EQ(errorOf([&] { channels.openChannel("O", 1, base + ".BIN"); }), 64);
        EXPECT_EQ(errorOf([&] { channels.openChannel("B", 1, base + ".BIN"); }), 64);
    }
    EXPECT_FALSE(channels.anyOpen());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 2);
}

TEST_F(ChannelTablePosixTest, NoNameLeavesTheFolder) {
    TemporaryFolder outside;
    outside.write("SECRET.BIN", "secret");
    std::filesystem::create_directory_symlink(outside.path, folder / "OUT");
    std::filesystem::create_symlink(outside / "SECRET.BIN", folder / "LINK.BIN");
    const struct {
        std::string_view mode;
        std::string_view name;
        int error;
    } cases[] = {
        {"O", "..\\SECRET.BIN", 64}, {"O", "\\..\\SECRET.BIN", 64}, {"O", "OUT\\SECRET.BIN", 76},
        {"O", "OUT\\NEW.BIN", 76},   {"B", "OUT\\SECRET.BIN", 76},  {"O", "LINK.BIN", 75},
        {"B", "LINK.BIN", 75},       {"O", "D:\\SECRET.BIN", 68},   {"O", "COM1:", 68},
        {"O", "LPT1:", 68},          {"I", "COM2:", 68},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::string(c.name));
        EXPECT_EQ(errorOf([&] { channels.openChannel(c.mode, 1, c.name); }), c.error);
    }
    EXPECT_FALSE(channels.anyOpen());
    EXPECT_EQ(outside.read("SECRET.BIN"), "secret");
    EXPECT_FALSE(outside.exists("NEW.BIN"));
    EXPECT_FALSE(folder.exists("COM1"));
    EXPECT_FALSE(folder.exists("LPT1"));
}

TEST_F(ChannelTablePosixTest, ALinkToTheNullDeviceIsACharacterDevice) {
    std::filesystem::create_symlink("/dev/null", folder / "NUL");
    channels.openChannel("O", 1, "NUL");
    channels.writeLine(1, std::string(2000, 'x'));  // no truncation is tried on a device
    channels.closeAll();
    channels.openChannel("B", 1, "nul");
    EXPECT_EQ(channels.readBytes(1, 10), "");
    channels.closeAll();
}

}  // namespace
}  // namespace nubrix
