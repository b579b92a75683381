// The host commands' table: what its shortcuts are on each host, that none takes a key the edit
// loop or a prompt means, and that the help, the README, the man page and the page list them as
// the table says.
#include "pc/host_commands.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

namespace nubrix::pc {
namespace {

constexpr MakeCode s = 0x1F, y = 0x15, z = 0x2C, a = 0x1E;

TEST(HostCommands, ChordsGiveTheirCommandsOnBothHosts) {
    const struct {
        MakeCode make;
        HeldModifiers held;
        std::optional<HostCommand> command;
    } cases[] = {
        {z, {.ctrl = true}, HostCommand::undo},
        {z, {.shift = true, .ctrl = true}, HostCommand::redo},
        {y, {.ctrl = true}, HostCommand::redo},
        {s, {.ctrl = true}, HostCommand::save},
        {s, {.shift = true, .ctrl = true}, std::nullopt},
        {z, {}, std::nullopt},
        {z, {.shift = true}, std::nullopt},
        {z, {.ctrl = true, .alt = true}, std::nullopt},
        {z, {.alt = true}, std::nullopt},
        {a, {.ctrl = true}, HostCommand::selectAll},
        {a, {.shift = true, .ctrl = true}, std::nullopt},
        {0xE053, {}, HostCommand::clearSelection},  // Delete
        {0x53, {}, std::nullopt},                   // the keypad's Delete
        {0xE04B, {.ctrl = true}, HostCommand::shiftLeft},
        {0xE04B, {}, std::nullopt},
    };
    for (const CommandHost host : {CommandHost::window, CommandHost::page}) {
        for (const auto& c : cases) EXPECT_EQ(chordCommand(host, c.make, c.held), c.command) << c.make;
    }
    // A key that types is the command of what it types; a capital letter is its small one's
    // unless Shift with it is a command of its own.
    for (const CommandHost host : {CommandHost::window, CommandHost::page}) {
        EXPECT_EQ(typedCommand(host, 'r'), HostCommand::rectangle);
        EXPECT_EQ(typedCommand(host, 'R'), HostCommand::filledRectangle);
        EXPECT_EQ(typedCommand(host, 'b'), HostCommand::pencil);
        EXPECT_EQ(typedCommand(host, 'B'), HostCommand::pencil);
        EXPECT_EQ(typedCommand(host, 'z'), std::nullopt);
        EXPECT_EQ(typedCommand(host, 26), std::nullopt);
    }
    EXPECT_EQ(eventCommand("host:undo"), HostCommand::undo);
    EXPECT_EQ(eventCommand("host:redo"), HostCommand::redo);
    EXPECT_EQ(eventCommand("host:"), std::nullopt);
    EXPECT_EQ(shortcutText(hostCommandRow(HostCommand::redo).window), "Ctrl+Y, Ctrl+Shift+Z");
}

TEST(HostCommands, HostKeysAreNoPcKeysAndEachIsOne) {
    std::set<std::uint8_t> scans;
    for (const HostKey key : {HostKey::undo, HostKey::redo, HostKey::changeStart, HostKey::changeEnd}) {
        const BiosKey bios = biosKey(key);
        EXPECT_EQ(hostKeyOf(bios), key);
        EXPECT_TRUE(isHostKey(bios));
        EXPECT_EQ(bios.character, 0);
        EXPECT_TRUE(scans.insert(bios.scan).second) << int(bios.scan);
        EXPECT_FALSE(isDeliveredScanCode(bios.scan));
        for (const PcKeyRow& row : pcKeyTable()) {
            for (const auto& form : {row.plain, row.shift, row.ctrl, row.alt}) EXPECT_NE(form, bios);
        }
    }
    EXPECT_FALSE(isHostKey({0, 72}));
    EXPECT_FALSE(isHostKey({0xF0, 0}));
    for (const HostCommandRow& row : hostCommandTable()) {
        if (const auto key = hostKey(row.command)) {
            EXPECT_NE(*key, HostKey::changeStart);
            EXPECT_NE(*key, HostKey::changeEnd);
        }
    }
}

// The PC key a shortcut is where it is no command, as the firmware gives it (Alt first, then
// Ctrl, then Shift).
std::optional<BiosKey> pcKeyOf(const Shortcut& shortcut) {
    const Modifier modifier = shortcut.alt     ? Modifier::alt
                              : shortcut.ctrl  ? Modifier::ctrl
                              : shortcut.shift ? Modifier::shift
                                               : Modifier::none;
    return pcKey(shortcut.make, modifier);
}

TEST(HostCommands, NoShortcutTakesAKeyTheEditLoopMeans) {
    // The edit loop's command characters, as its upper-case step leaves them.
    const std::set<int> commandCharacters{'H', 'P', 'K', 'M', 'F', ' ', 13, 27};
    const auto upper = [](int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    std::set<std::tuple<int, MakeCode, bool, bool, bool>> taken;
    for (const HostCommandRow& row : hostCommandTable()) {
        for (const CommandHost host : {CommandHost::window, CommandHost::page}) {
            for (const Shortcut& shortcut : host == CommandHost::window ? row.window : row.page) {
                const std::string name = shortcutText({&shortcut, 1});
                const auto key = pcKeyOf(shortcut);
                if (!key) {
                    // A Ctrl chord the PC's keyboard gives no key for (Ctrl+0, Ctrl+=) is a key
                    // the prompts never see, there as on the PC; anything else must be a PC key.
                    EXPECT_TRUE(shortcut.ctrl && !shortcut.alt) << name << ": no PC key gives it";
                    EXPECT_EQ(chordCommand(host, shortcut.make, {.shift = shortcut.shift, .ctrl = true}),
                              row.command)
                        << name;
                    EXPECT_TRUE(
                        taken.insert({static_cast<int>(host), shortcut.make, shortcut.shift, true, false})
                            .second)
                        << name << " is the shortcut of two commands";
                    continue;
                }
                const bool extended = key->character == 0 || key->character == 224 || key->character == 240;
                const int meant = extended ? key->scan : key->character;
                EXPECT_FALSE(commandCharacters.contains(upper(meant))) << name;
                EXPECT_TRUE(taken
                                .insert({static_cast<int>(host), shortcut.make, shortcut.shift, shortcut.ctrl,
                                         shortcut.alt})
                                .second)
                    << name << " is the shortcut of two commands";
                // Each host finds the command of its shortcut, by the key or by what it types.
                const bool typing = !shortcut.ctrl && !shortcut.alt && !extended && key->character >= 32;
                const auto found =
                    typing
                        ? typedCommand(host, key->character)
                        : chordCommand(host, shortcut.make,
                                       {.shift = shortcut.shift, .ctrl = shortcut.ctrl, .alt = shortcut.alt});
                EXPECT_EQ(found, row.command) << name;
            }
        }
    }
    // The keys the issue named, whatever the table holds: none of them is a command.
    for (const CommandHost host : {CommandHost::window, CommandHost::page}) {
        for (const char c : std::string("HPKMFhpkmf \r\x1B"))
            EXPECT_EQ(typedCommand(host, c), std::nullopt) << c;
        EXPECT_EQ(chordCommand(host, 0x32, {.ctrl = true}), std::nullopt);  // Ctrl+M
        EXPECT_EQ(chordCommand(host, 0x1A, {.ctrl = true}), std::nullopt);  // Ctrl+[
    }
}

std::string sourceFile(const char* path) {
    std::ifstream in(std::string(NUBRIX_SOURCE_DIR) + "/" + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text with every run of white space as one blank.
std::string oneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\t';
        if (blank && (line.empty() || line.back() == ' ')) continue;
        line += blank ? ' ' : c;
    }
    return line;
}

// The page's help lists the table as the program gives it (tests/web/page.test.js holds it to
// --help); its own text names no command by hand.
TEST(HostCommands, TheReadmeTheManPageAndThePageListEveryCommandAsTheTableDoes) {
    const std::string readme = sourceFile("README.md");
    const std::string manual = sourceFile("docs/nubrix.1");
    const std::string page = oneLine(sourceFile("web/index.html"));
    ASSERT_FALSE(readme.empty());
    ASSERT_FALSE(manual.empty());
    ASSERT_FALSE(page.empty());
    EXPECT_NE(page.find("<dl id=\"help-keys\"></dl>"), std::string::npos)
        << "web/index.html: the help's list";
    for (const HostCommandRow& row : hostCommandTable()) {
        const std::string keys = shortcutText(row.window);
        const std::string help(row.help);
        EXPECT_NE(readme.find("\n| " + keys + " | " + help + " |\n"), std::string::npos)
            << "README.md: | " << keys << " | " << help << " |";
        std::string roff;
        for (const char c : help) roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(manual.find("\n.TP\n.B " + keys + "\n" + roff + "\n"), std::string::npos)
            << "docs/nubrix.1: .B " << keys << " / " << roff;
        std::string word(row.label);
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!row.page.empty()) {
            EXPECT_EQ(page.find(shortcutText(row.page) + " " + word), std::string::npos)
                << "web/index.html names " << shortcutText(row.page) << " " << word << " by hand";
        }
    }
}

}  // namespace
}  // namespace nubrix::pc
