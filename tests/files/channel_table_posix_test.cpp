// The channels on real files, in a folder of the host that stands for drive C:.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "channel_fixture.h"
#include "files/channel_table.h"
#include "posix/posix_file_system.h"
#include "support/process_runner.h"
#include "support/temporary_folder.h"

namespace nubrix {
namespace {

// The members are built in the order they stand and destroyed in reverse: the file system takes
// its path from the folder, and the channels use the file system and the devices, so the channels
// must stay last.
class ChannelTablePosixTest : public ::testing::Test {
protected:
    // Reads the host's file directly, past the channels, so bytes still in a channel's buffer
    // don't show. A file that isn't there gives "<missing>", which can't be mistaken for an empty
    // one.
    std::string fileAt(const std::string& name) const { return folder.read(name).value_or("<missing>"); }

    TemporaryFolder folder;
    posix::PosixFileSystem files{folder.path.string()};
    RecordingDevices devices;
    ChannelTable channels{files, devices};
};

// The system lets root write past the permission bits, so the same 75 is expected here whoever
// runs the tests. Both output modes are refused before anything is emptied.
TEST_F(ChannelTablePosixTest, OutputOnAReadOnlyFileIsRefusedEvenToRoot) {
    folder.write("RO.BIN", "keep");
    folder.makeReadOnly("RO.BIN");
    EXPECT_EQ(errorOf([&] { channels.openChannel("O", 1, "RO.BIN"); }), 75);
    EXPECT_EQ(errorOf([&] { channels.openChannel("A", 1, "RO.BIN"); }), 75);
    // A refused open must not keep its number: the "B" below takes 1 again.
    EXPECT_FALSE(channels.anyOpen());
    EXPECT_EQ(fileAt("RO.BIN"), "keep");
    channels.openChannel("B", 1, "RO.BIN");  // opens for reading
    EXPECT_EQ(channels.readBytes(1, 4), "keep");
    channels.closeAll();
    EXPECT_EQ(fileAt("RO.BIN"), "keep");
}

// "O" and "B" both create a missing file, but not a missing folder on the way to it, whichever
// separator the name uses.
TEST_F(ChannelTablePosixTest, AMissingDirectoryGives76) {
    EXPECT_EQ(errorOf([&] { channels.openChannel("O", 1, "NODIR\\FACE.BIN"); }), 76);
    EXPECT_EQ(errorOf([&] { channels.openChannel("B", 1, "NODIR/FACE.BIN"); }), 76);
    EXPECT_FALSE(channels.anyOpen());
    // Neither NODIR nor a FACE.BIN in the start folder was made by the failed opens.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path));
}

// Error 55 has two causes here: a channel number in use, and a file that is already open when
// output is asked for.
TEST_F(ChannelTablePosixTest, FilesAlreadyOpen) {
    channels.openChannel("O", 1, "FACE.BIN");
    // The number is taken, though the file is another one.
    EXPECT_EQ(errorOf([&] { channels.openChannel("O", 1, "OTHER.BIN"); }), 55);
    // The number is free, but the name is the open file in another case.
    EXPECT_EQ(errorOf([&] { channels.openChannel("O", 2, "face.bin"); }), 55);
    channels.closeAll();
    channels.openChannel("B", 1, "FACE.BIN");
    channels.openChannel("B", 2, "FACE.BIN");
    // The "O" channel was closed with nothing written, which created FACE.BIN empty, so there is
    // no byte to read.
    EXPECT_EQ(channels.readBytes(2, 1), "");
    channels.closeAll();
    EXPECT_FALSE(channels.anyOpen());
    channels.openChannel("O", 1, "FACE.BIN");  // the numbers are free again
    channels.openChannel("O", 2, "FACE.INC");
    channels.closeAll();
}

// An existing entry is found whatever its case and keeps its spelling; a file that has to be
// created gets an upper-case name.
TEST_F(ChannelTablePosixTest, NamesAreMatchedIgnoringCaseAndCreatedInUpperCase) {
    folder.write("lower.bin", "found");
    std::filesystem::create_directory(folder / "pics");
    channels.openChannel("B", 1, "LOWER.BIN");
    EXPECT_EQ(channels.readBytes(1, 5), "found");
    // Both rules in one name: "Pics" finds the existing folder pics, while face.inc is new and
    // becomes FACE.INC.
    channels.openChannel("O", 2, "Pics\\face.inc");
    channels.writeText(2, "x");
    channels.closeAll();
    EXPECT_EQ(fileAt("pics/FACE.INC"), "x");
    // The open found lower.bin and didn't create a second file beside it.
    EXPECT_FALSE(folder.exists("LOWER.BIN"));
}

// A base name of one to eight characters takes an extension; what breaks that form is a bad file
// name, 64, for output and binary alike.
TEST_F(ChannelTablePosixTest, TheEditorsBaseNames) {
    channels.openChannel("O", 1, std::string("a") + ".BIN");
    channels.openChannel("O", 2, std::string("abcdefgh") + ".INC");
    channels.closeAll();
    EXPECT_TRUE(folder.exists("A.BIN"));
    EXPECT_TRUE(folder.exists("ABCDEFGH.INC"));
    // With the extension these become a base of nine characters, a name with two extensions
    // (A.B.BIN) and one with two dots in a row (FACE..BIN).
    for (const std::string base : {"ABCDEFGHI", "A.B", "FACE."}) {
        SCOPED_TRACE(base);
        EXPECT_EQ(errorOf([&] { channels.openChannel("O", 1, base + ".BIN"); }), 64);
        EXPECT_EQ(errorOf([&] { channels.openChannel("B", 1, base + ".BIN"); }), 64);
    }
    EXPECT_FALSE(channels.anyOpen());
    // The folder holds just the two files saved above, so none of the six refused opens created
    // anything.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 2);
}

// Names can try to leave by climbing, by a linked folder, by a linked file, by another drive or by
// a device. Each is refused, and the files outside must come through unchanged.
TEST_F(ChannelTablePosixTest, NoNameLeavesTheFolder) {
    TemporaryFolder outside;
    outside.write("SECRET.BIN", "secret");
    std::filesystem::create_directory_symlink(outside.path, folder / "OUT");
    std::filesystem::create_symlink(outside / "SECRET.BIN", folder / "LINK.BIN");
    // The number tells where the name failed: 64 for climbing above the root, 76 for a folder on
    // the way that leads outside, 75 for a last part that is itself such a link, 68 for a drive or
    // device that isn't there.
    const struct {
        std::string_view mode;
        std::string_view name;
        int error;
    } cases[] = {
        {"O", "..\\SECRET.BIN", 64},  {"O", "\\..\\SECRET.BIN", 64},
        {"O", "OUT\\SECRET.BIN", 76}, {"O", "OUT\\NEW.BIN", 76},
        {"B", "OUT\\SECRET.BIN", 76}, {"O", "LINK.BIN", 75},
        {"B", "LINK.BIN", 75},        {"O", "D:\\SECRET.BIN", 68},
        {"O", "COM1:", 68},           {"O", "LPT1:", 68},
        {"I", "COM2:", 68},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::string(c.name));
        EXPECT_EQ(errorOf([&] { channels.openChannel(c.mode, 1, c.name); }), c.error);
    }
    EXPECT_FALSE(channels.anyOpen());
    // Looking at the contents matters as well as the error: an open that emptied the file first
    // and failed afterwards would still have done the harm.
    EXPECT_EQ(outside.read("SECRET.BIN"), "secret");
    EXPECT_FALSE(outside.exists("NEW.BIN"));
    // A device name with its colon must not end up as a plain file of that name.
    EXPECT_FALSE(folder.exists("COM1"));
    EXPECT_FALSE(folder.exists("LPT1"));
}

// This link leads out of the folder too, as LINK.BIN does in the test above, but its target is a
// character device and it is accepted.
TEST_F(ChannelTablePosixTest, ALinkToTheNullDeviceIsACharacterDevice) {
    std::filesystem::create_symlink("/dev/null", folder / "NUL");
    channels.openChannel("O", 1, "NUL");
    channels.writeLine(1, std::string(2000, 'x'));  // no truncation is tried on a device
    channels.closeAll();
    channels.openChannel("B", 1, "nul");
    // The null device is at its end from the start, so the read gives nothing and raises no error.
    EXPECT_EQ(channels.readBytes(1, 10), "");
    channels.closeAll();
}

// The file names in a folder, links included.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // Names are taken relative to the folder without resolving links, and the iterator doesn't
        // descend into linked folders, so a link counts as one entry by its own name.
        names.push_back(entry.path().lexically_relative(folder).string());
    }
    // A directory is listed in no fixed order; sorting lets two listings be compared.
    std::sort(names.begin(), names.end());
    return names;
}

