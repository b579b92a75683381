/*
 * Checks the channel table against an in-memory drive that counts its reads, writes and
 * truncations and can be told to fail. The tests send bytes through channels and then look at the
 * file itself, so what still waits in a channel's buffer is missing there. Output to a disk file
 * gathers in blocks of 512 bytes; a full block goes out when the next byte arrives, the rest at
 * the closing. In mode "O" the old contents are removed just before the first block. Of the two
 * closings, closeAll empties an output file that got no byte, while closeAllAfterFailure leaves it
 * as it was.
 */
#include "files/channel_table.h"

#include <gtest/gtest.h>

#include <string>

#include "channel_fixture.h"
#include "memory/memory_file_system.h"

namespace nubrix {
namespace {

// Each test gets an empty drive with its counters at their start. The channels refer to the drive
// and the devices, so they are declared last and destroyed first.
class ChannelTableTest : public ::testing::Test {
protected:
    // Shows what has reached the drive; "<missing>" keeps a file that doesn't exist apart from an
    // empty one.
    std::string fileAt(std::string_view path) const { return files.contents(path).value_or("<missing>"); }
    void open(std::string_view mode, int number, std::string_view name) {
        channels.openChannel(mode, number, name);
    }

    host::MemoryFileSystem files;
    RecordingDevices devices;
    ChannelTable channels{files, devices};
};

// The rest of the mode is ignored, so "output" and "Binary" work, but a leading space counts as
// the first byte and is refused.
TEST_F(ChannelTableTest, TheModeIsTheFirstByteInEitherCase) {
    files.addFile("C:\\F.BIN", "DATA");
    // The zero byte is given with its length, or the view would be empty like the row before it.
    // The last mode is the letter O, 4F, with the high bit set, which must not pass for an O.
    const struct {
        std::string_view mode;
        int error;
    } cases[] = {{"O", 0},
                 {"o", 0},
                 {"output", 0},
                 {"b", 0},
                 {"Binary", 0},
                 {"I", 0},
                 {"i", 0},
                 {"R", 0},
                 {"a", 0},
                 {"", 54},
                 {"X", 54},
                 {" O", 54},
                 {std::string_view("\0", 1), 54},
                 {"\xCF", 54}};
    for (const auto& c : cases) {
        SCOPED_TRACE("mode \"" + std::string(c.mode) + "\"");
        EXPECT_EQ(errorOf([&] { open(c.mode, 1, "F.BIN"); }), c.error);
        EXPECT_EQ(channels.anyOpen(), c.error == 0);
        // Several rows open the file for output without writing. This closing keeps "DATA" for the
        // next row, where the normal one would empty it.
        channels.closeAllAfterFailure();
    }
    EXPECT_EQ(fileAt("C:\\F.BIN"), "DATA");
    EXPECT_EQ(files.openHandles(), 0u);
}

// Most rows are wrong in more than one way, and the number raised shows the order of the checks:
// mode, name, channel number, then the file.
TEST_F(ChannelTableTest, TheFirstFailingStepDecidesTheError) {
    files.addFile("C:\\F.BIN", "");
    // Channel 1 stays open throughout: it is the number in use and also the open file that the
    // rows run into.
    open("B", 1, "F.BIN");
    const struct {
        std::string_view mode;
        int number;
        std::string_view name;
        int error;
    } cases[] = {
        {"X", 0, "", 54},     // the mode first
        {"O", 0, "", 52},     // then the name
        {"O", 0, "A|B", 64},  // the name is resolved before the number is looked at
        {"O", 1, "D:A", 68},
        {"O", 0, "A.BIN", 52},
        {"O", 256, "A.BIN", 52},
        {"O", -1, "A.BIN", 52},
        {"O", 1, "A.BIN", 55},  // the number before the file
        {"O", 2, "F.BIN", 55},  // the same file for output
        {"O", 2, "NODIR\\A.BIN", 76},
        {"I", 0, "LPT1:", 54},  // a device's modes before the number
        {"O", 0, "LPT1:", 52},  // the number before the missing device
        {"O", 1, "LPT1:", 55},
        {"O", 2, "LPT1:", 68},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.number) + " " + std::string(c.name));
        EXPECT_EQ(errorOf([&] { open(c.mode, c.number, c.name); }), c.error);
    }
    EXPECT_FALSE(files.contents("C:\\A.BIN"));
    // The one handle is channel 1's, so the failed opens gave back whatever they took.
    EXPECT_EQ(files.openHandles(), 1u);
}

// The file is compared after its name is resolved, so case, drive and kind of slash don't matter.
// The check is made by the channel that asks for output, against the channels already open.
TEST_F(ChannelTableTest, OneFileForOutputOnOneChannelOnly) {
    files.addFile("C:\\F.BIN", "");
    open("O", 1, "F.BIN");
    EXPECT_EQ(errorOf([&] { open("O", 2, "f.bin"); }), 55);
    EXPECT_EQ(errorOf([&] { open("O", 2, "C:/F.BIN"); }), 55);  // the separators count alike
    EXPECT_EQ(errorOf([&] { open("A", 2, "\\F.BIN"); }), 55);
    EXPECT_EQ(errorOf([&] { open("B", 2, "F.BIN"); }), 0);  // only output checks
    channels.closeAll();

    // Any number of reading channels may share the file, but one of them is enough to refuse an
    // output channel.
    open("B", 1, "F.BIN");
    open("B", 2, "F.BIN");
    open("I", 3, "F.BIN");
    EXPECT_EQ(errorOf([&] { open("O", 4, "F.BIN"); }), 55);  // whatever mode the other has
    channels.closeAll();
    EXPECT_EQ(files.openHandles(), 0u);
}

