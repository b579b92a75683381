/*
 * Checks the in-memory drive through its public interface: a test plants files, folders, devices
 * or second names with the add calls, opens them by path, works through the handles and compares
 * the outcome with contents(). Faults are armed by setting public members just before the call
 * they should hit. Each test gets a fresh drive from the fixture, so handles and call counters
 * start anew. Calls such as seek, truncate and close return an optional failure, so EXPECT_FALSE
 * on them means success.
 */
#include "memory/memory_file_system.h"

#include <gtest/gtest.h>

#include <string>

namespace nubrix::host {
namespace {

class MemoryFileSystemTest : public ::testing::Test {
protected:
    // Uses EXPECT because gtest's fatal assertions need a function that returns void; after a
    // failed open the test therefore runs on with whatever handle came back.
    FileHandle openOrFail(std::string_view path, FileAccess access) {
        const OpenResult opened = files.open(path, access);
        EXPECT_FALSE(opened.failure) << path;
        return opened.handle;
    }

    MemoryFileSystem files;
};

TEST_F(MemoryFileSystemTest, DirectoriesFilesAndCurrentDirectory) {
    // An empty string is a real answer here, the root of C:, while D: gives no value at all.
    EXPECT_EQ(files.currentDirectory('C'), "");
    EXPECT_FALSE(files.currentDirectory('D'));
    files.currentDirectoryOfC = "SUB";
    EXPECT_EQ(files.currentDirectory('C'), "SUB");
    files.addDirectory("C:\\SUB");
    files.addFile("C:\\SUB\\a.bin", "lower");
    EXPECT_EQ(files.contents("C:\\SUB\\A.BIN"), "lower");
    // Names that differ only in case are two files. A lookup ignores case only when no exact name
    // matches, which is why A.BIN found a.bin one step earlier.
    files.addFile("C:\\SUB\\A.BIN", "upper");
    EXPECT_EQ(files.contents("C:\\SUB\\A.BIN"), "upper");  // the exact name first
    EXPECT_EQ(files.contents("C:/sub/a.bin"), "lower");
    EXPECT_FALSE(files.contents("C:\\SUB"));
    EXPECT_FALSE(files.contents("D:\\SUB\\A.BIN"));
    EXPECT_THROW(files.addFile("C:\\NODIR\\A.BIN", ""), std::invalid_argument);

    EXPECT_EQ(files.open("C:\\NONE", FileAccess::read).failure, FileFailure::fileNotFound);
    EXPECT_EQ(files.open("C:\\NODIR\\A", FileAccess::read).failure, FileFailure::pathNotFound);
    // A file in the middle of a path counts as a missing folder, not as a missing file.
    EXPECT_EQ(files.open("C:\\SUB\\A.BIN\\X", FileAccess::read).failure, FileFailure::pathNotFound);
    EXPECT_EQ(files.open("C:\\SUB", FileAccess::read).failure, FileFailure::accessRefused);
    EXPECT_EQ(files.open("C:\\", FileAccess::read).failure, FileFailure::accessRefused);
}

TEST_F(MemoryFileSystemTest, ReadWriteSeekTruncate) {
    files.addFile("C:\\F.BIN", "0123456789");
    const FileHandle handle = openOrFail("C:\\F.BIN", FileAccess::readWrite);
    EXPECT_EQ(files.stat(handle).size, 10);
    EXPECT_FALSE(files.stat(handle).isCharacterDevice);
    EXPECT_FALSE(files.seek(handle, 8));
    // From offset 8 of 10 only two bytes remain, so a read of five comes back short and the next
    // one is empty.
    EXPECT_EQ(files.read(handle, 5).bytes, "89");
    EXPECT_EQ(files.read(handle, 5).bytes, "");
    EXPECT_FALSE(files.seek(handle, 2));
    EXPECT_EQ(files.write(handle, "ab").written, 2u);
    // Truncation cuts at the handle's position: the seek to 2 and the two bytes written leave it
    // at 4, so "456789" goes.
    EXPECT_FALSE(files.truncate(handle));
    EXPECT_EQ(files.contents("C:\\F.BIN"), "01ab");
    EXPECT_EQ(files.openHandles(), 1u);
    EXPECT_FALSE(files.close(handle));
    EXPECT_EQ(files.openHandles(), 0u);
    EXPECT_TRUE(files.close(handle));
    EXPECT_EQ(files.writes, 1);
    // The read that gave no bytes counts as well.
    EXPECT_EQ(files.reads, 2);
    EXPECT_EQ(files.seeks, 2);
    EXPECT_EQ(files.truncations, 1);
}

TEST_F(MemoryFileSystemTest, ReadOnlyFilesAndDirectories) {
    files.addFile("C:\\RO.BIN", "keep", true);
    files.addDirectory("C:\\LOCKED", true);
    EXPECT_EQ(files.open("C:\\RO.BIN", FileAccess::write).failure, FileFailure::accessRefused);
    EXPECT_EQ(files.open("C:\\RO.BIN", FileAccess::readWrite).failure, FileFailure::accessRefused);
    const FileHandle handle = openOrFail("C:\\RO.BIN", FileAccess::read);
    EXPECT_EQ(files.write(handle, "x").failure, FileFailure::accessRefused);
    EXPECT_EQ(files.contents("C:\\RO.BIN"), "keep");
    EXPECT_EQ(files.create("C:\\LOCKED\\NEW"), FileFailure::accessRefused);
    EXPECT_FALSE(files.create("C:\\NEW"));
    EXPECT_EQ(files.contents("C:\\NEW"), "");
    EXPECT_FALSE(files.create("C:\\RO.BIN"));  // an existing file is left alone
    EXPECT_EQ(files.contents("C:\\RO.BIN"), "keep");
}

TEST_F(MemoryFileSystemTest, ACharacterDeviceKeepsWhatIsWrittenAndGivesNothing) {
    files.addCharacterDevice("C:\\NUL");
    const FileHandle handle = openOrFail("C:\\nul", FileAccess::readWrite);
    EXPECT_TRUE(files.stat(handle).isCharacterDevice);
    files.write(handle, "ab");
    files.write(handle, "c");
    // The three bytes written are held for contents() but never come back through a read.
    EXPECT_EQ(files.read(handle, 3).bytes, "");
    EXPECT_EQ(files.contents("C:\\NUL"), "abc");
}

TEST_F(MemoryFileSystemTest, ASecondNameIsTheSameFile) {
    files.addFile("C:\\X.BIN", "x");
    files.addFile("C:\\Y.BIN", "x");
    files.addSecondName("C:\\X.INC", "C:\\x.bin");
    EXPECT_THROW(files.addSecondName("C:\\Z.INC", "C:\\NONE.BIN"), std::invalid_argument);
    const FileHandle x = openOrFail("C:\\X.BIN", FileAccess::write);
    const FileHandle second = openOrFail("C:\\X.INC", FileAccess::read);
    const FileHandle y = openOrFail("C:\\Y.BIN", FileAccess::read);
    // Must be an ASSERT: two empty identities would compare equal and the next check would prove
    // nothing.
    ASSERT_TRUE(files.stat(x).identity);
    EXPECT_EQ(files.stat(second).identity, files.stat(x).identity);
    // Y.BIN has the same contents as X.BIN, so identity has to follow the file and not its bytes.
    EXPECT_NE(files.stat(y).identity, files.stat(x).identity);
    files.write(x, "new");
    // Each handle has its own position: the write moved x to 3, while second still reads from 0.
    EXPECT_EQ(files.read(second, 3).bytes, "new");
    EXPECT_EQ(files.contents("C:\\X.INC"), "new");
}

TEST_F(MemoryFileSystemTest, TheOutputLockIsHeldUntilTheHandleCloses) {
    files.addFile("C:\\F.BIN", "");
    files.addSecondName("C:\\G.BIN", "C:\\F.BIN");
    const FileHandle first = openOrFail("C:\\F.BIN", FileAccess::write);
    const FileHandle second = openOrFail("C:\\G.BIN", FileAccess::write);
    EXPECT_FALSE(files.lockForOutput(first));
    EXPECT_FALSE(files.lockForOutput(first));  // held already
    // The lock belongs to the file, so a handle opened under its other name meets it too.
    EXPECT_EQ(files.lockForOutput(second), FileFailure::lockViolation);
    files.close(first);
    EXPECT_FALSE(files.lockForOutput(second));
}

TEST_F(MemoryFileSystemTest, Faults) {
    files.addFile("C:\\F.BIN", "");
    const FileHandle file = openOrFail("C:\\F.BIN", FileAccess::write);

    files.spaceLeft = 3;
    const WriteResult cut = files.write(file, "abcde");
    // A full disk is no failure at this level: the write takes what fits, and the caller has to
    // compare the count with what it asked for.
    EXPECT_EQ(cut.written, 3u);
    EXPECT_FALSE(cut.failure);
    EXPECT_EQ(files.contents("C:\\F.BIN"), "abc");
    files.spaceLeft.reset();

    // Truncations use up this count too: the write of "x" and the truncation take both refusals,
    // and the write of "d" goes through at the unmoved position 3.
    files.refusedWrites = 2;
    files.writeFailure = FileFailure::deviceFailure;
    EXPECT_EQ(files.write(file, "x").failure, FileFailure::deviceFailure);
    EXPECT_EQ(files.truncate(file), FileFailure::deviceFailure);
    EXPECT_FALSE(files.write(file, "d").failure);
    EXPECT_EQ(files.contents("C:\\F.BIN"), "abcd");

    files.refusedCloses = 1;
    EXPECT_EQ(files.close(file), FileFailure::deviceFailure);
    EXPECT_EQ(files.openHandles(), 0u);  // given up all the same

    files.handleLimit = 0;
    EXPECT_EQ(files.open("C:\\F.BIN", FileAccess::read).failure, FileFailure::noFreeHandle);
    files.directoryFull = true;
    EXPECT_EQ(files.create("C:\\G.BIN"), FileFailure::directoryFull);
    EXPECT_FALSE(files.contents("C:\\G.BIN"));
}

}  // namespace
}  // namespace nubrix::host
