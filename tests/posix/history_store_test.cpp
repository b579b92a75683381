// The history store: its numbers under a race, its order, its pruning, what it leaves alone, and
// its failures.
#include "posix/history_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/temporary_folder.h"

namespace nubrix::posix {
namespace {

namespace fs = std::filesystem;

// A fixed time in seconds, handed to the store with each record, so the results do not depend on
// the clock of the host.
constexpr std::int64_t now = 1'800'000'000;
constexpr std::int64_t day = 24 * 60 * 60;

// Keeps the order in which the store lists its entries, so a comparison with range() checks the
// order as well as the numbers.
std::vector<std::uint32_t> numbersOf(const HistoryStore& store) {
    std::vector<std::uint32_t> numbers;
    for (const HistoryEntry& entry : store.entries()) numbers.push_back(entry.number);
    return numbers;
}

// Both ends are included: range(6, 205) holds 200 numbers.
std::vector<std::uint32_t> range(std::uint32_t first, std::uint32_t last) {
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t n = first; n <= last; ++n) numbers.push_back(n);
    return numbers;
}

class HistoryStoreTest : public ::testing::Test {
protected:
    // Two levels below the temporary folder, neither of which exists at first, so opening with
    // makeMissing has to make both.
    std::string folder() const { return (state.path / "nubrix" / "history").string(); }
    TemporaryFolder state;
};

TEST_F(HistoryStoreTest, EntriesAreNumberedInTurnAndOrderedByNumber) {
    HistoryStore store(folder(), HistoryStore::Opening::makeMissing);
    for (std::uint32_t k = 1; k <= 12; ++k) {
        // The clock goes back and forth: the order is the numbers', never the times'.
        const HistoryRecord record{now - static_cast<std::int64_t>(k % 3) * day,
                                   "replaced GFX\\HERO " + std::to_string(k), "/home/a b/odd\nfolder\\"};
        // Each bitmap is filled with its own number, so a mix-up of entries would show. The tenth
        // consists of 0x0A bytes, which a store writing in text mode might change.
        EXPECT_EQ(store.add({std::string(768, static_cast<char>(k)), "listing " + std::to_string(k)}, record),
                  k);
    }
    // Sorting the names as text would put 10 before 2.
    EXPECT_EQ(numbersOf(store), range(1, 12));  // 10, 11 and 12 after 9
    const HistoryEntry tenth = store.entries()[9];
    // 10 % 3 is 1, so the tenth record was given a time one day back.
    EXPECT_EQ(tenth.record.when, now - day);
    EXPECT_EQ(tenth.record.why, "replaced GFX\\HERO 10");
    // A record is kept as lines of text, yet a line break and a backslash at the end of the
    // folder's name have to come back unchanged.
    EXPECT_EQ(tenth.record.folder, "/home/a b/odd\nfolder\\");
    const auto pair = store.pair(10);
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->bitmap, std::string(768, '\x0A'));
    EXPECT_EQ(pair->listing, "listing 10");
    EXPECT_FALSE(store.pair(13));
    EXPECT_EQ(state.read("nubrix/history/10.BIN"), std::string(768, '\x0A'));
    // Only the owner may enter, read or change the folder, whatever the umask of the process is.
    EXPECT_EQ(fs::status(folder()).permissions() & fs::perms::all, fs::perms::owner_all);
}