// Opening for output doesn't touch the old file yet. Its contents go when the first block has to
// be written, which a full buffer alone doesn't cause.
TEST_F(ChannelTableTest, OldContentsStayUntilThe513thByte) {
    files.addFile("C:\\FACE.BIN", std::string(1000, 'o'));
    channels.openChannel("O", 1, "face.bin");
    std::string written;
    for (int i = 0; i < 768; ++i) {
        // 512 bytes have been handed over and fill the buffer, and the file is still the old one.
        if (i == 512) {
            EXPECT_EQ(fileAt("C:\\FACE.BIN"), std::string(1000, 'o'));
        }
        // Neighbouring bytes differ, so a lost, doubled or misplaced byte would show in the
        // comparison.
        const std::string byte(1, static_cast<char>(i * 7));
        channels.writeText(1, byte);
        written += byte;
        // This byte didn't fit any more: the old 1000 bytes are removed, the first 512 written,
        // and the byte itself waits in the buffer.
        if (i == 512) {
            EXPECT_EQ(fileAt("C:\\FACE.BIN"), written.substr(0, 512));
        }
    }
    // Writes the last 256 bytes.
    channels.closeAll();
    EXPECT_EQ(fileAt("C:\\FACE.BIN"), written);
}

// No block was ever written to remove the old contents, so the closing has to do it.
TEST_F(ChannelTableTest, AChannelClosedWithNothingWrittenLeavesAnEmptyFile) {
    files.addFile("C:\\OLD.INC", "old contents");
    channels.openChannel("O", 1, "OLD.INC");
    channels.closeAll();
    EXPECT_EQ(fileAt("C:\\OLD.INC"), "");
}

// Disk files take zero bytes, line ends and 1A as they are; the character devices tested below
// drop the 1A.
TEST_F(ChannelTableTest, EveryByteReachesTheFileUnchanged) {
    channels.openChannel("O", 1, "BYTES.BIN");
    // The length is given because the text begins with a zero byte, where a plain literal would
    // end.
    for (const char byte : std::string("\0\n\r\x1A\xFF", 5)) channels.writeText(1, std::string(1, byte));
    channels.closeAll();
    EXPECT_EQ(fileAt("C:\\BYTES.BIN"), std::string("\0\n\r\x1A\xFF", 5));
}

// The carriage return and line feed are added to the 300 bytes. All 302 fit in the buffer and go
// out at the closing.
TEST_F(ChannelTableTest, WriteLineOf300BytesWrites302) {
    channels.openChannel("O", 2, "LINE.INC");
    const std::string text(300, 'x');
    channels.writeLine(2, text);
    channels.closeAll();
    EXPECT_EQ(fileAt("C:\\LINE.INC"), text + "\r\n");
}

// The file exists from the open on, and reading it is an ordinary end of file.
TEST_F(ChannelTableTest, BinaryOnAMissingFileCreatesItEmpty) {
    channels.openChannel("B", 1, "NEW.BIN");
    EXPECT_EQ(fileAt("C:\\NEW.BIN"), "");
    EXPECT_EQ(channels.readBytes(1, 1), "");
    channels.closeAll();
    EXPECT_EQ(fileAt("C:\\NEW.BIN"), "");
}

// Reading past the end gives fewer bytes or none, and no error; the caller has to look at the
// length.
TEST_F(ChannelTableTest, ReadsStopAtTheEndOfTheFile) {
    files.addFile("C:\\FIVE.BIN", "12345");
    channels.openChannel("B", 1, "FIVE.BIN");
    std::string got;
    for (int i = 0; i < 6; ++i) got += channels.readBytes(1, 1) + "|";
    EXPECT_EQ(got, "1|2|3|4|5||");
    // The second channel starts at the beginning, though the first has reached the end.
    channels.openChannel("B", 2, "FIVE.BIN");
    EXPECT_EQ(channels.readBytes(2, 3), "123");
    // Three bytes are asked for and two are left.
    EXPECT_EQ(channels.readBytes(2, 3), "45");
    channels.closeAll();
    EXPECT_EQ(fileAt("C:\\FIVE.BIN"), "12345");
}

// Names in different folders can mean one file. Output is refused by the file's identity, where
// comparing the resolved paths would find no match.
TEST_F(ChannelTableTest, ASecondNameOfAnOpenFileIsThatFile) {
    files.addDirectory("C:\\SUB");
    files.addFile("C:\\X.BIN", "old");
    files.addSecondName("C:\\X.INC", "C:\\X.BIN");
    files.addSecondName("C:\\SUB\\ALSO.BIN", "C:\\x.bin");
    for (const std::string_view other : {"X.INC", "SUB\\ALSO.BIN"}) {
        SCOPED_TRACE(std::string(other));
        open("O", 1, "X.BIN");
        EXPECT_EQ(errorOf([&] { open("O", 2, other); }), 55);
        EXPECT_EQ(errorOf([&] { open("A", 2, other); }), 55);
        EXPECT_EQ(errorOf([&] { open("B", 2, other); }), 0);  // only output checks
        // Keeps "old" for the next round, as the output channel wrote nothing.
        channels.closeAllAfterFailure();
        open("I", 1, other);
        EXPECT_EQ(errorOf([&] { open("O", 2, "X.BIN"); }), 55);
        channels.closeAll();
    }
    EXPECT_EQ(files.openHandles(), 0u);
    EXPECT_EQ(fileAt("C:\\X.INC"), "old");
    // What is written under one name is read back under the other.
    open("O", 1, "X.INC");
    channels.writeText(1, "new");
    channels.closeAll();
    EXPECT_EQ(fileAt("C:\\X.BIN"), "new");
}