// Another program swaps the folder SUB with a link to a folder outside, again and again, while
// this one saves through names that lead through SUB: a file link to SUB\T.BIN, and a folder
// link to SUB\IN. Whatever moment a swap hits, no save may write outside.
TEST(ChannelTableRaceTest, ALinkSwappedDuringSavesNeverLeadsOutside) {
    using Opening = posix::PosixFileSystem::EntryOpening;
    // Both ways of opening entries run the same race, so the one without openat2 is tested even
    // where that call exists.
    for (const Opening opening : {Opening::openat2WhereAvailable, Opening::noFollowOnly}) {
        for (const std::string name : {"L.BIN", "A\\T.BIN"}) {
            SCOPED_TRACE(name + (opening == Opening::noFollowOnly ? " without openat2" : ""));
            TemporaryFolder folder;
            TemporaryFolder outside;
            for (const TemporaryFolder* side : {&folder, &outside}) {
                // Both sides have the same layout, so a name through SUB finds its target whether
                // SUB is the folder or the link at that moment.
                std::filesystem::create_directories(side->path / "SUB" / "IN");
            }
            folder.write("SUB/T.BIN", "inside");
            outside.write("SUB/T.BIN", "outside");
            outside.write("SUB/IN/T.BIN", "outside");
            // Taken before the race; a file created outside would show as a difference from this
            // list.
            const std::vector<std::string> outsideNames = namesIn(outside.path);
            // The links are relative, so they are looked up through whatever SUB is when the name
            // is followed.
            std::filesystem::create_symlink("SUB/T.BIN", folder / "L.BIN");
            std::filesystem::create_symlink("SUB/IN", folder / "A");
            std::filesystem::create_symlink(outside / "SUB", folder / "SWAP");
            const std::string sub = (folder / "SUB").string();
            const std::string swap = (folder / "SWAP").string();

            posix::PosixFileSystem files(folder.path.string(), opening);
            RecordingDevices devices;
            ChannelTable channels(files, devices);
            std::atomic<bool> saving = true;
            // Holds the saves back until the first swap has been tried; otherwise a slow thread
            // start could let many of them run without a race.
            std::latch swapping(1);
            int swaps = 0;
            // The exchange swaps both names in one step, so SUB exists at each moment, either as
            // the real folder or as the link outside.
            std::thread swapper([&] {
                // The bound ends the thread even if the flag is not cleared in time. The counter
                // is a plain int because the other thread reads it after the join.
                for (; saving && swaps < 10'000'000; ++swaps) {
                    ::renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE);
                    // A latch of one may be counted down once; a second time would be undefined.
                    if (swaps == 0) swapping.count_down();
                }
            });
            swapping.wait();
            int saved = 0;
            for (int i = 0; i < 300; ++i) {
                // Open, write and close count as one save, since the swap can hit any of them.
                const int error = errorOf([&] {
                    channels.openChannel("O", 1, name);
                    channels.writeText(1, "saved " + std::to_string(i));
                    channels.closeAll();
                });
                if (error == 0) {
                    ++saved;
                } else {
                    // The failure may have left channel 1 open, which would make the next round
                    // fail with 55 instead of racing.
                    channels.closeAllAfterFailure();
                }
            }
            saving = false;
            // The swaps must have stopped before the folders are checked and the counter is read.
            swapper.join();

            EXPECT_EQ(outside.read("SUB/T.BIN"), "outside");
            EXPECT_EQ(outside.read("SUB/IN/T.BIN"), "outside");
            EXPECT_EQ(namesIn(outside.path), outsideNames);
            // How many saves succeed depends on timing, so the number is printed and not checked.
            std::cout << name << (opening == Opening::noFollowOnly ? " (O_NOFOLLOW)" : " (openat2)") << ": "
                      << saved << " of 300 saves done, the rest refused; " << swaps << " swaps\n";
        }
    }
}

