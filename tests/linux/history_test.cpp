// The history on Linux: where it lies, the braille picture, the older rescue folder taken over,
// and the commands that list, show and restore entries.
#include "linux/history.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "picture/picture_format.h"
#include "support/process_runner.h"
#include "support/temporary_folder.h"

namespace nubrix::linux_host {
namespace {

namespace fs = std::filesystem;

// Sets variables for one test and puts them back after it.
class Environment {
public:
    // The first call for a name records the value from before the test. A later call must leave
    // that record alone, or the destructor would put back a test's value instead of the original.
    void set(const std::string& name, const char* value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            // The value is copied because the pointer from getenv may stop being valid once setenv
            // runs. A variable that was not set is recorded as nullopt, which keeps it apart from
            // one set to an empty string.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        // A null value removes the variable, which the code under test may treat differently from
        // an empty one.
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }
    ~Environment() {
        // Names passed to set() are put back here, also when a failed ASSERT leaves the test
        // early.
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// A relative XDG_STATE_HOME gives way to HOME, and a relative HOME to the password entry. Since
// that entry depends on the machine, such rows name no folder and their result is checked only for
// its form.
TEST(HistoryPlace, OnlyAnAbsolutePathIsTaken) {
    const struct {
        const char* state;
        const char* home;
        const char* folder;  // nothing: the password entry's home decides
    } cases[] = {
        {"/var/state", "/home/someone", "/var/state/nubrix/history"},
        {"relative/state", "/home/someone", "/home/someone/.local/state/nubrix/history"},
        {nullptr, "/home/someone", "/home/someone/.local/state/nubrix/history"},
        {"", "relative/home", nullptr},
        {"relative/state", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // Made inside the loop, so the variables are put back after each row and no row sees those
        // of the row before.
        Environment environment;
        environment.set("XDG_STATE_HOME", c.state);
        environment.set("HOME", c.home);
        std::string folder;
        try {
            folder = historyFolder();
        } catch (const std::runtime_error&) {
            EXPECT_FALSE(c.folder);  // a password entry without an absolute home: no history
            continue;
        }
        EXPECT_EQ(folder.front(), '/') << folder;
        if (c.folder) {
            EXPECT_EQ(folder, c.folder);
        }
        EXPECT_EQ(folder.find("relative"), std::string::npos) << folder;
        // "history" has seven characters: "/var/state/nubrix/history" is cut to
        // "/var/state/nubrix/" and becomes "/var/state/nubrix/rescue". The two folders must stay
        // neighbours.
        EXPECT_EQ(rescueFolder(), folder.substr(0, folder.size() - 7) + "rescue");
    }
}

TEST(HistoryBraille, EachCharacterIsTwoByFourPixels) {
    Bitmap bitmap{};
    // The four pixels lie in the first and last cells and in a neighbour, so a swapped axis, a
    // wrong dot order or an offset of one cell shows up.
    setBitmapPixel(bitmap, 0, 0, true);    // dot 1 of the first cell
    setBitmapPixel(bitmap, 1, 3, true);    // dot 8 of the first cell
    setBitmapPixel(bitmap, 95, 63, true);  // dot 8 of the last cell
    setBitmapPixel(bitmap, 2, 2, true);    // dot 3 of the second cell
    const std::string text = brailleText(std::string(bitmap.begin(), bitmap.end()));
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        // The last line needs its newline too. Leaving the test here also keeps the loop finite:
        // npos + 1 is 0, so the search would start over.
        ASSERT_NE(end, std::string::npos);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The picture is 96 by 64 pixels: 64 / 4 gives 16 lines and 96 / 2 gives 48 cells in a line.
    ASSERT_EQ(lines.size(), 16u);
    for (const std::string& line : lines) EXPECT_EQ(line.size(), 48u * 3) << line;  // 3 UTF-8 bytes each
    // A cell is U+2800 plus one bit for each lit dot. Dots 1 and 8 give 0x01 + 0x80, hence U+2881;
    // dot 3 gives 0x04, hence U+2804. Two cells take six bytes.
    EXPECT_EQ(lines[0].substr(0, 6), "\u2881\u2804");
    // The last of 48 cells starts at byte 47 * 3 = 141, and its dot 8 alone gives U+2880.
    EXPECT_EQ(lines[15].substr(47 * 3), "\u2880");
    EXPECT_EQ(lines[8], [] {
        std::string blank;
        for (int k = 0; k < 48; ++k) blank += "\u2800";
        return blank;
    }());
    // Bytes missing from a short file are unlit.
    EXPECT_EQ(brailleText("\xFF").substr(0, 12), "\u2809\u2809\u2809\u2809");
}

TEST(HistoryRescues, ThePairsBecomeEntriesOldestFirstAndNothingElseMoves) {
    const TemporaryFolder state;
    const fs::path rescues = state.path / "rescue";
    fs::create_directory(rescues);
    // Three pairs of one second: -10 after -2, as their numbers go.
    for (const char* stem :
         {"20261222-090507-10", "20261222-090507", "20261222-090507-2", "20261221-235959"}) {
        // The stem itself serves as the bitmap's bytes, so an entry's content later tells which
        // pair it came from.
        state.write(std::string("rescue/") + stem + ".BIN", stem);
        state.write(std::string("rescue/") + stem + ".INC", std::string(stem) + " listing");
    }
    state.write("rescue/NOTES.TXT", "mine");
    state.write("rescue/20261223-101010.BIN", "a bitmap without its listing");
    // The history folder does not exist yet at this point; only the rescue folder was made.
    posix::HistoryStore store((state.path / "history").string(), posix::HistoryStore::Opening::makeMissing);
    takeOverRescues(rescues.string(), store);
    std::vector<std::string> moved;
    for (const auto& entry : store.entries()) {
        EXPECT_EQ(entry.record.why, "rescue");
        moved.push_back(store.pair(entry.number)->bitmap);
        // The listing must carry the same stem as the bitmap, which shows that no entry mixes the
        // halves of two pairs.
        EXPECT_EQ(store.pair(entry.number)->listing, moved.back() + " listing");
    }
    // Sorted as text, "-10" would come before "-2". The expected order takes the suffix as a
    // number and puts the stem without one first within its second.
    EXPECT_EQ(moved, (std::vector<std::string>{"20261221-235959", "20261222-090507", "20261222-090507-2",
                                               "20261222-090507-10"}));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(rescues))
        left.push_back(entry.path().filename().string());
    // A directory is read in no fixed order, so the names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"20261223-101010.BIN", "NOTES.TXT"}));
    // Once, and only once: a second look moves nothing again; an empty folder goes.
    takeOverRescues(rescues.string(), store);
    EXPECT_EQ(store.entries().size(), 4u);
    fs::remove(rescues / "NOTES.TXT");
    fs::remove(rescues / "20261223-101010.BIN");
    takeOverRescues(rescues.string(), store);
    EXPECT_FALSE(fs::exists(rescues));
}

// Only names of the rescue form move; every pair moves, however many, and the next entry prunes
// none of them.
TEST(HistoryRescues, StrayNamesStayAndNoCountOfPairsIsPruned) {
    const TemporaryFolder state;
    const fs::path rescues = state.path / "rescue";
    fs::create_directory(rescues);
    constexpr int pairs = 250;  // more than the pruning's count
    for (int k = 1; k <= pairs; ++k) {
        // The first pair of a second has no suffix and the next one has "-2", so k runs over
        // "20240101-120000", "20240101-120000-2" and on to "-250". A suffix of 1 does not occur,
        // which is why "-1" is among the strays.
        const std::string stem = "20240101-120000" + (k == 1 ? std::string() : "-" + std::to_string(k));
        state.write("rescue/" + stem + ".BIN", std::to_string(k));
        state.write("rescue/" + stem + ".INC", "listing");
    }
    // Each name misses the form in one way: no digits after the dash, a leading zero, the number
    // 1, a dash in the wrong place, month 13, hour 25, a letter, and a number of seven digits.
    const std::vector<std::string> strays = {
        "20240101-120000-", "20240101-120000-01", "20240101-120000-1",  "2024010-1120000",
        "20241301-120000",  "20240101-250000",    "20240101-120000-x2", "20240101-120000-1234567"};
    for (const std::string& stem : strays) {
        // Both files are there for each stray, so it can be left behind only because of its name,
        // not for want of its other half.
        state.write("rescue/" + stem + ".BIN", "stray");
        state.write("rescue/" + stem + ".INC", "stray");
    }
    posix::HistoryStore store((state.path / "history").string(), posix::HistoryStore::Opening::makeMissing);
    takeOverRescues(rescues.string(), store);
    // This entry comes after the takeover, since adding is what could prune; 250 pairs and this
    // one must leave 251 entries.
    store.add({"new", "new"}, {std::time(nullptr), "quit", "/"});
    const auto entries = store.entries();
    ASSERT_EQ(entries.size(), std::size_t{pairs + 1});
    // Pair k was written with the text k, so entry k holding it shows both that the pair survived
    // and that the numbers follow the order of the names.
    for (int k = 1; k <= pairs; ++k)
        EXPECT_EQ(store.pair(static_cast<std::uint32_t>(k))->bitmap, std::to_string(k));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(rescues)) left.push_back(entry.path().stem().string());
    std::sort(left.begin(), left.end());
    // The .BIN and .INC of a stray give the same stem. unique() drops only neighbours that are
    // equal, so the sort has to come first.
    left.erase(std::unique(left.begin(), left.end()), left.end());
    std::vector<std::string> expected = strays;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

// Runs the real program in the folder start, with its history under state. Tests put entries in
// through add(), which uses the store directly, then look at what the program prints, its exit
// code and the files it leaves in start.
class HistoryCommands : public ::testing::Test {
protected:
    testing::ProcessResult run(std::vector<std::string> arguments) const {
        testing::RunOptions options;
        // Points the program at the test's own history, so the one of the user running the tests
        // is neither read nor changed.
        options.environment["XDG_STATE_HOME"] = state.path.string();
        options.arguments = std::move(arguments);
        return testing::runNubrix(start.path, "", options);
    }
    void add(const std::string& why, const Bitmap& bitmap) const {
        // The store lives only for this call, so it is closed again before the program opens the
        // same folder. The path must match what the program derives from XDG_STATE_HOME.
        posix::HistoryStore store((state.path / "nubrix" / "history").string(),
                                  posix::HistoryStore::Opening::makeMissing);
        store.add({std::string(bitmap.begin(), bitmap.end()), listingText(bitmap)},
                  {1'800'000'000, why, "/pics"});
    }
    TemporaryFolder start;
    TemporaryFolder state;
};

TEST_F(HistoryCommands, ListShowAndRestore) {
    // With no history folder made yet, the list is empty and not an error message on the output.
    EXPECT_EQ(run({"--history"}).output, "");
    Bitmap first{};
    // One picture has a bit in its first byte and the other in its last, so the two entries cannot
    // be taken for each other.
    first[0] = 0x80;
    Bitmap second{};
    second[767] = 0x01;
    add("quit", first);
    add("replaced GFX\\HERO", second);
    const auto listed = run({"--history"});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_TRUE(listed.output.starts_with("1  ")) << listed.output;
    // The text searched for runs from the end of entry 1 into the start of entry 2, which also
    // fixes their order. What stands between number and reason is left unchecked.
    EXPECT_NE(listed.output.find("  quit  /pics\n2  "), std::string::npos) << listed.output;
    EXPECT_TRUE(listed.output.ends_with("  replaced GFX\\HERO  /pics\n")) << listed.output;

    const auto shown = run({"--show", "1"});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_EQ(shown.output, brailleText(std::string(first.begin(), first.end())));
    // Only entries 1 and 2 exist, so 3 is the first number past the end.
    EXPECT_EQ(run({"--show", "3"}).exitCode, 1);

    // The first free RESTORE name, then a name of one's own; a name in use (in any case) is refused.
    start.write("restore1.inc", "someone's");
    // RESTORE1 counts as taken although only its listing exists, and in small letters: one file of
    // the pair is enough to pass over the name.
    EXPECT_EQ(run({"--restore", "2"}).output, "nubrix: entry 2 is now RESTORE2.BIN and RESTORE2.INC\n");
    EXPECT_EQ(start.read("RESTORE2.BIN"), std::string(second.begin(), second.end()));
    EXPECT_EQ(start.read("RESTORE2.INC"), listingText(second));
    EXPECT_EQ(run({"--restore", "1", "hero"}).exitCode, 0);
    EXPECT_EQ(start.read("HERO.BIN"), std::string(first.begin(), first.end()));
    // The refused runs ask for entry 2, while HERO.BIN holds entry 1. An overwrite would therefore
    // change its bytes, which are compared after the loop.
    for (const char* taken : {"HERO", "hero", "Restore1"}) {
        const auto refused = run({"--restore", "2", taken});
        EXPECT_EQ(refused.exitCode, 1) << taken;
        EXPECT_NE(refused.errors.find("is there already; nothing was written"), std::string::npos)
            << refused.errors;
    }
    EXPECT_EQ(start.read("HERO.BIN"), std::string(first.begin(), first.end()));
    EXPECT_EQ(start.read("restore1.inc"), "someone's");
    // Only a plain name of this folder, as the editor takes it: no path, no device, nothing it
    // could not load back.
    fs::create_directory(start.path / "sub");
    // Counted after "sub" is made, so the later comparison notices a file that a refused name left
    // behind here.
    const auto before = std::distance(fs::directory_iterator(start.path), {});
    for (const char* bad : {"GFX\\HERO", "sub/HERO", "/tmp/HERO", "../HERO", "A.B", "TOOLONGNAME",
                            "caf\u00e9", " ", "x y", "HERO ", "", "KYBD:", "SCRN:", "A\x1b[2J"}) {
        const auto refused = run({"--restore", "1", bad});
        EXPECT_EQ(refused.exitCode, 1) << bad;
        EXPECT_NE(refused.errors.find("is not a name of one to eight letters, digits, _ or -"),
                  std::string::npos)
            << refused.errors;
        // The last bad name holds an escape sequence that clears a terminal's screen. The message
        // quotes the name, so the raw ESC byte must not come through.
        EXPECT_EQ(refused.errors.find('\x1b'), std::string::npos) << refused.errors;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(start.path), {}), before);
    // The count above does not go down into folders, so a file written through "sub/HERO" has to
    // be looked for here.
    EXPECT_TRUE(fs::is_empty(start.path / "sub"));
    // Exactly eight characters, with both _ and - among them: the longest name that is still
    // taken.
    EXPECT_EQ(run({"--restore", "1", "my_pic-2"}).output,
              "nubrix: entry 1 is now MY_PIC-2.BIN and MY_PIC-2.INC\n");
}

// In a folder that cannot be read, --restore says so in one line, where every name looked taken
// and it looked for a free one for ever. Root reads every folder: it runs without that power.
TEST_F(HistoryCommands, AFolderThatCannotBeReadIsOneLine) {
    const bool root = geteuid() == 0;
    if (root && std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "no setpriv";
    // Entry 1 exists, so the unreadable folder is the only reason left for --restore 1 to fail.
    add("quit", Bitmap{});
    const fs::path shut = start.path / "shut";
    fs::create_directory(shut);
    const std::string errors = (start.path / "errors").string();
    // The shell enters the folder before taking its rights away, since it could not enter it
    // afterwards. A program that does not end is stopped by timeout after 60 seconds with status
    // 124, so the test fails instead of hanging.
    const std::string command = "cd '" + shut.string() + "' && chmod 0 . && XDG_STATE_HOME='" +
                                state.path.string() + "' exec timeout 60 " +
                                (root ? "setpriv --inh-caps=-all --bounding-set=-all " : "") + NUBRIX_BINARY +
                                " --restore 1 2>'" + errors + "'";
    const int status = std::system(command.c_str());
    // The rights come back before the first ASSERT, which may leave the test, and before
    // is_empty(), which has to read the folder.
    fs::permissions(shut, fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(start.read("errors"),
              "nubrix: this folder cannot be read: Permission denied; nothing was written\n");
    EXPECT_TRUE(fs::is_empty(shut));
}

// A name, a reason or a folder holding control characters shows them escaped, never raw.
TEST_F(HistoryCommands, ControlCharactersAreShownEscaped) {
    Bitmap picture{};
    add("replaced \x1b[31mRED\x9b", picture);
    posix::HistoryStore store((state.path / "nubrix" / "history").string(),
                              posix::HistoryStore::Opening::makeMissing);
    // This store stays open while the program lists the same history, so the listing has to work
    // beside it.
    store.add({"b", "l"}, {1'800'000'000, "quit", "/pics\nline\x07\u009b"});
    const auto listed = run({"--history"});
    EXPECT_EQ(listed.exitCode, 0);
    // The lone byte 0x9B is not valid UTF-8, yet it is a control code to some terminals, so it is
    // escaped as a byte of its own.
    EXPECT_NE(listed.output.find("  replaced \\x1B[31mRED\\x9B  /pics\n"), std::string::npos)
        << listed.output;
    // U+009B is stored as the two bytes C2 9B, and both are shown escaped. The newline in the
    // folder becomes \x0A, so one entry stays on one line.
    EXPECT_NE(listed.output.find("  quit  /pics\\x0Aline\\x07\\xC2\\x9B\n"), std::string::npos)
        << listed.output;
    // Newline is not in this list because it rightly ends each line of the output.
    for (const char raw : {'\x1b', '\x07', '\x9b'}) EXPECT_EQ(listed.output.find(raw), std::string::npos);
}

// The desktop's launch: in the home folder, and a message stays on the terminal until a key.
TEST(HistoryDesktop, ALaunchStartsAtHomeAndWaitsAfterAMessage) {
    const TemporaryFolder home;
    const TemporaryFolder start;
    testing::RunOptions options;
    options.inputOnTerminal = true;
    options.arguments = {"--desktop"};
    // An empty XDG_STATE_HOME counts as none, so the history lands below HOME, where the store is
    // opened at the end.
    options.environment = {{"HOME", home.path.string()}, {"XDG_STATE_HOME", ""}};
    {
        testing::NubrixProcess blank(start.path, "", options);
        blank.waitForRawMode();
        blank.type(std::string(testing::terminalEsc) + "Q");
        const auto result = blank.finish();  // no message: no wait
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.output.find("Press a key"), std::string::npos);
    }
    testing::NubrixProcess drawn(start.path, "", options);
    drawn.waitForRawMode();
    drawn.type(" " + std::string(testing::terminalEsc) + "Q");
    // The closing key is typed only once the prompt has been read, so it answers the prompt and is
    // not taken by the editor.
    drawn.readUntil("Press a key to close this window.");
    drawn.type("x");
    const auto result = drawn.finish();
    EXPECT_EQ(result.exitCode, 0);
    // Run from the home folder, where the launch ran.
    const std::string again =
        "cd " + fs::canonical(home.path).string() + " && " + fs::canonical(NUBRIX_BINARY).string();
    // The expected text uses canonical paths, because a temporary folder may be reached through a
    // symbolic link.
    EXPECT_EQ(result.errors, "nubrix: the unsaved picture is in the history: " + again +
                                 " --resume 1 to edit it, " + again + " --restore 1 for its files\n");
    const posix::HistoryStore store((home.path / ".local/state/nubrix/history").string());
    ASSERT_EQ(store.entries().size(), 1u);
    EXPECT_EQ(store.entries()[0].record.folder, fs::canonical(home.path).string());
    // The program was started in this folder but had to move to the home folder, so nothing may be
    // left here.
    EXPECT_TRUE(fs::is_empty(start.path));
}

}  // namespace
}  // namespace nubrix::linux_host