// Two programs on one drive: each has its own channels, and a file one of them is writing is
// refused to the other for output until it is closed.
TEST_F(ChannelTableTest, AFileAnotherProgramIsWritingGives70) {
    files.addFile("C:\\F.BIN", "old");
    files.addSecondName("C:\\G.BIN", "C:\\F.BIN");
    RecordingDevices otherDevices;
    // A second table on the same drive stands for the other program. It doesn't know this table's
    // channels, so the conflict shows in the drive's lock and gives 70, not 55.
    ChannelTable other(files, otherDevices);
    other.openChannel("O", 1, "F.BIN");
    // Six bytes wait in the other table's buffer, which is why the file still reads "old" further
    // down.
    other.writeText(1, "theirs");
    for (const std::string_view mode : {"O", "A"}) {
        for (const std::string_view name : {"F.BIN", "G.BIN"}) {
            SCOPED_TRACE(std::string(mode) + " " + std::string(name));
            EXPECT_EQ(errorOf([&] { open(mode, 1, name); }), 70);
        }
    }
    EXPECT_FALSE(channels.anyOpen());
    EXPECT_EQ(files.openHandles(), 1u);
    EXPECT_EQ(fileAt("C:\\F.BIN"), "old");  // not emptied by the refused opens
    open("B", 1, "F.BIN");                  // reading takes no lock
    EXPECT_EQ(channels.readBytes(1, 3), "old");
    channels.closeAll();
    other.closeAll();
    // The lock belongs to the file, so taking it under the second name also refuses the other
    // program the first name.
    open("O", 1, "G.BIN");
    channels.writeText(1, "ours");
    EXPECT_EQ(errorOf([&] { other.openChannel("O", 1, "F.BIN"); }), 70);
    channels.closeAll();
    // "ours" has replaced "theirs", which the other program's closing had written before.
    EXPECT_EQ(fileAt("C:\\F.BIN"), "ours");
}

// "I" needs an existing file, while "B" and "R" create a missing one. A missing folder gives 76 in
// each mode, before the file is considered.
TEST_F(ChannelTableTest, MissingFilesAndDirectories) {
    EXPECT_EQ(errorOf([&] { open("I", 1, "NEW.BIN"); }), 53);
    EXPECT_FALSE(files.contents("C:\\NEW.BIN"));  // "I" creates nothing
    open("B", 1, "new.bin");
    EXPECT_EQ(fileAt("C:\\NEW.BIN"), "");
    EXPECT_EQ(channels.readBytes(1, 1), "");
    open("R", 2, "REC.DAT");
    EXPECT_EQ(fileAt("C:\\REC.DAT"), "");
    for (const std::string_view mode : {"O", "B", "I", "A", "R"}) {
        SCOPED_TRACE(std::string(mode));
        EXPECT_EQ(errorOf([&] { open(mode, 3, "NODIR\\A.BIN"); }), 76);
        EXPECT_EQ(errorOf([&] { open(mode, 3, "NEW.BIN\\A.BIN"); }), 76);  // a file is no directory
    }
    files.addDirectory("C:\\SUB");
    EXPECT_EQ(errorOf([&] { open("O", 3, "SUB"); }), 75);  // the name of a directory
    EXPECT_EQ(errorOf([&] { open("B", 3, "SUB"); }), 75);
    // SUB\.. resolves to the root, which is a directory as well.
    EXPECT_EQ(errorOf([&] { open("B", 3, "SUB\\.."); }), 75);
    // Channels 1 and 2 hold these; the refused opens left none behind.
    EXPECT_EQ(files.openHandles(), 2u);
}

// The third argument makes the file read-only. Output is refused outright, but binary can still be
// used for reading.
TEST_F(ChannelTableTest, ReadOnlyFiles) {
    files.addFile("C:\\RO.BIN", "KEEP", true);
    EXPECT_EQ(errorOf([&] { open("O", 1, "RO.BIN"); }), 75);
    EXPECT_EQ(errorOf([&] { open("A", 1, "RO.BIN"); }), 75);
    EXPECT_FALSE(channels.anyOpen());
    open("B", 1, "RO.BIN");  // falls back to reading
    open("I", 2, "RO.BIN");
    // Ten bytes are asked for and the file has four.
    EXPECT_EQ(channels.readBytes(1, 10), "KEEP");
    EXPECT_EQ(channels.readBytes(2, 2), "KE");
    channels.closeAll();
    EXPECT_EQ(fileAt("C:\\RO.BIN"), "KEEP");
}