// An entry goes only when it is both outside the newest 200 and more than 30 days old. The rows
// vary the age of the five oldest and the time of the last, which decides what the age is measured
// from.
TEST_F(HistoryStoreTest, PruningKeepsTheNewestTwoHundredAndTheLastThirtyDays) {
    const struct {
        const char* name;
        std::int64_t age;        // of the five oldest entries, against the newest before the last
        std::int64_t lastAhead;  // the last one's time against that newest: negative after a clock set
                                 // back, far ahead after one set forward
        HistoryStore::Pruning pruning;
        std::vector<std::uint32_t> kept;
    } cases[] = {
        {"older than 30 days", 31 * day, day, HistoryStore::Pruning::byRule, range(6, 205)},
        {"within 30 days", 29 * day, day, HistoryStore::Pruning::byRule, range(1, 205)},
        {"the clock set back a year", 31 * day, -365 * day, HistoryStore::Pruning::byRule, range(1, 205)},
        {"the clock set 60 days ahead", 29 * day, 60 * day, HistoryStore::Pruning::byRule, range(1, 205)},
        {"told not to prune", 300 * day, 0, HistoryStore::Pruning::none, range(1, 205)},
    };
    // A folder for each row, so the numbers start at 1 again.
    for (const auto& c : cases) {
        const TemporaryFolder place;
        HistoryStore store((place.path / "history").string(), HistoryStore::Opening::makeMissing);
        // Entries 1 to 5 get the old time and 6 to 204 get now. Pruning is off here, so that only
        // the add after the loop can remove something.
        for (int k = 0; k < 204; ++k)
            store.add({"b", "l"}, {k < 5 ? now - c.age : now, "quit", "/"}, HistoryStore::Pruning::none);
        const std::uint32_t last = store.add({"new", "new"}, {now + c.lastAhead, "new", "/"}, c.pruning);
        EXPECT_EQ(last, 205u) << c.name;
        // With 205 entries, 1 to 5 lie outside the newest 200. After the clock goes 60 days ahead
        // they are 89 days older than the last entry but only 29 older than the one before, and
        // they stay. After it goes back a year they are 31 days older than the one before but
        // later than the last, and they stay too.
        EXPECT_EQ(numbersOf(store), c.kept) << c.name;
        // A pruned entry leaves no file behind.
        EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(place.path / "history"), {})),
                  3 * c.kept.size())
            << c.name;
    }
}

// A name of the store's form that is no entry of its own never raises the numbers, and none
// exhausts them.
TEST_F(HistoryStoreTest, NoPlantedNameExhaustsTheNumbers) {
    const struct {
        const char* name;
        // A plain function pointer: the lambdas below convert to it only as long as they capture
        // nothing.
        void (*plant)(const fs::path& history);
        // 3 where the planted name is passed over, 4 where it occupies a file name that entry 3
        // would need.
        std::uint32_t first;  // the number of the next entry
    } cases[] = {
        {"an empty last record", [](const fs::path& h) { std::ofstream(h / "999999999.REC"); }, 3},
        {"a folder as the last record", [](const fs::path& h) { fs::create_directory(h / "999999999.REC"); },
         3},
        {"a foreign last bitmap", [](const fs::path& h) { std::ofstream(h / "999999999.BIN") << "x"; }, 3},
        {"a record not of the store",
         [](const fs::path& h) { std::ofstream(h / "999999999.REC") << "NUBRIX HISTORY ENTRY\nwhen x\n"; },
         3},
        {"an empty next record", [](const fs::path& h) { std::ofstream(h / "3.REC"); }, 4},
        {"a folder as the next bitmap", [](const fs::path& h) { fs::create_directory(h / "3.BIN"); }, 4},
        {"a complete last entry",
         [](const fs::path& h) {
             // Opening the stream is enough to make the file; both stay empty. With the
             // well-formed record below they make a complete entry, and even that must not lift
             // the next number to a thousand million.
             for (const char* extension : {".BIN", ".INC"})
                 std::ofstream(h / ("999999999" + std::string(extension)));
             std::ofstream(h / "999999999.REC") << "NUBRIX HISTORY ENTRY\nwhen 1\nwhy quit\nfolder /\n";
         },
         3},
    };
    for (const auto& c : cases) {
        const TemporaryFolder place;
        const fs::path history = place.path / "history";
        HistoryStore store(history.string(), HistoryStore::Opening::makeMissing);
        store.add({"1", "1"}, {now, "quit", "/"});
        store.add({"2", "2"}, {now, "quit", "/"});
        // Planted after the store was opened and used, so add has to cope with names that have
        // appeared in the folder since.
        c.plant(history);
        EXPECT_EQ(store.add({"3", "3"}, {now, "quit", "/"}), c.first) << c.name;
        // Reading the pair back shows that the entry got files of its own and did not take over
        // the planted one.
        EXPECT_EQ(store.pair(c.first)->bitmap, "3") << c.name;
        // The number after it follows directly, so a planted name costs one number at most.
        EXPECT_EQ(store.add({"4", "4"}, {now, "quit", "/"}), c.first + 1) << c.name;
    }
}

