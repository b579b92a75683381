/*
 * Runs the POSIX file system on a real temporary folder that stands for drive C:. The tests
 * prepare files, links, pipes and devices directly on the host, then open them by DOS paths and
 * check the contents or the failure that comes back. The fixture builds the folder first and the
 * file system on top of it, anew for each test, and closes the handles it opens in its helpers.
 * Each case is registered twice, once for each way of opening an entry, and both must give the
 * same results.
 */
#include "posix/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "support/temporary_folder.h"

namespace nubrix::posix {
namespace {

// Every case on both ways of opening an entry: openat2 where the kernel has it, and the walk with
// O_NOFOLLOW that other hosts use.
class PosixFileSystemTest : public ::testing::TestWithParam<PosixFileSystem::EntryOpening> {
protected:
    // The members are already built when this runs, so the file system can be asked which opening
    // it really uses. Without the skip, a kernel lacking openat2 would run the same opening under
    // both names.
    void SetUp() override {
        if (GetParam() == PosixFileSystem::EntryOpening::openat2WhereAvailable && !files.opensWithOpenat2()) {
            GTEST_SKIP() << "this kernel has no openat2; the other opening covers the case";
        }
    }

    // The bytes of a file read through the host layer, or the failure of its open.
    std::string readThrough(std::string_view path) {
        const host::OpenResult opened = files.open(path, host::FileAccess::read);
        // The number of the failure goes into the text, so a failed comparison of contents also
        // shows why the open was refused.
        if (opened.failure) return "<failure " + std::to_string(static_cast<int>(*opened.failure)) + ">";
        const host::ReadResult result = files.read(opened.handle, 1000);
        EXPECT_FALSE(files.close(opened.handle));
        return result.bytes;
    }
    std::optional<host::FileFailure> openFailure(std::string_view path, host::FileAccess access) {
        const host::OpenResult opened = files.open(path, access);
        if (!opened.failure) files.close(opened.handle);
        return opened.failure;
    }