// A number with no open channel gives 52, and so does 0, which can't be written to. An open
// channel of the wrong mode gives 54.
TEST_F(ChannelTableTest, WritingNeedsAnOutputChannel) {
    files.addFile("C:\\F.BIN", "DATA");
    EXPECT_EQ(errorOf([&] { channels.writeText(1, "A"); }), 52);
    EXPECT_EQ(errorOf([&] { channels.writeLine(0, ""); }), 52);
    EXPECT_EQ(errorOf([&] { channels.writeText(256, "A"); }), 52);
    open("B", 1, "F.BIN");
    open("I", 2, "F.BIN");
    open("R", 3, "F.BIN");
    EXPECT_EQ(errorOf([&] { channels.writeText(1, ""); }), 0);  // no byte, no error
    EXPECT_EQ(errorOf([&] { channels.writeText(1, "A"); }), 54);
    EXPECT_EQ(errorOf([&] { channels.writeLine(1, ""); }), 54);  // the line end is a byte
    EXPECT_EQ(errorOf([&] { channels.writeText(2, ""); }), 54);  // "I" refuses even nothing
    EXPECT_EQ(errorOf([&] { channels.writeText(3, "A"); }), 54);
    channels.closeAll();
    EXPECT_EQ(fileAt("C:\\F.BIN"), "DATA");
    // None of the refused writes reached the drive, not even as an attempt.
    EXPECT_EQ(files.writes + files.truncations, 0);
}

// The number is checked first, then the mode, then the count, and a read that fails a check leaves
// the file alone.
TEST_F(ChannelTableTest, ReadingChecks) {
    files.addFile("C:\\F.BIN", "DATA");
    devices.typed = "KEYS";
    EXPECT_EQ(channels.readBytes(0, 2), "KE");  // channel 0 is the keyboard
    EXPECT_EQ(devices.keyReads, 1);
    EXPECT_EQ(errorOf([&] { channels.readBytes(1, 1); }), 52);
    EXPECT_EQ(errorOf([&] { channels.readBytes(-1, 1); }), 52);
    EXPECT_EQ(errorOf([&] { channels.readBytes(256, 1); }), 52);
    open("O", 1, "OUT.BIN");
    open("A", 2, "ADD.BIN");
    open("B", 3, "F.BIN");
    open("R", 4, "REC.DAT");
    const int transfers = files.reads + files.seeks;  // "A" has sought the end of its file
    // Both output modes answer 62, as if at the end of the file, where the "R" channel below
    // answers 54.
    EXPECT_EQ(errorOf([&] { channels.readBytes(1, 1); }), 62);
    EXPECT_EQ(errorOf([&] { channels.readBytes(2, 1); }), 62);
    EXPECT_EQ(errorOf([&] { channels.readBytes(4, 1); }), 54);
    EXPECT_EQ(errorOf([&] { channels.readBytes(3, -1); }), 5);
    // 32767 is the largest count; the next one is an overflow, 6, while a negative count is a bad
    // argument, 5.
    EXPECT_EQ(errorOf([&] { channels.readBytes(3, 32768); }), 6);
    EXPECT_EQ(channels.readBytes(3, 0), "");
    // The failed reads and the read of no bytes caused no transfer at all.
    EXPECT_EQ(files.reads + files.seeks, transfers);
    EXPECT_EQ(channels.readBytes(3, 3), "DAT");
    EXPECT_EQ(channels.readBytes(3, 3), "A");
}

// Reads aren't buffered: each one seeks to the channel's own position and reads there.
TEST_F(ChannelTableTest, EveryReadIsOneSeekAndOneRead) {
    files.addFile("C:\\F.BIN", "ABCDE");
    open("b", 1, "F.BIN");
    std::string got;
    for (int i = 0; i < 6; ++i) got += channels.readBytes(1, 1) + "|";
    EXPECT_EQ(got, "A|B|C|D|E||");
    // The sixth read goes to the file too. The end is found by reading, not by remembering the
    // size.
    EXPECT_EQ(files.seeks, 6);
    EXPECT_EQ(files.reads, 6);
    open("B", 2, "F.BIN");  // each channel has its own position
    EXPECT_EQ(channels.readBytes(2, 2), "AB");
    // The read on channel 2 didn't move channel 1, which is still at the end.
    EXPECT_EQ(channels.readBytes(1, 1), "");
}

// Handing over single bytes must not cost a write each. The 513th and the 1025th byte each send a
// block out, so 1100 bytes make two writes and leave 76 in the buffer.
TEST_F(ChannelTableTest, OneWritePer512BytesAndOneTruncation) {
    files.addFile("C:\\OUT.BIN", std::string(2000, 'x'));
    open("O", 1, "OUT.BIN");
    std::string written;
    for (int i = 0; i < 1100; ++i) {
        const std::string byte(1, static_cast<char>(i));
        channels.writeText(1, byte);
        written += byte;
    }
    EXPECT_EQ(files.writes, 2);
    EXPECT_EQ(fileAt("C:\\OUT.BIN"), written.substr(0, 1024));
    channels.closeAll();
    // The third write is the rest of 76 bytes at the closing.
    EXPECT_EQ(files.writes, 3);
    // The old contents are removed once, before the first block; a truncation at a later block
    // would lose what was already written.
    EXPECT_EQ(files.truncations, 1);
    EXPECT_EQ(fileAt("C:\\OUT.BIN"), written);
}

