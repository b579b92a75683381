// A real save through the whole program, with the drive failing at every point of it: the disk
// filling up, one refused write and one refused close. Whatever fails, the program ends with the
// failure's error, every handle is given back, and each file holds a prefix of what the save
// would have written.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "editor/program.h"
#include "memory/memory_file_system.h"
#include "memory/memory_host.h"
#include "passes/picture_passes.h"
#include "support/picture_data.h"

namespace nubrix {
namespace {

using testing::listingOf;
using testing::randomBitmap;

constexpr int diskFull = 61;
constexpr int pathFileAccessError = 75;

// Drive C: that switches on one of the in-memory faults at a chosen call on an output file: the
// n-th write or truncation is refused, or the n-th close (both counted from 1; 0 never).
class FaultAtCall : public host::FileSystem {
public:
    FaultAtCall(host::MemoryFileSystem& drive, int refusedWrite, int refusedClose)
        : drive_(drive), refusedWrite_(refusedWrite), refusedClose_(refusedClose) {}

    bool faultHappened() const { return faultHappened_; }

    char currentDrive() const override { return drive_.currentDrive(); }
    std::optional<std::string> currentDirectory(char drive) const override {
        return drive_.currentDirectory(drive);
    }
    host::OpenResult open(std::string_view path, host::FileAccess access) override {
        const host::OpenResult opened = drive_.open(path, access);
        if (!opened.failure && access != host::FileAccess::read) output_.insert(opened.handle);
        return opened;
    }
    std::optional<host::FileFailure> create(std::string_view path) override { return drive_.create(path); }
    std::optional<host::FileFailure> remove(std::string_view path) override { return drive_.remove(path); }
    host::ReadResult read(host::FileHandle handle, int count) override { return drive_.read(handle, count); }
    host::WriteResult write(host::FileHandle handle, std::string_view bytes) override {
        countWrite(handle);
        return drive_.write(handle, bytes);
    }
    std::optional<host::FileFailure> seek(host::FileHandle handle, std::int64_t offset) override {
        return drive_.seek(handle, offset);
    }
    std::optional<host::FileFailure> truncate(host::FileHandle handle) override {
        countWrite(handle);
        return drive_.truncate(handle);
    }
    std::optional<host::FileFailure> close(host::FileHandle handle) override {
        if (output_.erase(handle) != 0 && ++closes_ == refusedClose_) {
            drive_.refusedCloses = 1;
            faultHappened_ = true;
        }
        return drive_.close(handle);
    }
    host::FileStatus stat(host::FileHandle handle) override { return drive_.stat(handle); }

private:
    void countWrite(host::FileHandle handle) {
        if (output_.contains(handle) && ++writes_ == refusedWrite_) {
            drive_.refusedWrites = 1;
            faultHappened_ = true;
        }
    }

    host::MemoryFileSystem& drive_;
    int refusedWrite_;
    int refusedClose_;
    std::set<host::FileHandle> output_;
    int writes_ = 0;
    int closes_ = 0;
    bool faultHappened_ = false;
};

// One run of the program on a fresh host: the known picture is loaded onto the empty canvas and
// saved under another name; then the keys run out, which ends the program normally.
class SaveRun {
public:
    explicit SaveRun(const std::string& bitmap) { files.addFile("C:\\PIC.BIN", bitmap); }

    int run(host::FileSystem& drive) {
        keyboard.type(
            "\x1B"
            "LPIC\r"
            "\x1B"
            "SOUT\r");
        host::Host host{display, keyboard, console, drive};
        return runProgram(host, ProgramSettings{});
    }
    int run() { return run(files); }

    host::MemoryDisplay display;
    host::MemoryKeyboard keyboard;
    host::MemoryStreams console;
    host::MemoryFileSystem files;
};

class SaveFaultsTest : public ::testing::Test {
protected:
    // Both files hold the start of what they were meant to hold, and nothing else; gives their
    // lengths together.
    std::size_t expectPrefixes(const host::MemoryFileSystem& files) const {
        std::size_t total = 0;
        const std::pair<const char*, const std::string*> wholes[] = {{"C:\\OUT.BIN", &bitmap},
                                                                     {"C:\\OUT.INC", &listing}};
        for (const auto& [path, whole] : wholes) {
            const std::string held = files.contents(path).value_or("<missing>");
            EXPECT_LE(held.size(), whole->size()) << path;
            EXPECT_EQ(held, whole->substr(0, held.size())) << path << " is not a prefix";
            total += held.size();
        }
        return total;
    }

    const std::string bitmap = randomBitmap(11);
    const std::string listing = listingOf(bitmap);
    const std::size_t wholeSave = bitmap.size() + listing.size();
};

TEST_F(SaveFaultsTest, WithoutAFaultBothFilesAreWhole) {
    SaveRun save(bitmap);
    EXPECT_EQ(save.run(), 0);
    EXPECT_EQ(save.files.contents("C:\\OUT.BIN"), bitmap);
    EXPECT_EQ(save.files.contents("C:\\OUT.INC"), listing);
    EXPECT_EQ(wholeSave, 768u + 64u * 53u);
}

TEST_F(SaveFaultsTest, TheDiskFillsAfterEveryThirtySeventhByte) {
    for (std::size_t space = 0; space < wholeSave; space += 37) {
        SCOPED_TRACE("space for " + std::to_string(space) + " bytes");
        SaveRun save(bitmap);
        save.files.spaceLeft = space;
        EXPECT_EQ(save.run(), diskFull);
        EXPECT_EQ(save.files.openHandles(), 0u);
        // The write that came short took what room there was: no byte the disk could hold is lost.
        EXPECT_EQ(expectPrefixes(save.files), space);
        EXPECT_EQ(save.files.contents("C:\\PIC.BIN"), bitmap);
    }
}

TEST_F(SaveFaultsTest, EachWriteOfTheSaveRefusedInTurn) {
    int refused = 1;
    for (;; ++refused) {
        SCOPED_TRACE("write or truncation " + std::to_string(refused) + " refused");
        SaveRun save(bitmap);
        FaultAtCall drive(save.files, refused, 0);
        const int exitCode = save.run(drive);
        if (!drive.faultHappened()) {
            // Past the last write: the save went through.
            EXPECT_EQ(exitCode, 0);
            EXPECT_EQ(expectPrefixes(save.files), wholeSave);
            break;
        }
        EXPECT_EQ(exitCode, pathFileAccessError);
        EXPECT_EQ(save.files.openHandles(), 0u);
        expectPrefixes(save.files);
    }
    // Two truncations, seven writes of 512 bytes and the two rests at the close: the twelfth run
    // had nothing left to refuse.
    EXPECT_EQ(refused, 12);
}

TEST_F(SaveFaultsTest, EachCloseOfTheSaveRefusedInTurn) {
    for (const int refused : {1, 2}) {
        SCOPED_TRACE("close " + std::to_string(refused) + " refused");
        SaveRun save(bitmap);
        FaultAtCall drive(save.files, 0, refused);
        EXPECT_EQ(save.run(drive), pathFileAccessError);
        EXPECT_TRUE(drive.faultHappened());
        EXPECT_EQ(save.files.openHandles(), 0u);
        // The buffer is written out before the handle is closed, so a refused close loses nothing.
        EXPECT_EQ(expectPrefixes(save.files), wholeSave);
    }
}

}  // namespace
}  // namespace nubrix
