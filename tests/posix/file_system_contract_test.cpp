// What every file system of drive C: does, run over the in-memory one (which the fuzzers and most
// tests use) and the POSIX one, so that the two cannot drift apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "memory/memory_file_system.h"
#include "posix/posix_file_system.h"
#include "support/temporary_folder.h"

namespace nubrix {
namespace {

using host::FileAccess;
using host::FileFailure;

// A drive as a test sets it up: host names relative to drive C:'s root, "/" between folders.
class MemoryDrive {
public:
    host::FileSystem& files() { return files_; }
    void addDirectory(const std::string& name) { files_.addDirectory(dosPath(name)); }
    // Contents replace those of an earlier file only as far as the file system's own addFile does
    // so; the tests below add a name once and change it through files().
    void addFile(const std::string& name, const std::string& contents) {
        files_.addFile(dosPath(name), contents);
    }
    // Adds the file again under the same name with its present contents and the read-only flag.
    // The file has to be added first, since a name without contents would be added as an empty
    // one.
    void makeReadOnly(const std::string& name) {
        files_.addFile(dosPath(name), files_.contents(dosPath(name)).value_or(""), true);
    }
    std::optional<std::string> contents(const std::string& name) const {
        return files_.contents(dosPath(name));
    }

private:
    // Only the drive is put in front and the "/" between folders stays: "sub/Deep" becomes
    // "C:\sub/Deep". The in-memory file system therefore has to take both separators in one path.
    static std::string dosPath(const std::string& name) { return "C:\\" + name; }
    host::MemoryFileSystem files_;
};

// The same five operations on a real folder. Setting up and reading back go straight to the host,
// past the file system under test, so a fault in that one cannot hide itself.
class PosixDrive {
public:
    host::FileSystem& files() { return files_; }
    // Makes one level only, so a parent has to be added before its child, as "sub" is before
    // "sub/Deep".
    void addDirectory(const std::string& name) { std::filesystem::create_directory(folder_ / name); }
    void addFile(const std::string& name, const std::string& contents) { folder_.write(name, contents); }
    void makeReadOnly(const std::string& name) { folder_.makeReadOnly(name); }
    std::optional<std::string> contents(const std::string& name) const { return folder_.read(name); }

private:
    // Must stay above files_: members are built in the order of their declaration, and files_ is
    // built from this folder's path. It is also destroyed after files_.
    TemporaryFolder folder_;
    posix::PosixFileSystem files_{folder_.path.string()};
};

// The fixture is built anew for each test, so a test starts with a drive of its own. The tests
// reach these members through this-> because the base class depends on the template parameter.
template <typename Drive>
class FileSystemContract : public ::testing::Test {
protected:
    host::FileSystem& files() { return drive.files(); }

    std::optional<FileFailure> openFailure(std::string_view path, FileAccess access) {
        const host::OpenResult opened = files().open(path, access);
        // A successful open is closed at once, so a test that only asks for the failure keeps no
        // handle.
        if (!opened.failure) files().close(opened.handle);
        return opened.failure;
    }
    // The bytes of a file read through the file system, or "<failure>".
    std::string readThrough(std::string_view path) {
        const host::OpenResult opened = files().open(path, FileAccess::read);
        if (opened.failure) return "<failure>";
        // One read is enough: the files read this way hold a few bytes, far below 1000.
        const host::ReadResult result = files().read(opened.handle, 1000);
        EXPECT_FALSE(files().close(opened.handle));
        return result.bytes;
    }