// "A" creates a missing file and starts at the end of an existing one.
TEST_F(ChannelTableTest, AppendAddsToTheEnd) {
    files.addFile("C:\\LOG.TXT", "AB");
    open("A", 1, "LOG.TXT");
    channels.writeLine(1, "CD");
    channels.closeAll();
    open("A", 1, "NEW.TXT");
    channels.writeText(1, "EF");
    channels.closeAll();
    EXPECT_EQ(fileAt("C:\\LOG.TXT"), "ABCD\r\n");
    EXPECT_EQ(fileAt("C:\\NEW.TXT"), "EF");
    // Appending must not remove anything, so the step that empties an "O" file is left out.
    EXPECT_EQ(files.truncations, 0);
}

// The channels are opened as 3, 1, 2 to tell the order of opening from the order of numbers.
TEST_F(ChannelTableTest, ClosingGoesInTheOrderOfOpeningAndStopsAtTheFirstFailure) {
    channels.closeAll();  // nothing open: nothing happens
    open("O", 3, "C.BIN");
    open("O", 1, "A.BIN");
    open("O", 2, "B.BIN");
    channels.writeText(3, "3");
    channels.writeText(1, "1");
    // The next close on the drive fails, which is that of channel 3, opened first.
    files.refusedCloses = 1;
    EXPECT_EQ(errorOf([&] { channels.closeAll(); }), 75);
    EXPECT_EQ(fileAt("C:\\C.BIN"), "3");  // written, then its close refused
    EXPECT_EQ(fileAt("C:\\A.BIN"), "");   // still open, not yet emptied or written
    // The closing stopped before channel 1, so its number is still in use.
    EXPECT_EQ(errorOf([&] { open("O", 1, "X.BIN"); }), 55);
    // Channel 3 was released though its close failed: its number and its file can be taken again.
    EXPECT_EQ(errorOf([&] { open("O", 3, "C.BIN"); }), 0);
    channels.closeAll();
    EXPECT_FALSE(channels.anyOpen());
    EXPECT_EQ(fileAt("C:\\A.BIN"), "1");
    // The second opening for output wrote nothing, so the "3" from before was removed at this
    // closing.
    EXPECT_EQ(fileAt("C:\\C.BIN"), "");
    EXPECT_EQ(files.openHandles(), 0u);
}

// After an error, a file is kept if no byte was handed over for it. If there was even one, the old
// contents give way to what was written.
TEST_F(ChannelTableTest, TheEndAfterAFailureKeepsFilesThatWereNeverWritten) {
    const std::string old(700, 'o');
    for (const char* name : {"C:\\NONE.BIN", "C:\\EMPTY.BIN", "C:\\SOME.BIN", "C:\\MORE.BIN"}) {
        files.addFile(name, old);
    }
    open("O", 1, "NONE.BIN");
    open("O", 2, "EMPTY.BIN");
    open("O", 3, "SOME.BIN");
    open("O", 4, "MORE.BIN");
    // An empty text hands over no byte, so this file counts as never written.
    channels.writeText(2, "");
    channels.writeText(3, "new");
    // The first 512 bytes go out here, and the other 88 at the closing.
    channels.writeText(4, std::string(600, 'n'));
    channels.closeAllAfterFailure();
    EXPECT_EQ(fileAt("C:\\NONE.BIN"), old);
    EXPECT_EQ(fileAt("C:\\EMPTY.BIN"), old);
    EXPECT_EQ(fileAt("C:\\SOME.BIN"), "new");
    EXPECT_EQ(fileAt("C:\\MORE.BIN"), std::string(600, 'n'));

    open("O", 1, "NONE.BIN");  // the normal closing empties it
    channels.closeAll();
    EXPECT_EQ(fileAt("C:\\NONE.BIN"), "");
}

// The mode is checked against the device first, giving 54, and then whether the device exists,
// giving 68. PIPE: gives 68 even in binary mode.
TEST_F(ChannelTableTest, DeviceNames) {
    const struct {
        std::string_view mode;
        std::string_view name;
        int error;
    } cases[] = {
        {"I", "KYBD:", 0},  {"O", "kybd:", 54},  {"B", "KYBD:", 54},       {"O", "SCRN:", 0},
        {"R", "scrn:", 0},  {"I", "SCRN:", 54},  {"O", "CONS:", 0},        {"R", "CONS:", 54},
        {"O", "LPT1:", 68}, {"R", "lpt2:", 68},  {"O", "LPT3:", 68},       {"I", "LPT1:", 54},
        {"B", "LPT2:", 54}, {"O", "COM1:", 68},  {"I", "com2:9600,N", 68}, {"B", "COM1:", 54},
        {"O", "PIPE:", 68}, {"B", "pipe:x", 68}, {"A", "PIPE:", 68},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::string(c.name));
        EXPECT_EQ(errorOf([&] { open(c.mode, 1, c.name); }), c.error);
        channels.closeAll();
    }
    EXPECT_EQ(files.openHandles(), 0u);
    // Without the colon, or with it elsewhere, they are file names.
    open("O", 1, "LPT1");
    open("O", 2, "COM1.TXT");
    // No device has this name, and a file name can't hold the colon, so it is a bad name.
    EXPECT_EQ(errorOf([&] { open("O", 3, "LPT:"); }), 64);
    channels.closeAll();
    EXPECT_EQ(fileAt("C:\\LPT1"), "");
    EXPECT_EQ(fileAt("C:\\COM1.TXT"), "");
}