// Whether two names are one file is decided by the file behind them, so a symbolic link and a hard
// link both count as X.BIN.
TEST_F(ChannelTablePosixTest, TwoNamesOfOneFileAreOneFile) {
    folder.write("X.BIN", "old");
    std::filesystem::create_symlink("X.BIN", folder / "X.INC");
    std::filesystem::create_hard_link(folder / "X.BIN", folder / "HARD.BIN");
    for (const std::string_view other : {"X.INC", "HARD.BIN"}) {
        SCOPED_TRACE(std::string(other));
        channels.openChannel("O", 1, "X.BIN");
        EXPECT_EQ(errorOf([&] { channels.openChannel("O", 2, other); }), 55);
        channels.openChannel("B", 2, other);  // reading makes no such check
        EXPECT_EQ(channels.readBytes(2, 3), "old");
        // The "O" channel has written nothing, and this closing leaves such a file alone. The
        // normal closing would empty X.BIN, and the next round and the check after the loop need
        // "old".
        channels.closeAllAfterFailure();
        channels.openChannel("B", 1, other);
        EXPECT_EQ(errorOf([&] { channels.openChannel("O", 2, "X.BIN"); }), 55);
        channels.closeAll();
    }
    EXPECT_EQ(fileAt("X.BIN"), "old");

    // The editor's own save of X: the listing is the bitmap under another name.
    const auto result = testing::runNubrix(folder.path,
                                           "\x1B"
                                           "SX\r");
    // The save needs both X.BIN and X.INC for output. They are one file here, so the second open
    // is refused, and the error number becomes the exit code.
    EXPECT_EQ(result.exitCode, 55);
    EXPECT_NE(result.output.find("File already open in module NUBRIX"), std::string::npos) << result.output;
    EXPECT_EQ(fileAt("X.BIN"), "old");
}