    Drive drive;
};

using Drives = ::testing::Types<MemoryDrive, PosixDrive>;
// Registers each test below once for each drive type, so a new file system joins the contract by a
// class with the same members added to the list.
TYPED_TEST_SUITE(FileSystemContract, Drives);

TYPED_TEST(FileSystemContract, OnlyDriveCExistsAndItsCurrentDirectoryIsTheRoot) {
    EXPECT_EQ(this->files().currentDrive(), 'C');
    // An empty string is the root of a drive that exists; an empty optional, as for D and A, means
    // there is no such drive.
    EXPECT_EQ(this->files().currentDirectory('C'), "");
    EXPECT_FALSE(this->files().currentDirectory('D'));
    EXPECT_FALSE(this->files().currentDirectory('A'));
    this->drive.addFile("A.BIN", "a");
    EXPECT_EQ(this->readThrough("C:\\A.BIN"), "a");
    EXPECT_EQ(this->openFailure("D:\\A.BIN", FileAccess::read), FileFailure::pathNotFound);
}

TYPED_TEST(FileSystemContract, EntriesAreMatchedIgnoringCaseTheExactNameFirst) {
    this->drive.addFile("Mixed.Bin", "mixed");
    // At first only "Mixed.Bin" is there and matches without regard to case. Once "MIXED.BIN"
    // exists beside it the exact name has to win, whichever was added first.
    EXPECT_EQ(this->readThrough("C:\\MIXED.BIN"), "mixed");
    this->drive.addFile("MIXED.BIN", "upper");
    EXPECT_EQ(this->readThrough("C:\\MIXED.BIN"), "upper");
    this->drive.addDirectory("sub");
    this->drive.addDirectory("sub/Deep");
    this->drive.addFile("sub/Deep/x.inc", "deep");
    EXPECT_EQ(this->readThrough("C:\\SUB\\DEEP\\X.INC"), "deep");
    EXPECT_EQ(this->readThrough("C:/SUB/DEEP/X.INC"), "deep");
}

TYPED_TEST(FileSystemContract, CreateMakesAnEmptyFileAndLeavesAnExistingOneAlone) {
    EXPECT_FALSE(this->files().create("C:\\NEW.BIN"));
    EXPECT_EQ(this->drive.contents("NEW.BIN"), "");
    this->drive.addFile("old.bin", "old");
    // The name matches "old.bin" without regard to case, so create reports success and must
    // neither empty that file nor make a second one.
    EXPECT_FALSE(this->files().create("C:\\OLD.BIN"));
    EXPECT_EQ(this->drive.contents("old.bin"), "old");
    EXPECT_EQ(this->files().create("C:\\NODIR\\A.BIN"), FileFailure::pathNotFound);
}

TYPED_TEST(FileSystemContract, MissingFilesAndDirectoriesAndFoldersAsFiles) {
    this->drive.addFile("FILE", "");
    this->drive.addDirectory("DIR");
    // A missing last name is fileNotFound. A missing folder before it, or a file standing where a
    // folder is needed, is pathNotFound.
    EXPECT_EQ(this->openFailure("C:\\NONE.BIN", FileAccess::read), FileFailure::fileNotFound);
    EXPECT_EQ(this->openFailure("C:\\NODIR\\A.BIN", FileAccess::read), FileFailure::pathNotFound);
    EXPECT_EQ(this->openFailure("C:\\FILE\\A.BIN", FileAccess::write), FileFailure::pathNotFound);
    for (const FileAccess access : {FileAccess::read, FileAccess::write, FileAccess::readWrite}) {
        EXPECT_EQ(this->openFailure("C:\\DIR", access), FileFailure::accessRefused);
        // A separator at the end changes nothing: the path still names the folder, and a folder
        // cannot be opened as a file.
        EXPECT_EQ(this->openFailure("C:\\DIR\\", access), FileFailure::accessRefused);
        EXPECT_EQ(this->openFailure("C:\\", access), FileFailure::accessRefused);
    }
}

TYPED_TEST(FileSystemContract, AReadOnlyFileIsRefusedForWritingAndStaysAsItWas) {
    this->drive.addFile("RO.BIN", "keep");
    this->drive.makeReadOnly("RO.BIN");
    EXPECT_EQ(this->openFailure("C:\\RO.BIN", FileAccess::write), FileFailure::accessRefused);
    EXPECT_EQ(this->openFailure("C:\\RO.BIN", FileAccess::readWrite), FileFailure::accessRefused);
    EXPECT_EQ(this->readThrough("C:\\RO.BIN"), "keep");
    // Create succeeds even on a read-only file, because an existing entry is left alone and
    // nothing is written.
    EXPECT_FALSE(this->files().create("C:\\RO.BIN"));
    EXPECT_EQ(this->drive.contents("RO.BIN"), "keep");
}

TYPED_TEST(FileSystemContract, ReadWriteSeekAndTruncate) {
    this->drive.addFile("DATA.BIN", "0123456789");
    const host::OpenResult opened = this->files().open("C:\\DATA.BIN", FileAccess::readWrite);
    ASSERT_FALSE(opened.failure);
    const host::FileHandle handle = opened.handle;
    EXPECT_FALSE(this->files().stat(handle).isCharacterDevice);
    EXPECT_EQ(this->files().stat(handle).size, 10);
    EXPECT_FALSE(this->files().seek(handle, 8));
    // Five bytes are asked for at position 8 of 10, so two come back. The next read starts at the
    // end and gives no bytes, which is not a failure.
    EXPECT_EQ(this->files().read(handle, 5).bytes, "89");
    EXPECT_EQ(this->files().read(handle, 5).bytes, "");
    EXPECT_FALSE(this->files().seek(handle, 2));
    const host::WriteResult written = this->files().write(handle, "ab");
    EXPECT_EQ(written.written, 2u);
    EXPECT_FALSE(written.failure);
    // Truncate cuts at the current position. The write at 2 put "ab" over "23" and left the
    // position at 4, so "456789" goes and "01ab" stays.
    EXPECT_FALSE(this->files().truncate(handle));
    EXPECT_FALSE(this->files().close(handle));
    EXPECT_EQ(this->drive.contents("DATA.BIN"), "01ab");
}

TYPED_TEST(FileSystemContract, EveryByteValueIsKeptAndAWriteOnlyHandleReadsNothing) {
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end. The others are line ends, 0x1A and 0xFF, which a text mode could translate or take for
    // the end of the file.
    const std::string bytes("\0\n\r\x1A\xFF", 5);
    ASSERT_FALSE(this->files().create("C:\\BYTES.BIN"));
    const host::OpenResult opened = this->files().open("C:\\BYTES.BIN", FileAccess::write);
    ASSERT_FALSE(opened.failure);
    EXPECT_EQ(this->files().write(opened.handle, bytes).written, bytes.size());
    EXPECT_EQ(this->files().read(opened.handle, 4).failure, FileFailure::accessRefused);
    EXPECT_FALSE(this->files().close(opened.handle));
    EXPECT_EQ(this->drive.contents("BYTES.BIN"), bytes);
}

TYPED_TEST(FileSystemContract, RemoveTakesAWritableFileAndNothingElse) {
    this->drive.addFile("GONE.BIN", "x");
    this->drive.addFile("KEPT.BIN", "y");
    this->drive.makeReadOnly("KEPT.BIN");
    this->drive.addDirectory("SUB");
    EXPECT_FALSE(this->files().remove("C:\\gone.bin"));
    EXPECT_FALSE(this->drive.contents("GONE.BIN"));
    // The second removal shows that the first one, asked for in lower case, took the entry itself.
    EXPECT_EQ(this->files().remove("C:\\GONE.BIN"), FileFailure::fileNotFound);
    EXPECT_EQ(this->files().remove("C:\\NONE\\A.BIN"), FileFailure::pathNotFound);
    // POSIX lets a file be unlinked by the rights on its folder, not its own, so the POSIX file
    // system has to refuse a read-only file itself.
    EXPECT_EQ(this->files().remove("C:\\KEPT.BIN"), FileFailure::accessRefused);
    EXPECT_EQ(this->files().remove("C:\\SUB"), FileFailure::accessRefused);
    EXPECT_EQ(this->drive.contents("KEPT.BIN"), "y");
}

}  // namespace
}  // namespace nubrix