// The screen isn't buffered: each write call is passed on with its end marked, even a call with no
// bytes.
TEST_F(ChannelTableTest, TheScreenGetsEveryCallAtOnce) {
    open("O", 1, "SCRN:");
    open("O", 2, "CONS:");
    open("R", 3, "SCRN:");
    // The literal is split because C is a hexadecimal digit and would be read as part of the
    // escape.
    channels.writeText(1,
                       "AB\x1A"
                       "C");
    channels.writeLine(1, "D");
    channels.writeLine(2, "E");
    channels.writeText(3, "F");
    channels.writeText(1, "");
    // The 1A is dropped. A line on SCRN: ends with a carriage return alone, on CONS: with a line
    // feed as well.
    const std::vector<std::string> expected{"ABC", "D\r", "E\r\n", "F", ""};
    EXPECT_EQ(devices.writeCalls, expected);
    EXPECT_EQ(errorOf([&] { channels.readBytes(1, 1); }), 62);
    // "R" on the screen is read like an output channel and gives 62, where "R" on a disk file
    // gives 54.
    EXPECT_EQ(errorOf([&] { channels.readBytes(3, 1); }), 62);
    channels.closeAll();
    // The closing had nothing left to print.
    EXPECT_EQ(devices.writeCalls, expected);
    EXPECT_EQ(files.openHandles(), 0u);
}

// A channel on KYBD: and channel 0 take their keys from the same keyboard, so each continues where
// the other stopped.
TEST_F(ChannelTableTest, TheKeyboardChannelReadsKeys) {
    devices.typed = "HELLO";
    open("I", 5, "KYBD:");
    EXPECT_EQ(channels.readBytes(5, 2), "HE");
    EXPECT_EQ(channels.readBytes(5, 0), "");
    EXPECT_EQ(channels.readBytes(0, 1), "L");
    // The read of no bytes didn't ask the keyboard.
    EXPECT_EQ(devices.keyReads, 2);
    EXPECT_EQ(errorOf([&] { channels.writeText(5, "X"); }), 54);
    EXPECT_EQ(errorOf([&] { channels.readBytes(5, -1); }), 5);
}

// A device of the host is reached through the file system, but its output must not wait for a
// block of 512 bytes: each call has arrived when it returns.
TEST_F(ChannelTableTest, AHostCharacterDeviceIsWrittenByteByByte) {
    files.addCharacterDevice("C:\\NUL");
    open("O", 1, "nul");
    // The literal is split because B would be read as a digit of the escape. The 1A itself is
    // dropped on the way, which leaves AB.
    channels.writeText(1,
                       "A\x1A"
                       "B");
    EXPECT_EQ(fileAt("C:\\NUL"), "AB");
    EXPECT_EQ(files.writes, 2);  // the one-byte buffer, and the flush that ends the call
    channels.writeLine(1, "C");
    EXPECT_EQ(fileAt("C:\\NUL"), "ABC\r\n");
    channels.closeAll();
    EXPECT_EQ(files.truncations, 0);
    // The bytes went to the drive's device and not to the program's screen.
    EXPECT_TRUE(devices.writeCalls.empty());

    open("B", 1, "NUL");
    EXPECT_EQ(channels.readBytes(1, 4), "");
    open("O", 2, "NUL");  // a device is no disk file: it may be open twice
    channels.closeAll();
}

// The same numbers and files are opened twice, so a number, lock or handle that survived the
// closing would fail the second round. 255 is the highest number; 256 gives 52 in the tests above.
TEST_F(ChannelTableTest, NumbersAreFreeAgainAfterClosing) {
    open("O", 1, "A.BIN");
    open("O", 2, "B.INC");
    open("B", 255, "C.BIN");
    channels.closeAll();
    EXPECT_FALSE(channels.anyOpen());
    open("O", 1, "A.BIN");
    open("O", 2, "B.INC");
    open("B", 255, "C.BIN");
    EXPECT_TRUE(channels.anyOpen());
    channels.closeAll();
    EXPECT_EQ(files.openHandles(), 0u);
}

// Fourteen folders of nine characters and the file name make 131, without the drive. Each part is
// valid and none of the folders exists, so 64 instead of 76 shows that the length is checked
// before the folders are looked for.
TEST_F(ChannelTableTest, TooLongAPathIsABadFileName) {
    std::string name;
    for (int i = 0; i < 14; ++i) name += "ABCDEFGH\\";
    EXPECT_EQ(errorOf([&] { open("O", 1, name + "A.BIN"); }), 64);
    EXPECT_FALSE(channels.anyOpen());
}

// Faults of the host, switched on in the in-memory file system.
using ChannelTableFaultTest = ChannelTableTest;

