// The built program saving onto a real drive that fills up: a tmpfs of eight kilobytes, two pages,
// one of which the picture to load already takes. The save runs out of room, the program ends
// with 61 "Disk full", and both files hold the start of what they were meant to hold.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/temporary_folder.h"
#include "passes/picture_passes.h"
#include "support/process_runner.h"
#include "support/picture_data.h"

namespace nubrix {
namespace {

using testing::listingOf;
using testing::randomBitmap;

constexpr int diskFull = 61;

class DiskFullTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::mount("tmpfs", drive.path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8k") != 0) {
            GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno)
                         << "); the test needs root and the permission to mount";
        }
        mounted = true;
    }
    void TearDown() override {
        if (mounted && ::umount(drive.path.c_str()) != 0) ::umount2(drive.path.c_str(), MNT_DETACH);
    }

    TemporaryFolder drive;
    bool mounted = false;
};

TEST_F(DiskFullTest, TheSaveEndsWithDiskFullAndLeavesPrefixes) {
    const std::string bitmap = randomBitmap(29);
    drive.write("PIC.BIN", bitmap);
    std::filesystem::create_directory(drive / "PICS");

    const auto result = testing::runNubrix(drive.path,
                                           "\x1B"
                                           "LPIC\r"
                                           "\x1B"
                                           "SPICS\\OUT\r");
    EXPECT_EQ(result.exitCode, diskFull);
    EXPECT_NE(result.output.find("Disk full in module NUBRIX"), std::string::npos) << result.output;

    const std::string listing = listingOf(bitmap);
    const auto savedBitmap = drive.read("PICS/OUT.BIN");
    const auto savedListing = drive.read("PICS/OUT.INC");
    ASSERT_TRUE(savedBitmap && savedListing) << "both files are made before the first write";
    EXPECT_LT(savedBitmap->size() + savedListing->size(), bitmap.size() + listing.size());
    EXPECT_EQ(*savedBitmap, bitmap.substr(0, savedBitmap->size()));
    EXPECT_EQ(*savedListing, listing.substr(0, savedListing->size()));
    EXPECT_FALSE(savedListing->empty()) << "the page that was free holds the listing's start";
    EXPECT_EQ(drive.read("PIC.BIN"), bitmap);
}

// A limit on the size of a file (ulimit -f) is a full disk too, not the end of the program by
// SIGXFSZ. The listing, written along with the bitmap, passes the limit at its second flush.
TEST(FileSizeLimitTest, TheSaveEndsWithDiskFull) {
    TemporaryFolder folder;
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit before = limit;
    limit.rlim_cur = 600;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);  // the program started here inherits it
    const auto result = testing::runNubrix(folder.path,
                                           "\x1B"
                                           "SFACE\r");
    ::setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_EQ(result.exitCode, diskFull);
    EXPECT_NE(result.output.find("Disk full in module NUBRIX"), std::string::npos) << result.output;
    EXPECT_EQ(folder.read("FACE.INC")->size(), 600u);
    EXPECT_LT(folder.read("FACE.BIN")->size(), 768u);
}

}  // namespace
}  // namespace nubrix