// The test holds one of the two files open for output, as an editor in the middle of its save
// does; the built editor, a second program, saves the same name meanwhile.
TEST_F(ChannelTablePosixTest, AnotherEditorCannotSaveOverAFileBeingWritten) {
    // Each of the two files is held in turn, so the refusal is met both at the first file the
    // editor opens and at the second.
    for (const std::string held : {"FACE.BIN", "FACE.INC"}) {
        SCOPED_TRACE(held);
        folder.write("FACE.BIN", "old bitmap");
        folder.write("FACE.INC", "old listing");
        channels.openChannel("O", 1, held);
        // Four bytes stay in the channel's buffer. The lock comes from the open, so the other
        // program is refused though nothing has reached the disk.
        channels.writeText(1, "held");
        const auto refused = testing::runNubrix(folder.path,
                                                "\x1B"
                                                "SFACE\r");
        EXPECT_EQ(refused.exitCode, 70);
        EXPECT_NE(refused.output.find("Permission denied in module NUBRIX"), std::string::npos)
            << refused.output;
        // Neither file was emptied by the editor that was refused.
        EXPECT_EQ(fileAt("FACE.BIN"), "old bitmap");
        // The held file shows its old contents too, because "held" is written out at the closing
        // below.
        EXPECT_EQ(fileAt("FACE.INC"), "old listing");
        channels.closeAll();
        EXPECT_EQ(fileAt(held), "held");

        const auto saved = testing::runNubrix(folder.path,
                                              "\x1B"
                                              "SFACE\r");  // the lock is gone
        EXPECT_EQ(saved.exitCode, 0) << saved.output;
        // The bitmap is complete: 768 bytes in place of the old text.
        EXPECT_EQ(fileAt("FACE.BIN").size(), 768u);
    }
}

// The file system is built while its folder exists and finds it gone at the open. That is a
// missing path, 76, even for the modes that would create a missing file.
TEST_F(ChannelTablePosixTest, AStartFolderRemovedMeanwhileGives76) {
    std::filesystem::create_directory(folder / "START");
    posix::PosixFileSystem start((folder / "START").string());
    ChannelTable startChannels(start, devices);
    std::filesystem::remove(folder / "START");
    for (const std::string_view mode : {"O", "B", "A"}) {
        SCOPED_TRACE(std::string(mode));
        EXPECT_EQ(errorOf([&] { startChannels.openChannel(mode, 1, "FACE.BIN"); }), 76);
        EXPECT_EQ(errorOf([&] { startChannels.openChannel(mode, 1, "SUB\\FACE.BIN"); }), 76);
    }
    EXPECT_FALSE(startChannels.anyOpen());
}

// A save and a load in a folder given as the program gets it at start.
int saveAndLoad(host::FileSystem& drive) {
    // Gives 0 when both saves and the load worked, otherwise an error number, so a child process
    // can hand the result on as its exit code.
    RecordingDevices devices;
    ChannelTable channels(drive, devices);
    return errorOf([&] {
        // The first round creates the file; the second has to find it again and replace its
        // contents.
        for (const std::string_view contents : {"first", "second"}) {
            channels.openChannel("O", 1, "face.bin");
            channels.writeText(1, contents);
            channels.closeAll();
        }
        channels.openChannel("B", 1, "FACE.BIN");
        // Wrong contents are raised as an error too, which leaves the caller one number to check.
        // Ten bytes are asked for and the six of "second" come back.
        if (channels.readBytes(1, 10) != "second") raiseError(ErrorNumber::unprintableError);
        channels.closeAll();
    });
}