    TemporaryFolder folder;
    // Declared after folder because it is built from its path; the test's parameter picks the way
    // of opening.
    PosixFileSystem files{folder.path.string(), GetParam()};
};

TEST_P(PosixFileSystemTest, DriveCIsTheFolder) {
    EXPECT_EQ(files.currentDrive(), 'C');
    EXPECT_EQ(files.currentDirectory('C'), "");
    EXPECT_FALSE(files.currentDirectory('D'));
    EXPECT_FALSE(files.currentDirectory('A'));
    folder.write("A.BIN", "a");
    EXPECT_EQ(readThrough("C:\\A.BIN"), "a");
    EXPECT_EQ(openFailure("D:\\A.BIN", host::FileAccess::read), host::FileFailure::pathNotFound);
}

TEST_P(PosixFileSystemTest, EntriesAreMatchedIgnoringCaseExactFirst) {
    folder.write("Mixed.Bin", "mixed");
    EXPECT_EQ(readThrough("C:\\MIXED.BIN"), "mixed");
    folder.write("MIXED.BIN", "upper");
    // Both names now fit without regard to case, and the host's order of listing them must not
    // decide: the exact one wins.
    EXPECT_EQ(readThrough("C:\\MIXED.BIN"), "upper");
    std::filesystem::create_directories(folder / "sub" / "Deep");
    folder.write("sub/Deep/x.inc", "deep");
    EXPECT_EQ(readThrough("C:\\SUB\\DEEP\\X.INC"), "deep");
    EXPECT_EQ(readThrough("C:/SUB/DEEP/X.INC"), "deep");
}

TEST_P(PosixFileSystemTest, NewFilesGetTheUpperCaseNameAndExistingOnesAreLeftAlone) {
    EXPECT_FALSE(files.create("C:\\NEW.BIN"));
    EXPECT_TRUE(folder.exists("NEW.BIN"));
    folder.write("old.bin", "old");
    EXPECT_FALSE(files.create("C:\\OLD.BIN"));
    EXPECT_EQ(folder.read("old.bin"), "old");
    // Seeing that "OLD.BIN" is absent proves that create found the lower-case entry, where a host
    // that tells case apart would have made a second file.
    EXPECT_FALSE(folder.exists("OLD.BIN"));
}

TEST_P(PosixFileSystemTest, HighBytesAreTheirCodePage437Characters) {
    // The DOS name is in code page 437, one byte a character, and the host name is UTF-8: 0x82
    // becomes the two bytes C3 A9 and 0xDB the three bytes E2 96 88. The T and the dot end the
    // escapes before them, as neither is a hex digit.
    EXPECT_FALSE(files.create("C:\\\x82T\xE1\x7F.\xDB"));
    EXPECT_TRUE(folder.exists("\xC3\xA9T\xC3\x9F\xE2\x8C\x82.\xE2\x96\x88"));  // "éTß⌂.█"
    folder.write("\xC3\xA9t\xC3\xA9.txt", "found");                            // "été.txt"
    // Matching without regard to case works beside converted characters: T finds t and TXT finds
    // txt, while 0x82 stands for the same letter in both.
    EXPECT_EQ(readThrough("C:\\\x82T\x82.TXT"), "found");
}

TEST_P(PosixFileSystemTest, MissingFilesAndDirectories) {
    folder.write("FILE", "");
    std::filesystem::create_directory(folder / "DIR");
    EXPECT_EQ(openFailure("C:\\NONE.BIN", host::FileAccess::read), host::FileFailure::fileNotFound);
    EXPECT_EQ(openFailure("C:\\NODIR\\A.BIN", host::FileAccess::read), host::FileFailure::pathNotFound);
    EXPECT_EQ(openFailure("C:\\FILE\\A.BIN", host::FileAccess::write), host::FileFailure::pathNotFound);
    // DIR exists, but the doubled separator leaves an empty name between the two, and that counts
    // as a missing folder. It is not skipped as POSIX would do.
    EXPECT_EQ(openFailure("C:\\DIR\\\\A.BIN", host::FileAccess::write), host::FileFailure::pathNotFound);
    EXPECT_EQ(files.create("C:\\NODIR\\A.BIN"), host::FileFailure::pathNotFound);
    for (const host::FileAccess access :
         {host::FileAccess::read, host::FileAccess::write, host::FileAccess::readWrite}) {
        EXPECT_EQ(openFailure("C:\\DIR", access), host::FileFailure::accessRefused);
        EXPECT_EQ(openFailure("C:\\DIR\\", access), host::FileFailure::accessRefused);
        EXPECT_EQ(openFailure("C:\\", access), host::FileFailure::accessRefused);
    }
}

// The kernel lets root write whatever the permission bits say, so the refusal has to come from
// looking at the bits themselves.
TEST_P(PosixFileSystemTest, AReadOnlyFileIsRefusedForWritingEvenToRoot) {
    folder.write("RO.BIN", "keep");
    folder.makeReadOnly("RO.BIN");
    EXPECT_EQ(openFailure("C:\\RO.BIN", host::FileAccess::write), host::FileFailure::accessRefused);
    EXPECT_EQ(openFailure("C:\\RO.BIN", host::FileAccess::readWrite), host::FileFailure::accessRefused);
    EXPECT_EQ(readThrough("C:\\RO.BIN"), "keep");
    // The bit is added for others, not for the owner: a write bit in any of the three places makes
    // the file writable here.
    std::filesystem::permissions(folder / "RO.BIN", std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::add);
    EXPECT_FALSE(openFailure("C:\\RO.BIN", host::FileAccess::readWrite));  // one write bit is enough
}

TEST_P(PosixFileSystemTest, ReadWriteSeekAndTruncate) {
    folder.write("DATA.BIN", "0123456789");
    const host::OpenResult opened = files.open("C:\\DATA.BIN", host::FileAccess::readWrite);
    ASSERT_FALSE(opened.failure);
    const host::FileHandle handle = opened.handle;
    EXPECT_FALSE(files.stat(handle).isCharacterDevice);
    EXPECT_EQ(files.stat(handle).size, 10);
    EXPECT_FALSE(files.seek(handle, 8));
    EXPECT_EQ(files.read(handle, 5).bytes, "89");
    // The first read stopped at the end after two bytes; another one there gives nothing and no
    // failure.
    EXPECT_EQ(files.read(handle, 5).bytes, "");
    EXPECT_FALSE(files.seek(handle, 2));
    const host::WriteResult written = files.write(handle, "ab");
    EXPECT_EQ(written.written, 2u);
    EXPECT_FALSE(written.failure);
    // Two bytes written from position 2 leave the position at 4, and the file is cut there:
    // "0123456789" became "01ab456789" and now "01ab".
    EXPECT_FALSE(files.truncate(handle));
    EXPECT_FALSE(files.close(handle));
    EXPECT_EQ(folder.read("DATA.BIN"), "01ab");
}

TEST_P(PosixFileSystemTest, TheFileOfAWriteOnlyHandleCannotBeRead) {
    folder.write("W.BIN", "data");
    const host::OpenResult opened = files.open("C:\\W.BIN", host::FileAccess::write);
    ASSERT_FALSE(opened.failure);
    // The refusal is a result of the read, not of the open, and the handle stays valid and still
    // has to be closed.
    EXPECT_EQ(files.read(opened.handle, 4).failure, host::FileFailure::accessRefused);
    files.close(opened.handle);
}

// A link may lead anywhere as long as its target stays inside the start folder. The links are made
// first, good and bad ones together, then a table opens them, and at the end the outside folder
// must be as it was.
TEST_P(PosixFileSystemTest, LinksAreFollowedOnlyInsideTheFolder) {
    TemporaryFolder outside;
    outside.write("SECRET.BIN", "secret");
    // Only the last part of the path, so that the links below can climb out with ".." and come
    // down again by this name.
    const std::string outsideName = outside.path.filename().string();
    std::filesystem::create_directories(folder / "REAL" / "DEEP");
    folder.write("REAL/IN.BIN", "inside");
    folder.write("REAL/DEEP/D.BIN", "deep");
    // The target is stored as it is written, unchecked. A relative one counts from the folder that
    // holds the link, so "../REAL/IN.BIN" inside REAL goes up to the start folder and down again.
    const auto link = [&](const std::filesystem::path& target, const std::string& name) {
        std::filesystem::create_symlink(target, folder / name);
    };
    link(folder / "REAL", "ALIAS");         // absolute, inside
    link("REAL/IN.BIN", "IN.BIN");          // relative, to a file
    link("../REAL/IN.BIN", "REAL/UP.BIN");  // back up and down again
    // Going up as far as the start folder is still inside. Just one step more, as in ESCAPE below,
    // leaves it.
    link("..", "REAL/BACK");                // the start folder itself
    link("IN.BIN", "CHAIN.BIN");            // a link to a link
    // A link to itself has no end; following has to stop and fail here and not run forever.
    // LOOPDIR is the same in the place of a folder.
    link("LOOP.BIN", "LOOP.BIN");
    link("LOOPDIR", "LOOPDIR");
    link(outside.path, "OUT");
    link("../" + outsideName, "ESCAPE");         // above the folder
    // It goes through a real folder before climbing, so a check of the first name alone would not
    // notice that it leaves.
    link("REAL/../../" + outsideName, "SNEAK");  // above it, step by step
    link(folder / ".." / outsideName / "SECRET.BIN", "SECRET.BIN");
    link("OUT/SECRET.BIN", "OUTFILE.BIN");  // the folder part leads out
    link("MISSING.BIN", "DANGLING.BIN");
    link("REAL/IN.BIN", "FILEDIR");  // a file used as a folder
    link("REAL", "DIRFILE.BIN");     // a folder used as a file
    link("REAL/", "TRAIL.BIN");
    link("..", "DOTDOT.BIN");

    // Where the link stands decides the failure. A bad link among the folders of a path gives
    // pathNotFound, as OUT does in "C:\OUT\SECRET.BIN". A bad link as the last name gives
    // accessRefused, as OUTFILE.BIN does, though both lead to the same file.
    const struct {
        std::string_view path;
        std::string_view contents;  // or the failure of a read
        std::optional<host::FileFailure> failure;
    } cases[] = {
        {"C:\\ALIAS\\IN.BIN", "inside", {}},
        {"C:\\ALIAS\\DEEP\\D.BIN", "deep", {}},
        {"C:\\IN.BIN", "inside", {}},
        {"C:\\REAL\\UP.BIN", "inside", {}},
        {"C:\\REAL\\BACK\\REAL\\DEEP\\D.BIN", "deep", {}},
        {"C:\\CHAIN.BIN", "inside", {}},
        {"C:\\LOOP.BIN", "", host::FileFailure::accessRefused},
        {"C:\\LOOPDIR\\A.BIN", "", host::FileFailure::pathNotFound},
        {"C:\\OUT\\SECRET.BIN", "", host::FileFailure::pathNotFound},
        {"C:\\ESCAPE\\SECRET.BIN", "", host::FileFailure::pathNotFound},
        {"C:\\SNEAK\\SECRET.BIN", "", host::FileFailure::pathNotFound},
        {"C:\\SECRET.BIN", "", host::FileFailure::accessRefused},
        {"C:\\OUTFILE.BIN", "", host::FileFailure::accessRefused},
        {"C:\\DANGLING.BIN", "", host::FileFailure::accessRefused},
        {"C:\\FILEDIR\\X.BIN", "", host::FileFailure::pathNotFound},
        {"C:\\DIRFILE.BIN", "", host::FileFailure::accessRefused},
        {"C:\\TRAIL.BIN", "", host::FileFailure::accessRefused},
        {"C:\\DOTDOT.BIN", "", host::FileFailure::accessRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path));
        if (c.failure) {
            // Opening for writing has to fail in the same way, so that neither access reaches a
            // file the other cannot.
            for (const host::FileAccess access : {host::FileAccess::read, host::FileAccess::write}) {
                EXPECT_EQ(openFailure(c.path, access), c.failure);
            }
        } else {
            EXPECT_EQ(readThrough(c.path), c.contents);
        }
    }
    // The folder part leads out, so create must stop before it makes anything; the check below
    // finds no NEW.BIN outside.
    EXPECT_EQ(files.create("C:\\OUT\\NEW.BIN"), host::FileFailure::pathNotFound);
    EXPECT_EQ(files.create("C:\\ESCAPE\\NEW.BIN"), host::FileFailure::pathNotFound);
    EXPECT_FALSE(files.create("C:\\DANGLING.BIN"));  // the entry exists: nothing is made
    // Creating through the dangling link in the usual way would have made the link's target, so
    // its absence shows that the link was not followed.
    EXPECT_FALSE(folder.exists("MISSING.BIN"));
    EXPECT_FALSE(outside.exists("NEW.BIN"));
    EXPECT_EQ(outside.read("SECRET.BIN"), "secret");
}

// The null device is the one target outside the folder that a link may reach. It is accepted
// directly, through a second link and by a roundabout path, while other character devices are
// refused like any file outside.
TEST_P(PosixFileSystemTest, TheNullDeviceIsTheOnlyCharacterDevice) {
    std::filesystem::create_symlink("/dev/null", folder / "NUL");
    std::filesystem::create_symlink("NUL", folder / "NUL2");
    std::filesystem::create_symlink("/dev/../dev/null", folder / "NUL3");
    std::filesystem::create_symlink("/dev/zero", folder / "ZERO");
    std::filesystem::create_symlink("/dev/tty", folder / "TTY");
    for (const std::string_view path : {"C:\\NUL", "C:\\NUL2", "C:\\NUL3"}) {
        SCOPED_TRACE(std::string(path));
        const host::OpenResult opened = files.open(path, host::FileAccess::write);
        ASSERT_FALSE(opened.failure);
        EXPECT_TRUE(files.stat(opened.handle).isCharacterDevice);
        // The null device takes the bytes and drops them, yet the count reports them as written,
        // as for a file.
        EXPECT_EQ(files.write(opened.handle, "abc").written, 3u);
        EXPECT_FALSE(files.close(opened.handle));
    }
    EXPECT_EQ(openFailure("C:\\ZERO", host::FileAccess::read), host::FileFailure::accessRefused);
    EXPECT_EQ(openFailure("C:\\TTY", host::FileAccess::write), host::FileFailure::accessRefused);
}

// Opening a pipe normally waits until another process opens its other end. Nothing does so here,
// so an open that waited would hang the test instead of failing it.
TEST_P(PosixFileSystemTest, APipeIsRefusedWithoutWaiting) {
    ASSERT_EQ(::mkfifo((folder / "PIPE").c_str(), 0666), 0);
    for (const host::FileAccess access :
         {host::FileAccess::read, host::FileAccess::write, host::FileAccess::readWrite}) {
        EXPECT_EQ(openFailure("C:\\PIPE", access), host::FileFailure::accessRefused);
    }
}

// A program can compare identities to learn that two paths mean one file, whether the second name
// is a hard link or a symbolic one.
TEST_P(PosixFileSystemTest, TwoNamesOfOneFileHaveOneIdentity) {
    folder.write("X.BIN", "x");
    // The same contents as X.BIN in a file of its own, so an identity drawn from the contents
    // would fail the last check.
    folder.write("Y.BIN", "x");
    std::filesystem::create_hard_link(folder / "X.BIN", folder / "HARD.BIN");
    std::filesystem::create_symlink("X.BIN", folder / "SOFT.BIN");
    const auto identityOf = [&](std::string_view path) {
        const host::OpenResult opened = files.open(path, host::FileAccess::read);
        EXPECT_FALSE(opened.failure) << path;
        // Read while the handle is open and kept after it closes; the comparisons below need it to
        // be the same for separate opens.
        const auto identity = files.stat(opened.handle).identity;
        files.close(opened.handle);
        return identity;
    };
    const auto x = identityOf("C:\\X.BIN");
    // Without this, an identity missing everywhere would compare equal and the two checks below
    // would prove nothing.
    ASSERT_TRUE(x);
    EXPECT_EQ(identityOf("C:\\HARD.BIN"), x);
    EXPECT_EQ(identityOf("C:\\SOFT.BIN"), x);
    EXPECT_NE(identityOf("C:\\Y.BIN"), x);
}

TEST_P(PosixFileSystemTest, TheOutputLockIsHeldUntilTheHandleCloses) {
    folder.write("A.BIN", "a");
    // The second name is a hard link, so the lock has to belong to the file and not to the path it
    // was opened by.
    std::filesystem::create_hard_link(folder / "A.BIN", folder / "B.BIN");
    const host::FileHandle first = files.open("C:\\A.BIN", host::FileAccess::write).handle;
    const host::FileHandle second = files.open("C:\\B.BIN", host::FileAccess::write).handle;
    const host::FileHandle reader = files.open("C:\\A.BIN", host::FileAccess::read).handle;
    // The opens above drop their failure and keep the handle alone; a valid handle is zero or
    // more.
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(files.lockForOutput(first));
    // Both handles belong to this one process, and still the second is refused. POSIX record
    // locks, which a process holds as a whole, would let it through.
    EXPECT_EQ(files.lockForOutput(second), host::FileFailure::lockViolation);
    EXPECT_EQ(files.read(reader, 1).bytes, "a");  // the lock keeps out writers that ask for it only
    EXPECT_FALSE(files.close(first));
    // The same request that was refused now succeeds, so closing the first handle gave up the lock
    // without a separate call.
    EXPECT_FALSE(files.lockForOutput(second));
    EXPECT_FALSE(files.close(second));
    EXPECT_FALSE(files.close(reader));
}

TEST_P(PosixFileSystemTest, AStartFolderRemovedMeanwhileIsAMissingPath) {
    std::filesystem::create_directory(folder / "START");
    // A file system of its own on a subfolder, so that its root can be removed while the fixture's
    // folder stays.
    PosixFileSystem start((folder / "START").string(), GetParam());
    EXPECT_FALSE(start.create("C:\\BEFORE.BIN"));
    std::filesystem::remove_all(folder / "START");
    // The folder was there when the file system was built, so an open reports only the file as
    // missing. For a folder that never existed, below, the same call reports the path. Create
    // gives pathNotFound in both cases.
    EXPECT_EQ(start.open("C:\\BEFORE.BIN", host::FileAccess::write).failure, host::FileFailure::fileNotFound);
    EXPECT_EQ(start.create("C:\\FACE.BIN"), host::FileFailure::pathNotFound);
    EXPECT_EQ(start.create("C:\\SUB\\FACE.BIN"), host::FileFailure::pathNotFound);
    PosixFileSystem never((folder / "NEVER").string(), GetParam());  // a folder that never was
    EXPECT_EQ(never.open("C:\\A.BIN", host::FileAccess::read).failure, host::FileFailure::pathNotFound);
    EXPECT_EQ(never.create("C:\\A.BIN"), host::FileFailure::pathNotFound);
}

TEST_P(PosixFileSystemTest, AFileSizeLimitIsAFullDisk) {
    folder.write("BIG.BIN", "");
    const host::FileHandle handle = files.open("C:\\BIG.BIN", host::FileAccess::write).handle;
    ASSERT_GE(handle, 0);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit before = limit;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be put back in
    // this same process.
    limit.rlim_cur = 100;
    // Passing the limit raises this signal, which ends the process by default. Ignored, it leaves
    // the write to fail with an error.
    const auto signalBefore = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // 100 of the 150 bytes fit. The result has to carry both the count that reached the file and
    // the reason why the rest did not.
    const host::WriteResult result = files.write(handle, std::string(150, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &before);
    // The limit and the signal are put back before the results are checked, so a report of a
    // failed check is not held to 100 bytes.
    std::signal(SIGXFSZ, signalBefore);
    EXPECT_EQ(result.written, 100u);
    EXPECT_EQ(result.failure, host::FileFailure::diskFull);
    files.close(handle);
}

INSTANTIATE_TEST_SUITE_P(Openings, PosixFileSystemTest,
                         ::testing::Values(PosixFileSystem::EntryOpening::openat2WhereAvailable,
                                           PosixFileSystem::EntryOpening::noFollowOnly),
                         [](const auto& info) {
                             // The suffix of the test's name, as in "DriveCIsTheFolder/NoFollow".
                             // GoogleTest needs it to be unique and made of letters, digits or
                             // underscores.
                             return info.param == PosixFileSystem::EntryOpening::noFollowOnly ? "NoFollow"
                                                                                              : "Openat2";
                         });

}  // namespace
}  // namespace nubrix::posix
