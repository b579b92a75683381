/*
 * Drives PosixFileSystem over a temporary folder and checks how DOS-style paths resolve to entries
 * in it. The tests put entries on the real disk with the folder helper, act on them through the
 * host layer, and often look at the disk again to see what the layer really did. Failures come
 * back as optional values, so EXPECT_FALSE on create, close, seek or truncate means that the call
 * succeeded. Each test gets a new folder and a new file system, so entries and handles don't carry
 * over between tests.
 */
#include "linux/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temporary_folder.h"

namespace nubrix::linux_host {
namespace {

class PosixFileSystemTest : public ::testing::Test {
protected:
    // The bytes of a file read through the host layer, or the failure of its open.
    std::string readThrough(std::string_view path) {
        const host::OpenResult opened = files.open(path, host::FileAccess::read);
        // The failure is put into the returned text, so a failed comparison with the expected
        // bytes shows the reason for it.
        if (opened.failure) return "<failure " + std::to_string(static_cast<int>(*opened.failure)) + ">";
        // A single read of at most 1000 bytes covers the short contents used here; a longer file
        // would come back cut off.
        const host::ReadResult result = files.read(opened.handle, 1000);
        EXPECT_FALSE(files.close(opened.handle));
        return result.bytes;
    }
    // An empty result means that the open succeeded. The handle is then closed at once, so a test
    // can probe many paths without keeping files open.
    std::optional<host::FileFailure> openFailure(std::string_view path, host::FileAccess access) {
        const host::OpenResult opened = files.open(path, access);
        if (!opened.failure) files.close(opened.handle);
        return opened.failure;
    }