// When fewer bytes are written than were asked for, the disk is full and the channel is given up
// at once, with what is left in its buffer.
TEST_F(ChannelTableFaultTest, AShortWriteGives61AndTheChannelIsGone) {
    files.addFile("C:\\OUT.BIN", "old");
    open("O", 1, "OUT.BIN");
    files.spaceLeft = 100;
    // This fills the buffer without writing, so the lack of space isn't noticed yet.
    channels.writeText(1, std::string(512, 'a'));
    // The extra byte sends the block out: 100 of 512 bytes fit.
    EXPECT_EQ(errorOf([&] { channels.writeText(1, "b"); }), 61);
    EXPECT_FALSE(channels.anyOpen());
    EXPECT_EQ(files.openHandles(), 0u);
    EXPECT_EQ(fileAt("C:\\OUT.BIN"), std::string(100, 'a'));
    // The channel no longer exists, so the number is unknown; it isn't a second disk error.
    EXPECT_EQ(errorOf([&] { channels.writeText(1, "b"); }), 52);
    EXPECT_EQ(errorOf([&] { channels.closeAll(); }), 0);
    open("O", 1, "OTHER.BIN");  // the number is free
}

// The lack of space can also show up at the closing, when the last bytes go out: 10 of the 20 fit.
TEST_F(ChannelTableFaultTest, AShortWriteAtTheCloseGives61) {
    open("O", 1, "OUT.BIN");
    open("O", 2, "NEXT.BIN");
    channels.writeText(1, std::string(20, 'a'));
    files.spaceLeft = 10;
    EXPECT_EQ(errorOf([&] { channels.closeAll(); }), 61);
    EXPECT_TRUE(channels.anyOpen());  // the next channel waits for the next closing
    EXPECT_EQ(errorOf([&] { channels.writeText(1, "x"); }), 52);
    // The failed channel is already gone, so this closing goes on with channel 2.
    channels.closeAll();
    EXPECT_FALSE(channels.anyOpen());
    EXPECT_EQ(fileAt("C:\\OUT.BIN"), std::string(10, 'a'));
}

// The drive may report a full disk as a failure instead of a short count. The result is the same:
// 61, and the channel is given up with the one byte it still held.
TEST_F(ChannelTableFaultTest, ANoSpaceFailureIsADiskFull) {
    open("O", 1, "OUT.BIN");
    channels.writeText(1, std::string(513, 'a'));
    files.refusedWrites = 1;
    files.writeFailure = host::FileFailure::diskFull;
    EXPECT_EQ(errorOf([&] { channels.closeAll(); }), 61);
    EXPECT_FALSE(channels.anyOpen());
    EXPECT_EQ(files.openHandles(), 0u);
    EXPECT_EQ(fileAt("C:\\OUT.BIN"), std::string(512, 'a'));
}

// Other refused writes don't cost the channel anything: the block stays in the buffer, and the
// bytes that would have come after it are not taken.
TEST_F(ChannelTableFaultTest, ARefusedWriteKeepsTheBufferForTheClosing) {
    open("O", 1, "OUT.BIN");
    const std::string first(1024, 'a');
    // The first 512 bytes are written and the other 512 fill the buffer, so the next byte has to
    // send them out.
    channels.writeText(1, first);
    files.refusedWrites = 1;
    EXPECT_EQ(errorOf([&] { channels.writeText(1, "bc"); }), 75);
    EXPECT_TRUE(channels.anyOpen());
    EXPECT_EQ(fileAt("C:\\OUT.BIN"), first.substr(0, 512));
    const int writesBefore = files.writes;
    channels.closeAll();
    EXPECT_EQ(files.writes, writesBefore + 1);  // tried once more, at the closing
    // The second block arrived on the retry, without the "bc" of the failed call.
    EXPECT_EQ(fileAt("C:\\OUT.BIN"), first);
    EXPECT_EQ(files.openHandles(), 0u);
}

// A lock in the way gives 70 and is treated as passing: the block is kept and goes out at the
// closing.
TEST_F(ChannelTableFaultTest, AWriteRefusedForALockGives70) {
    open("O", 1, "OUT.BIN");
    channels.writeText(1, std::string(512, 'a'));
    files.refusedWrites = 1;
    files.writeFailure = host::FileFailure::lockViolation;
    EXPECT_EQ(errorOf([&] { channels.writeText(1, "b"); }), 70);
    EXPECT_TRUE(channels.anyOpen());
    channels.closeAll();
    EXPECT_EQ(fileAt("C:\\OUT.BIN"), std::string(512, 'a'));  // the "b" was never taken
}

// The file must be emptied before the first block is written, and that step can be refused as
// well. It has to be repeated, or the 512 new bytes would be followed by 1488 old ones.
TEST_F(ChannelTableFaultTest, ARefusedTruncationIsTriedAgainAtTheClosing) {
    files.addFile("C:\\OUT.BIN", std::string(2000, 'o'));
    open("O", 1, "OUT.BIN");
    channels.writeText(1, std::string(512, 'a'));
    // The refusal counter applies to truncations too, so the emptying fails here before any byte
    // is written.
    files.refusedWrites = 1;
    EXPECT_EQ(errorOf([&] { channels.writeText(1, "b"); }), 75);
    EXPECT_EQ(fileAt("C:\\OUT.BIN"), std::string(2000, 'o'));
    channels.closeAllAfterFailure();
    EXPECT_EQ(fileAt("C:\\OUT.BIN"), std::string(512, 'a'));  // emptied first, no old bytes after
    // One refused and one that worked.
    EXPECT_EQ(files.truncations, 2);
}