// The full path of the folder is longer than the system accepts in one call, so saves can work
// only relative to a descriptor.
TEST_F(ChannelTablePosixTest, AStartFolderDeeperThanPathMaxTakesSaves) {
    const std::string component(200, 'd');
    int deepest = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(deepest, 0);
    // Each level adds 201 characters. With a PATH_MAX of 4096 the loop runs 21 times and ends with
    // 4221, beyond the limit.
    for (std::size_t length = 0; length <= PATH_MAX; length += component.size() + 1) {
        // Made relative to the folder above, as the whole path would soon be refused.
        ASSERT_EQ(::mkdirat(deepest, component.c_str(), 0777), 0);
        const int next = ::openat(deepest, component.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(deepest);
        ASSERT_GE((deepest = next), 0);
    }
    // The program starts in the folder: the host layer is given "." and keeps a descriptor.
    const int startedIn = ::open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::fchdir(deepest), 0);
    // "." must be taken while the deep folder is the current one.
    posix::PosixFileSystem deep(".");
    // Going back before the saves shows that they don't depend on the current folder, and leaves
    // it unchanged for the tests that follow.
    ASSERT_EQ(::fchdir(startedIn), 0);
    ::close(startedIn);

    EXPECT_EQ(saveAndLoad(deep), 0);
    struct stat saved {};
    EXPECT_EQ(::fstatat(deepest, "FACE.BIN", &saved, 0), 0);
    // "second" has six bytes; anything left over from a wrong replacement would change the size.
    EXPECT_EQ(saved.st_size, 6);
    ::close(deepest);
}

// Run as a user who is refused what the permissions refuse (nobody, when the tests run as root).
TEST_F(ChannelTablePosixTest, AStartFolderThatCanBeWrittenButNotReadTakesSaves) {
    constexpr uid_t nobody = 65534;
    if (::geteuid() == 0) {
        // The owner's bits set below apply to the user the child becomes, so that user must own
        // the folder.
        ASSERT_EQ(::chown(folder.path.c_str(), nobody, nobody), 0);
    }
    // Write and search permission without read: a file can be created and opened by name, but the
    // folder can't be listed to match names ignoring case.
    ASSERT_EQ(::chmod(folder.path.c_str(), S_IWUSR | S_IXUSR), 0);
    // Giving up root can't be undone, so it happens in a child process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, since after the change of user there would be no right left to
        // change it. The child leaves by _exit, so it runs no destructor that would remove the
        // parent's folder; 250 and 251 mark a setup that failed.
        if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(250);
        // Not readable indeed: the folder's listing is refused.
        if (::opendir(folder.path.c_str()) != nullptr) ::_exit(251);
        // Built after the rights are given up, so that opening the folder is subject to them as
        // well.
        posix::PosixFileSystem drive(folder.path.string());
        ::_exit(saveAndLoad(drive));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::chmod(folder.path.c_str(), S_IRWXU);
    // The folder had to be made readable again first, because this read may run as the folder's
    // owner.
    EXPECT_EQ(fileAt("FACE.BIN"), "second");
}

// The limit makes the system cut a write short, as a full disk does, and 61 is expected.
TEST_F(ChannelTablePosixTest, AFileSizeLimitGives61) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit before = limit;
    // The soft limit alone is lowered, so it can be raised again afterwards.
    limit.rlim_cur = 600;
    // Going over the limit sends this signal, which would end the test program by default;
    // ignored, it leaves the write to report the failure.
    const auto signalBefore = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    channels.openChannel("O", 1, "BIG.BIN");
    int error = 0;
    // The 513th byte sends the first 512 out, which fits under 600. The other 256 wait for the
    // closing, where 88 still fit, so the error comes from there.
    for (int i = 0; i < 768 && error == 0; ++i) error = errorOf([&] { channels.writeText(1, "x"); });
    if (error == 0) error = errorOf([&] { channels.closeAll(); });
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, signalBefore);
    EXPECT_EQ(error, 61);
    EXPECT_FALSE(channels.anyOpen());
    // The 512 bytes of the first block and the 88 that fitted stay in the file.
    EXPECT_EQ(fileAt("BIG.BIN"), std::string(600, 'x'));
}

}  // namespace
}  // namespace nubrix