    // Must stay declared before files: members are initialised in this order and files takes its
    // root from folder.path. Destruction runs the other way, so the file system goes before the
    // folder does.
    TemporaryFolder folder;
    PosixFileSystem files{folder.path.string()};
};

TEST_F(PosixFileSystemTest, DriveCIsTheFolder) {
    EXPECT_EQ(files.currentDrive(), 'C');
    // An empty string is the root of C, while an absent value, as for D and A below, means that
    // there is no such drive.
    EXPECT_EQ(files.currentDirectory('C'), "");
    EXPECT_FALSE(files.currentDirectory('D'));
    EXPECT_FALSE(files.currentDirectory('A'));
    folder.write("A.BIN", "a");
    EXPECT_EQ(readThrough("C:\\A.BIN"), "a");
    // A.BIN does exist on C, so this failure comes from the drive letter, and it is reported as a
    // bad path, not as a missing file.
    EXPECT_EQ(openFailure("D:\\A.BIN", host::FileAccess::read), host::FileFailure::pathNotFound);
}

TEST_F(PosixFileSystemTest, EntriesAreMatchedIgnoringCaseExactFirst) {
    folder.write("Mixed.Bin", "mixed");
    EXPECT_EQ(readThrough("C:\\MIXED.BIN"), "mixed");
    // Both spellings now lie side by side. The first read had to settle for the match that ignores
    // case; from here on the exact name must win.
    folder.write("MIXED.BIN", "upper");
    EXPECT_EQ(readThrough("C:\\MIXED.BIN"), "upper");
    // Folders in the middle of a path are matched ignoring case too, and both kinds of slash
    // separate them.
    std::filesystem::create_directories(folder / "sub" / "Deep");
    folder.write("sub/Deep/x.inc", "deep");
    EXPECT_EQ(readThrough("C:\\SUB\\DEEP\\X.INC"), "deep");
    EXPECT_EQ(readThrough("C:/SUB/DEEP/X.INC"), "deep");
}

TEST_F(PosixFileSystemTest, NewFilesGetTheUpperCaseNameAndExistingOnesAreLeftAlone) {
    EXPECT_FALSE(files.create("C:\\NEW.BIN"));
    EXPECT_TRUE(folder.exists("NEW.BIN"));
    folder.write("old.bin", "old");
    // The existing entry is found ignoring case, so create reports success but neither empties
    // old.bin nor adds a second name that differs from it in case alone.
    EXPECT_FALSE(files.create("C:\\OLD.BIN"));
    EXPECT_EQ(folder.read("old.bin"), "old");
    EXPECT_FALSE(folder.exists("OLD.BIN"));
}

TEST_F(PosixFileSystemTest, HighBytesAreTheirCodePage437Characters) {
    // Each byte becomes one character of the name: 0x82 is é, 0xE1 is ß, 0x7F is ⌂ and 0xDB is █.
    // The T also ends the hex escape, which would swallow a following letter from A to F.
    EXPECT_FALSE(files.create("C:\\\x82T\xE1\x7F.\xDB"));
    EXPECT_TRUE(folder.exists("\xC3\xA9T\xC3\x9F\xE2\x8C\x82.\xE2\x96\x88"));  // "éTß⌂.█"
    folder.write("\xC3\xA9t\xC3\xA9.txt", "found");                       // "été.txt"
    // Here the case differs in the ASCII letters alone; é is 0x82 on both sides.
    EXPECT_EQ(readThrough("C:\\\x82T\x82.TXT"), "found");
}

TEST_F(PosixFileSystemTest, MissingFilesAndDirectories) {
    folder.write("FILE", "");
    std::filesystem::create_directory(folder / "DIR");
    // A missing last name is fileNotFound. A missing folder before it, or a plain file used as a
    // folder, is pathNotFound.
    EXPECT_EQ(openFailure("C:\\NONE.BIN", host::FileAccess::read), host::FileFailure::fileNotFound);
    EXPECT_EQ(openFailure("C:\\NODIR\\A.BIN", host::FileAccess::read), host::FileFailure::pathNotFound);
    EXPECT_EQ(openFailure("C:\\FILE\\A.BIN", host::FileAccess::write), host::FileFailure::pathNotFound);
    // The doubled separator leaves an empty name in the middle, which is refused, not skipped as
    // POSIX would do.
    EXPECT_EQ(openFailure("C:\\DIR\\\\A.BIN", host::FileAccess::write), host::FileFailure::pathNotFound);
    EXPECT_EQ(files.create("C:\\NODIR\\A.BIN"), host::FileFailure::pathNotFound);
    // A folder is refused for each kind of access, with or without a separator at its end, and so
    // is the root.
    for (const host::FileAccess access : {host::FileAccess::read, host::FileAccess::write, host::FileAccess::readWrite}) {
        EXPECT_EQ(openFailure("C:\\DIR", access), host::FileFailure::accessRefused);
        EXPECT_EQ(openFailure("C:\\DIR\\", access), host::FileFailure::accessRefused);
        EXPECT_EQ(openFailure("C:\\", access), host::FileFailure::accessRefused);
    }
}

TEST_F(PosixFileSystemTest, AReadOnlyFileIsRefusedForWritingEvenToRoot) {
    folder.write("RO.BIN", "keep");
    folder.makeReadOnly("RO.BIN");
    // Root passes the kernel's own permission check, so the refusal has to come from looking at
    // the mode bits.
    EXPECT_EQ(openFailure("C:\\RO.BIN", host::FileAccess::write), host::FileFailure::accessRefused);
    EXPECT_EQ(openFailure("C:\\RO.BIN", host::FileAccess::readWrite), host::FileFailure::accessRefused);
    EXPECT_EQ(readThrough("C:\\RO.BIN"), "keep");
    std::filesystem::permissions(folder / "RO.BIN", std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::add);
    EXPECT_FALSE(openFailure("C:\\RO.BIN", host::FileAccess::readWrite));  // one write bit is enough
}

TEST_F(PosixFileSystemTest, ReadWriteSeekAndTruncate) {
    folder.write("DATA.BIN", "0123456789");
    const host::OpenResult opened = files.open("C:\\DATA.BIN", host::FileAccess::readWrite);
    ASSERT_FALSE(opened.failure);
    const host::FileHandle handle = opened.handle;
    EXPECT_FALSE(files.stat(handle).isCharacterDevice);
    EXPECT_EQ(files.stat(handle).size, 10);
    EXPECT_FALSE(files.seek(handle, 8));
    // Two bytes are left after offset 8, so a request for five gives a short read; the next one,
    // at the end, gives no bytes.
    EXPECT_EQ(files.read(handle, 5).bytes, "89");
    EXPECT_EQ(files.read(handle, 5).bytes, "");
    // The write covers offsets 2 and 3 and leaves the position at 4. Truncate cuts there, so
    // "0123456789" ends as "01ab".
    EXPECT_FALSE(files.seek(handle, 2));
    const host::WriteResult written = files.write(handle, "ab");
    EXPECT_EQ(written.written, 2u);
    EXPECT_FALSE(written.failure);
    EXPECT_FALSE(files.truncate(handle));
    EXPECT_FALSE(files.close(handle));
    EXPECT_EQ(folder.read("DATA.BIN"), "01ab");
}

TEST_F(PosixFileSystemTest, TheFileOfAWriteOnlyHandleCannotBeRead) {
    folder.write("W.BIN", "data");
    const host::OpenResult opened = files.open("C:\\W.BIN", host::FileAccess::write);
    ASSERT_FALSE(opened.failure);
    // The open succeeds; the refusal comes with the read itself.
    EXPECT_EQ(files.read(opened.handle, 4).failure, host::FileFailure::accessRefused);
    files.close(opened.handle);
}

TEST_F(PosixFileSystemTest, LinksAreFollowedOnlyInsideTheFolder) {
    TemporaryFolder outside;
    outside.write("SECRET.BIN", "secret");
    std::filesystem::create_directory(folder / "REAL");
    folder.write("REAL/IN.BIN", "inside");
    // This target is built from the folder's own path and the next one is relative, so links of
    // both forms must resolve inside the folder.
    std::filesystem::create_directory_symlink(folder / "REAL", folder / "ALIAS");
    std::filesystem::create_symlink("REAL/IN.BIN", folder / "IN.BIN");
    std::filesystem::create_directory_symlink(outside.path, folder / "OUT");
    std::filesystem::create_symlink(outside / "SECRET.BIN", folder / "SECRET.BIN");
    std::filesystem::create_symlink("MISSING.BIN", folder / "DANGLING.BIN");

    EXPECT_EQ(readThrough("C:\\ALIAS\\IN.BIN"), "inside");
    EXPECT_EQ(readThrough("C:\\IN.BIN"), "inside");
    // A link that leads out is a bad path when it stands for a folder on the way, but a refused
    // access when it is the last name, as with SECRET.BIN below.
    EXPECT_EQ(openFailure("C:\\OUT\\SECRET.BIN", host::FileAccess::read), host::FileFailure::pathNotFound);
    EXPECT_EQ(files.create("C:\\OUT\\NEW.BIN"), host::FileFailure::pathNotFound);
    EXPECT_EQ(openFailure("C:\\SECRET.BIN", host::FileAccess::read), host::FileFailure::accessRefused);
    EXPECT_EQ(openFailure("C:\\DANGLING.BIN", host::FileAccess::write), host::FileFailure::accessRefused);
    EXPECT_FALSE(files.create("C:\\DANGLING.BIN"));  // the entry exists: nothing is made
    // These two look at the disk itself, since a create that followed a link would have left its
    // file at the target.
    EXPECT_FALSE(folder.exists("MISSING.BIN"));
    EXPECT_FALSE(outside.exists("NEW.BIN"));
}

TEST_F(PosixFileSystemTest, TheNullDeviceIsTheOnlyCharacterDevice) {
    // All three links lead out of the folder to character devices, so neither the place nor the
    // kind of the target can explain why NUL alone opens.
    std::filesystem::create_symlink("/dev/null", folder / "NUL");
    std::filesystem::create_symlink("/dev/zero", folder / "ZERO");
    std::filesystem::create_symlink("/dev/tty", folder / "TTY");
    const host::OpenResult opened = files.open("C:\\NUL", host::FileAccess::write);
    ASSERT_FALSE(opened.failure);
    EXPECT_TRUE(files.stat(opened.handle).isCharacterDevice);
    EXPECT_EQ(files.write(opened.handle, "abc").written, 3u);
    EXPECT_FALSE(files.close(opened.handle));
    EXPECT_EQ(openFailure("C:\\ZERO", host::FileAccess::read), host::FileFailure::accessRefused);
    EXPECT_EQ(openFailure("C:\\TTY", host::FileAccess::write), host::FileFailure::accessRefused);
}

TEST_F(PosixFileSystemTest, APipeIsRefusedWithoutWaiting) {
    // A plain open of a FIFO for reading or writing waits until the other end is opened. Nothing
    // opens it here, so a blocking open would hang the test.
    ASSERT_EQ(::mkfifo((folder / "PIPE").c_str(), 0666), 0);
    for (const host::FileAccess access : {host::FileAccess::read, host::FileAccess::write, host::FileAccess::readWrite}) {
        EXPECT_EQ(openFailure("C:\\PIPE", access), host::FileFailure::accessRefused);
    }
}

}  // namespace
}  // namespace nubrix::linux_host