// The closing tries a kept block once. If that fails too, the channel is released with its bytes,
// or the program could never finish closing.
TEST_F(ChannelTableFaultTest, AWriteRefusedAgainAtTheClosingIsRaisedAndTheChannelReleased) {
    open("O", 1, "OUT.BIN");
    open("O", 2, "NEXT.BIN");
    // One block is written and a single byte stays in the buffer.
    channels.writeText(1, std::string(513, 'a'));
    files.refusedWrites = 2;
    files.writeFailure = host::FileFailure::deviceFailure;
    // 511 of these bytes fill the buffer up, and the last one needs it written, which is the first
    // refusal.
    EXPECT_EQ(errorOf([&] { channels.writeText(1, std::string(512, 'b')); }), 57);
    EXPECT_EQ(errorOf([&] { channels.closeAllAfterFailure(); }), 57);
    EXPECT_EQ(errorOf([&] { channels.writeText(1, "x"); }), 52);
    // Channel 2 is still open, since this closing stops at a failure as well.
    EXPECT_TRUE(channels.anyOpen());
    channels.closeAllAfterFailure();
    EXPECT_FALSE(channels.anyOpen());
    EXPECT_EQ(files.openHandles(), 0u);
    // The first block stays in the file; the one refused twice is lost.
    EXPECT_EQ(fileAt("C:\\OUT.BIN"), std::string(512, 'a'));
}

// A failed close is raised, but the channel and its handle are gone, so closing again goes on with
// the next one.
TEST_F(ChannelTableFaultTest, ARefusedCloseReleasesTheChannel) {
    open("O", 1, "OUT.BIN");
    open("B", 2, "IN.BIN");
    channels.writeText(1, "AB");
    files.refusedCloses = 2;
    EXPECT_EQ(errorOf([&] { channels.closeAll(); }), 75);
    // The bytes were written before the close was refused.
    EXPECT_EQ(fileAt("C:\\OUT.BIN"), "AB");
    // The kind of failure also applies to closes, so the second one gives 57 instead of 75.
    files.writeFailure = host::FileFailure::deviceFailure;
    EXPECT_EQ(errorOf([&] { channels.closeAll(); }), 57);
    EXPECT_FALSE(channels.anyOpen());
    EXPECT_EQ(files.openHandles(), 0u);
}

// Running out of handles gives 67 for the output modes and 75 for "B" and "I".
TEST_F(ChannelTableFaultTest, NoFreeHandle) {
    files.handleLimit = 1;
    open("O", 1, "A.BIN");
    EXPECT_EQ(errorOf([&] { open("O", 2, "B.BIN"); }), 67);
    EXPECT_EQ(errorOf([&] { open("A", 2, "B.BIN"); }), 67);
    EXPECT_EQ(errorOf([&] { open("B", 2, "B.BIN"); }), 75);
    EXPECT_EQ(errorOf([&] { open("I", 2, "A.BIN"); }), 75);
    channels.closeAll();
    EXPECT_FALSE(channels.anyOpen());
    EXPECT_EQ(fileAt("C:\\B.BIN"), "");  // created before its open was refused; it stays
}

// A full directory gives 67 and a folder that takes no new files gives 75, for output and binary
// alike.
TEST_F(ChannelTableFaultTest, NewFilesRefused) {
    files.directoryFull = true;
    EXPECT_EQ(errorOf([&] { open("O", 1, "A.BIN"); }), 67);
    EXPECT_EQ(errorOf([&] { open("B", 1, "A.BIN"); }), 67);
    files.directoryFull = false;
    files.addDirectory("C:\\LOCKED", true);
    EXPECT_EQ(errorOf([&] { open("O", 1, "LOCKED\\A.BIN"); }), 75);
    EXPECT_EQ(errorOf([&] { open("B", 1, "LOCKED\\A.BIN"); }), 75);
    EXPECT_FALSE(channels.anyOpen());
    EXPECT_FALSE(files.contents("C:\\A.BIN"));
}

// A short write means a full disk for a file, but a device has no space to run out of, so here it
// gives 57. The channel is given up in both cases.
TEST_F(ChannelTableFaultTest, AShortWriteToACharacterDeviceIsADeviceError) {
    files.addCharacterDevice("C:\\NUL");
    open("O", 1, "NUL");
    files.spaceLeft = 0;
    EXPECT_EQ(errorOf([&] { channels.writeText(1, "A"); }), 57);
    EXPECT_FALSE(channels.anyOpen());
}

// Two channels are partly written, as in a save that breaks off. The closing after the failure
// must still write out what both buffers hold.
TEST_F(ChannelTableFaultTest, AnErrorInTheMiddleOfASaveLeavesEveryByteHandedOver) {
    open("O", 1, "FACE.BIN");
    open("O", 2, "FACE.INC");
    for (int i = 0; i < 600; ++i) channels.writeText(1, "\xA5");
    // Each line is 53 bytes with its end, 2650 in all: five blocks go out during the loop and 90
    // bytes wait for the closing.
    for (int i = 0; i < 50; ++i) channels.writeLine(2, std::string(51, 'x'));
    channels.closeAllAfterFailure();
    EXPECT_EQ(fileAt("C:\\FACE.BIN"), std::string(600, '\xA5'));
    EXPECT_EQ(fileAt("C:\\FACE.INC").size(), 50u * 53u);
}

}  // namespace
}  // namespace nubrix