TEST_F(HistoryStoreTest, WhatTheStoreDidNotMakeIsLeftAlone) {
    HistoryStore store(folder(), HistoryStore::Opening::makeMissing);
    const TemporaryFolder outside;
    outside.write("precious", "keep me");
    const fs::path history = folder();
    // Names of the store's own form, taken by things it did not make, and names of other forms.
    fs::create_symlink(outside.path / "precious", history / "1.REC");
    // A store that opened this name for writing without looking would follow the link and
    // overwrite the file outside.
    fs::create_symlink(outside.path / "precious", history / "2.BIN");
    fs::create_directory(history / "3.INC");
    state.write("nubrix/history/4.REC", "not a record\n");
    state.write("nubrix/history/HERO.BIN", "a user's picture");
    state.write("nubrix/history/05.REC", "a leading zero");
    fs::create_directory(history / "old");
    // Names with 1 to 4 are taken, and "05.REC" does not count because of its leading zero, so
    // these entries get 5 to 214. They share one time, so none is 30 days older than another and
    // none is pruned yet.
    for (int k = 0; k < 210; ++k) store.add({"b", "l"}, {now - 100 * day, "quit", "/"});
    // The first new one is reckoned from the old ones' time; the second prunes them.
    store.add({"b", "l"}, {now, "quit", "/"});
    store.add({"b", "l"}, {now, "quit", "/"});
    // The numbers go past what is there; the pruning removed only the store's own entries.
    const auto numbers = numbersOf(store);
    // The two adds above got 215 and 216. The newest 200 are then 17 to 216, and 5 to 16 were
    // removed.
    ASSERT_EQ(numbers.size(), keptHistoryEntries);
    EXPECT_EQ(numbers.front(), 17u);
    EXPECT_EQ(numbers.back(), 216u);
    // read_symlink looks at the link itself, so this proves that the link was neither replaced nor
    // removed.
    EXPECT_EQ(fs::read_symlink(history / "1.REC"), outside.path / "precious");
    EXPECT_EQ(fs::read_symlink(history / "2.BIN"), outside.path / "precious");
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(history / "3.INC")));
    EXPECT_EQ(state.read("nubrix/history/4.REC"), "not a record\n");
    EXPECT_EQ(state.read("nubrix/history/HERO.BIN"), "a user's picture");
    EXPECT_EQ(state.read("nubrix/history/05.REC"), "a leading zero");
    EXPECT_TRUE(fs::is_directory(history / "old"));
    EXPECT_EQ(outside.read("precious"), "keep me");
}

