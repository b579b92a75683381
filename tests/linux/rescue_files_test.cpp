// The rescue files: where they go, their names and bytes, and how many are kept.
#include "linux/rescue_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "support/temporary_folder.h"

namespace nubrix::linux_host {
namespace {

namespace fs = std::filesystem;

// A directory iterator gives entries in no fixed order, so the names are sorted before tests
// compare them or take the first and last.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A local time, as the names give it.
std::time_t at(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    // tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving time applies, so the hour in
    // the file name is the one passed in.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

TEST(RescueFiles, APairInTheFormatsOfASaveNamedByTheTime) {
    const TemporaryFolder state;
    // Neither of these two folders exists yet, so writeRescue has to make both.
    const fs::path folder = state.path / "nubrix" / "rescue";
    Bitmap bitmap{};
    // One byte set at the start and one at index 767 make a shifted or reversed copy show.
    bitmap[0] = 0x80;
    bitmap[767] = 0x01;
    const fs::path written = writeRescue(folder, bitmap, at(2026, 12, 22, 9, 5, 7));
    EXPECT_EQ(written, folder / "20261222-090507.BIN");
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"20261222-090507.BIN", "20261222-090507.INC"}));
    EXPECT_EQ(state.read("nubrix/rescue/20261222-090507.BIN"), std::string(bitmap.begin(), bitmap.end()));
    EXPECT_EQ(state.read("nubrix/rescue/20261222-090507.INC"), listingText(bitmap));
    // A second rescue in the same second takes a name of its own.
    EXPECT_EQ(writeRescue(folder, bitmap, at(2026, 12, 22, 9, 5, 7)), folder / "20261222-090507-2.BIN");
}

TEST(RescueFiles, TheNewestFiftyPairsAreKept) {
    const TemporaryFolder state;
    const fs::path folder = state.path / "rescue";
    const Bitmap bitmap{};
    // Each pair is one second apart, so no two share a name and sorting by name is sorting by age.
    // With fifty kept, k runs from 0 to 51 and gives 10:00:00 to 10:00:51.
    for (int k = 0; k < keptRescues + 2; ++k) writeRescue(folder, bitmap, at(2026, 1, 1, 10, k / 60, k % 60));
    const auto names = namesIn(folder);
    // Two files for each pair, so a .BIN or .INC left behind by the pruning would show in the
    // count.
    ASSERT_EQ(names.size(), 2u * keptRescues);
    EXPECT_EQ(names.front(), "20260101-100002.BIN");  // the first two are gone, both files of each
    EXPECT_EQ(names.back(), "20260101-100051.INC");
}

TEST(RescueFiles, AFolderThatCannotBeMadeIsAFailure) {
    const TemporaryFolder state;
    // A plain file takes the name that the folder needs, which makes the creation fail even for
    // root.
    state.write("nubrix", "a file");
    EXPECT_THROW(writeRescue(state.path / "nubrix" / "rescue", Bitmap{}, 0), std::runtime_error);
}

TEST(RescueFiles, TheStateFolderComesFromXdgStateHomeOrTheHomeFolder) {
    const char* savedState = std::getenv("XDG_STATE_HOME");
    // Copied at once, because the pointer from getenv may no longer hold the old value after
    // setenv.
    const std::string keptState = savedState ? savedState : "";
    const char* savedHome = std::getenv("HOME");
    const std::string keptHome = savedHome ? savedHome : "";
    setenv("HOME", "/home/someone", 1);
    setenv("XDG_STATE_HOME", "/var/state", 1);
    EXPECT_EQ(rescueFolder(), fs::path("/var/state/nubrix/rescue"));
    setenv("XDG_STATE_HOME", "relative/state", 1);  // not absolute: not to be used
    EXPECT_EQ(rescueFolder(), fs::path("/home/someone/.local/state/nubrix/rescue"));
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(rescueFolder(), fs::path("/home/someone/.local/state/nubrix/rescue"));
    // The null check keeps a variable that was unset from being restored as an empty one.
    if (savedState) setenv("XDG_STATE_HOME", keptState.c_str(), 1);
    if (savedHome) setenv("HOME", keptHome.c_str(), 1);
}

}  // namespace
}  // namespace nubrix::linux_host