TEST_F(HistoryStoreTest, ProgramsAddingAtOnceNeverShareANumber) {
    // NOLINTNEXTLINE(bugprone-unused-raii): made for its folder alone
    HistoryStore(folder(), HistoryStore::Opening::makeMissing);
    constexpr int programs = 10;
    // 10 times 15 is 150 entries, below the 200 that are always kept, so pruning cannot disturb
    // the count.
    constexpr int each = 15;
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < programs; ++p) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child has to give up its own copy of the writing end, or its read below would
            // wait for itself and never see the pipe close.
            close(start[1]);
            char go;
            if (read(start[0], &go, 1) != 0) _exit(3);  // all start when the pipe closes
            try {
                HistoryStore store(folder(), HistoryStore::Opening::makeMissing);
                for (int k = 0; k < each; ++k) store.add({std::to_string(p), ""}, {now, "quit", "/"});
            } catch (...) {
                // _exit leaves at once, without unwinding the copied fixture or running on into
                // the parent's checks. The status tells the parent what went wrong: 2 for an
                // exception, 3 for a pipe that did not simply close.
                _exit(2);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    close(start[0]);
    // This was the last writing end the parent held; with it closed the waiting children read the
    // end of the pipe and begin together.
    close(start[1]);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const HistoryStore store(folder());
    // 1 to 150 without a gap: no number was given twice and none was lost.
    EXPECT_EQ(numbersOf(store), range(1, programs * each));
    // The bitmap names the program that wrote it. Finding each name 15 times shows that no entry
    // was overwritten by another program.
    std::multiset<std::string> writers;
    for (const auto& entry : store.entries()) writers.insert(store.pair(entry.number)->bitmap);
    for (int p = 0; p < programs; ++p) EXPECT_EQ(writers.count(std::to_string(p)), std::size_t{each});
}

TEST_F(HistoryStoreTest, AFailureThrowsOneLineAndLeavesNothing) {
    // A relative folder is refused, since it would mean another place after a change of the
    // working directory.
    EXPECT_THROW(HistoryStore("relative/history", HistoryStore::Opening::makeMissing), std::runtime_error);
    state.write("file", "in the way");
    try {
        // NOLINTNEXTLINE(bugprone-unused-raii): only its opening is tried
        HistoryStore((state.path / "file" / "history").string(), HistoryStore::Opening::makeMissing);
        ADD_FAILURE() << "a folder under a file";
    } catch (const std::runtime_error& failure) {
        // The message is the path, a colon and the system's text for the error, without a line
        // end.
        EXPECT_EQ(std::string(failure.what()),
                  (state.path / "file" / "history").string() + ": Not a directory");
    }
    // A store that is not there is empty until something is added.
    EXPECT_TRUE(HistoryStore(folder()).entries().empty());
    // Opened without makeMissing, the store only looks: listing its entries must not create the
    // folder.
    EXPECT_FALSE(fs::exists(folder()));

    // A disk that fills up in the middle of the listing: a file-size limit, in a child process.
    HistoryStore(folder(), HistoryStore::Opening::makeMissing).add({"first", "first"}, {now, "quit", "/"});
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action of this signal ends the process. Ignored, it lets the write fail with
        // an error that the store can report.
        signal(SIGXFSZ, SIG_IGN);
        // 1000 bytes lie between the bitmap's 768 and the listing's 3000, so 2.BIN is written
        // whole and 2.INC fails partway. The hard limit is lowered too, and an ordinary process
        // cannot raise that again, hence the child.
        const rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string message = "no failure";
        try {
            HistoryStore(folder(), HistoryStore::Opening::makeMissing)
                .add({std::string(768, 'b'), std::string(3000, 'l')}, {now, "quit", "/"});
        } catch (const std::runtime_error& failure) {
            message = failure.what();
        }
        [[maybe_unused]] const ssize_t written = write(report[1], message.data(), message.size());
        _exit(0);
    }
    // While the parent holds a writing end the loop below would never see the end of the pipe.
    close(report[1]);
    std::string message;
    char block[512];
    // Reads until the child's exit closes the pipe; a message longer than the block is put
    // together from several reads.
    for (ssize_t count; (count = read(report[0], block, sizeof block)) > 0;)
        message.append(block, static_cast<std::size_t>(count));
    close(report[0]);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(message, folder() + "/2.INC: File too large");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder()))
        names.push_back(entry.path().filename().string());
    // A folder is listed in no particular order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    // The finished 2.BIN has to go along with the broken 2.INC, and no file under another name may
    // stay behind.
    EXPECT_EQ(names, (std::vector<std::string>{"1.BIN", "1.INC", "1.REC"}));
}

}  // namespace
}  // namespace nubrix::posix
