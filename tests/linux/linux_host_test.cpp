// The Linux host on real descriptors: pipes and files for the standard streams, a
// pseudo-terminal for the keyboard, and SDL's dummy driver for the window.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "linux/linux_host.h"
#include "support/temporary_folder.h"

namespace nubrix::linux_host {
namespace {

// Bytes that can be had from a descriptor without waiting.
std::string readWaiting(int fd) {
    std::string bytes;
    pollfd waiting{fd, POLLIN, 0};
    // The timeout of 0 makes poll return at once. A pipe that is empty with its writer gone
    // reports POLLHUP without POLLIN, which also ends the loop.
    while (poll(&waiting, 1, 0) == 1 && (waiting.revents & POLLIN) != 0) {
        char block[4096];
        const ssize_t count = read(fd, block, sizeof block);
        // At the end of a file POLLIN may stay set while read returns 0; without this the loop
        // would not end.
        if (count <= 0) break;
        bytes.append(block, static_cast<std::size_t>(count));
    }
    return bytes;
}

// write may take only part of the bytes, so the rest is offered again. A failed ASSERT leaves this
// function alone; the calling test goes on with the failure recorded.
void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = write(fd, bytes.data(), bytes.size());
        ASSERT_GT(count, 0);
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

// Owns both descriptors of a pipe. Copying is forbidden because two owners would close the same
// numbers twice.
class Pipe {
public:
    Pipe() { EXPECT_EQ(pipe(fds_), 0); }
    ~Pipe() {
        closeWriteEnd();
        close(fds_[0]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int readEnd() const { return fds_[0]; }
    int writeEnd() const { return fds_[1]; }
    void put(std::string_view bytes) { writeAll(fds_[1], bytes); }
    std::string take() { return readWaiting(fds_[0]); }
    // May be called again, as the destructor does after a test has closed the end itself. The -1
    // matters: the number could meanwhile belong to another open file.
    void closeWriteEnd() {
        if (fds_[1] >= 0) close(fds_[1]);
        fds_[1] = -1;
    }

private:
    int fds_[2] = {-1, -1};
};

// Standard streams on pipes, as a redirected run has them.
class LinuxHostConsole : public ::testing::Test {
protected:
    Pipe input;
    Pipe output;
    Pipe error;
    // Declared after the pipes it uses: members are destroyed in reverse order, so the descriptors
    // are still open when the console goes and writes what it holds.
    LinuxStreams console{input.readEnd(), output.writeEnd(), error.writeEnd()};
};

TEST_F(LinuxHostConsole, ReadsRedirectedInputToItsEnd) {
    EXPECT_FALSE(console.inputIsTerminal());
    EXPECT_FALSE(console.outputIsTerminal());
    // The length is given because a plain literal would end at its zero byte. Zero and 0xFF are
    // the values most easily mistaken for an end of input.
    input.put(std::string("a\0\xFF", 3));
    // While a write end is open, reading an empty pipe waits. Closing it turns the fourth read
    // into an end instead of a hang.
    input.closeWriteEnd();
    EXPECT_EQ(console.readInputByte(), 'a');
    EXPECT_EQ(console.readInputByte(), 0);
    EXPECT_EQ(console.readInputByte(), 0xFF);
    EXPECT_EQ(console.readInputByte(), std::nullopt);
    // The end can be asked for again and stays the end.
    EXPECT_EQ(console.readInputByte(), std::nullopt);
}

TEST_F(LinuxHostConsole, InputReadyTellsWhetherAByteCanBeHad) {
    EXPECT_FALSE(console.inputReady());
    input.put("q");
    EXPECT_TRUE(console.inputReady());
    // Asking twice gives the same answer, so asking does not use up the byte.
    EXPECT_TRUE(console.inputReady());
    EXPECT_EQ(console.readInputByte(), 'q');
    input.closeWriteEnd();
    // Ready means that a byte can be had. At the end the answer is false, even though a read would
    // return at once with nothing.
    EXPECT_FALSE(console.inputReady());
    EXPECT_EQ(console.readInputByte(), std::nullopt);
}

TEST_F(LinuxHostConsole, OutputWaitsForAFlush) {
    console.writeOutput("hello ");
    console.writeOutput("world\r\n");
    // Nothing may reach the pipe before the flush, and both pieces then arrive as one, in order.
    EXPECT_EQ(output.take(), "");
    console.flushOutput();
    EXPECT_EQ(output.take(), "hello world\r\n");
    // A second flush must not write the same bytes again.
    console.flushOutput();
    EXPECT_EQ(output.take(), "");
}

TEST_F(LinuxHostConsole, OutputIsWrittenBeforeInputIsWaitedFor) {
    console.writeOutput("prompt");
    // Both bytes are in the pipe before the first read, so that read can fetch 'y' along with 'x'.
    // The second half of the test depends on this.
    input.put("xy");
    EXPECT_EQ(console.readInputByte(), 'x');
    EXPECT_EQ(output.take(), "prompt");
    // The next byte is already buffered: nothing is waited for, nothing written.
    console.writeOutput("echo");
    EXPECT_EQ(console.readInputByte(), 'y');
    EXPECT_EQ(output.take(), "");
}

TEST_F(LinuxHostConsole, TheBellRingsOnlyOnATerminal) {
    console.bell();
    // The error stream is a pipe here, so the bell must leave no byte in it.
    EXPECT_EQ(error.take(), "");
}

TEST(LinuxHostConsoleFiles, LongInputAndOutputKeepEveryByteInOrder) {
    const TemporaryFolder folder;
    std::string bytes;
    // The pattern repeats after 251 bytes: 0, 7, 14 and so on to 245, then 1. As 251 is odd, a
    // lost or doubled block whose size is a power of two shifts the pattern and shows up.
    for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 7 % 251);
    folder.write("in", bytes);
    const int inputFd = open((folder / "in").c_str(), O_RDONLY);
    const int outputFd = open((folder / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(inputFd, 0);
    ASSERT_GE(outputFd, 0);
    {
        LinuxStreams console(inputFd, outputFd, outputFd);
        std::string read;
        while (const auto byte = console.readInputByte()) read += static_cast<char>(*byte);
        EXPECT_EQ(read, bytes);
        console.writeOutput("<");
        console.writeOutput(bytes);  // more than the buffer holds
        // One byte at a time after the long piece, so the buffer is filled in both ways and the
        // order must hold across the change.
        for (int i = 0; i < 70000; ++i) console.writeOutput(std::string_view(&bytes[i], 1));
        console.writeOutput(">");
    }  // the console writes what it still holds when it goes
    // The test closes the descriptors itself, and only after the console's last write has gone
    // through them.
    close(inputFd);
    close(outputFd);
    // The file must hold 1 + 200000 + 70000 + 1 = 270002 bytes; the closing ">" shows that the
    // tail was not lost.
    EXPECT_EQ(folder.read("out"), "<" + bytes + bytes.substr(0, 70000) + ">");
}

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
public:
    // Only the pointer to the name is kept, so the name must outlive this object; string literals
    // do. The old value is copied before setenv can make getenv's pointer invalid.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedVariable() {
        // An empty old_ means that the variable was not set, so it is removed and not left as an
        // empty string.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

class LinuxHostDisplay : public ::testing::Test {
protected:
    Pipe input;
    Pipe output;
    // Output and errors share one pipe, so a single take() sees whatever the display wrote to
    // either. The later members depend on the earlier ones, and their order must stay.
    LinuxStreams console{input.readEnd(), output.writeEnd(), output.writeEnd()};
    RawTerminal terminal{input.readEnd()};
    LinuxDisplay display{console, terminal};
};

TEST_F(LinuxHostDisplay, TheDummyDriverRunsTheGraphicsModeWithoutAWindow) {
    // SDL reads this variable when its video part starts, so it has to be set before openWindow().
    const ScopedVariable driver("SDL_VIDEODRIVER", "dummy");
    ASSERT_TRUE(display.openWindow());
    // Opening an open window succeeds again, and so does opening after closeWindow() below.
    EXPECT_TRUE(display.openWindow());
    EXPECT_FALSE(display.showsWindow());
    host::PagePixels page{};
    page[5] = 3;
    display.showPage(page);
    display.closeWindow();
    EXPECT_TRUE(display.openWindow());
    display.restoreStartup();
    EXPECT_FALSE(display.showsWindow());
}

TEST_F(LinuxHostDisplay, ADriverThatCannotStartOpensNoWindow) {
    // SDL has no driver of this name, so its start fails; the display must report that and stay
    // without a window.
    const ScopedVariable driver("SDL_VIDEODRIVER", "no-such-driver");
    EXPECT_FALSE(display.openWindow());
    EXPECT_FALSE(display.showsWindow());
}

TEST_F(LinuxHostDisplay, TextIsNotDrawnWhenOutputIsNoTerminal) {
    host::TextScreen text;
    // 80 * 25 gives 2000 visible characters, so a display that drew them would surely leave bytes
    // in the pipe.
    text.cells.assign(80 * 25, host::TextCell{'X', 7});
    text.cursor = host::CursorShape::underline;
    display.showText(text);
    display.restoreStartup();
    // Drawn text could still be waiting in the console's buffer. Without this flush the pipe would
    // look empty whether or not something was drawn.
    console.flushOutput();
    EXPECT_EQ(output.take(), "");
}

// sym: what the key types in the layout, as SDL reports it.
SDL_Event keyDown(SDL_Scancode scancode, std::uint16_t mods = KMOD_NONE, SDL_Keycode sym = SDLK_UNKNOWN,
                  bool repeat = false) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mods;
    return event;
}

SDL_Event textInput(std::string_view text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // copy() adds no zero byte. Holding back one byte of the zeroed event keeps the text
    // terminated; a longer text is cut off.
    text.copy(event.text.text, sizeof event.text.text - 1);
    return event;
}

// The keyboard fed with window events as SDL reports them.
class LinuxHostWindowKeys : public ::testing::Test {
protected:
    std::vector<pc::BiosKey> keysOf(const std::vector<SDL_Event>& events) {
        // The events are handed over before the first poll, so a key-down and the text that
        // follows it are seen together.
        for (const SDL_Event& event : events) keyboard.takeWindowEvent(event);
        // As the program polls: after a poll that finds no key it shows its page and polls again,
        // which a shortcut waits for, to be decided on that page.
        std::vector<pc::BiosKey> keys;
        // Two empty polls in a row end the loop, and a key in between starts the count again.
        // Stopping at the first empty poll would miss a shortcut that is still held back.
        for (int empty = 0; empty < 2;) {
            if (const auto key = keyboard.takeBiosKey()) {
                keys.push_back(*key);
                empty = 0;
            } else {
                ++empty;
            }
        }
        return keys;
    }

    Pipe input;
    Pipe output;
    LinuxStreams console{input.readEnd(), output.writeEnd(), output.writeEnd()};
    RawTerminal terminal{input.readEnd()};
    LinuxDisplay display{console, terminal};
    LinuxKeyboard keyboard{display, terminal};
};

TEST_F(LinuxHostWindowKeys, KeyDownsAndTextInputsBecomeKeyPresses) {
    // A key is a character and a scan code. Typed text arrives with scan code 0, so 'a' gives
    // {'a', 0}, while Alt+D has no character and gives {0, 32}, 32 being the PC's scan code of D.
    const struct {
        const char* name;
        // The order matters for Right Alt: the text after the key-down decides. Q followed by "@"
        // is AltGr and types {'@', 0}, but D followed by its own letter, or by no text, is Alt and
        // gives {0, 32}.
        std::vector<SDL_Event> events;
        std::vector<pc::BiosKey> keys;
    } cases[] = {
        {"a typed", {keyDown(SDL_SCANCODE_A), textInput("a")}, {{'a', 0}}},
        {"Shift+2 typed", {keyDown(SDL_SCANCODE_2, KMOD_LSHIFT), textInput("@")}, {{'@', 0}}},
        {"with CapsLock", {keyDown(SDL_SCANCODE_A, KMOD_CAPS), textInput("A")}, {{'A', 0}}},
        {"Alt+D", {keyDown(SDL_SCANCODE_D, KMOD_LALT), textInput("d")}, {{0, 32}}},
        {"Ctrl+C", {keyDown(SDL_SCANCODE_C, KMOD_LCTRL | KMOD_NUM), textInput("c")}, {{3, 46}}},
        {"AltGr types its character",
         {keyDown(SDL_SCANCODE_Q, KMOD_RALT, SDLK_q), textInput("@")},
         {{'@', 0}}},
        {"AltGr with a character the PC lacks",
         {keyDown(SDL_SCANCODE_E, KMOD_RALT, SDLK_e), textInput("€")},
         {}},
        {"Right Alt with its letter is Alt",
         {keyDown(SDL_SCANCODE_D, KMOD_RALT | KMOD_RSHIFT, SDLK_d), textInput("D")},
         {{0, 32}}},
        {"Right Alt without text", {keyDown(SDL_SCANCODE_F12, KMOD_RALT, SDLK_F12)}, {{0, 140}}},
        {"Right Alt before another key",
         {keyDown(SDL_SCANCODE_D, KMOD_RALT, SDLK_d), keyDown(SDL_SCANCODE_UP)},
         {{0, 32}, {0, 72}}},
        {"Super+A", {keyDown(SDL_SCANCODE_A, KMOD_LGUI), textInput("a")}, {}},
        {"only the text right after the key is hidden",
         {keyDown(SDL_SCANCODE_D, KMOD_LALT), textInput("d"), textInput("x")},
         {{0, 32}, {'x', 0}}},
        {"key repeat",
         {keyDown(SDL_SCANCODE_UP), keyDown(SDL_SCANCODE_UP, KMOD_NONE, SDLK_UP, true)},
         {{0, 72}, {0, 72}}},
        {"a composed character", {textInput("é")}, {{130, 0}}},
        {"characters without a code are dropped", {textInput("a€b")}, {{'a', 0}, {'b', 0}}},
        {"Enter and Esc", {keyDown(SDL_SCANCODE_RETURN), keyDown(SDL_SCANCODE_ESCAPE)}, {{13, 28}, {27, 1}}},
        {"Alt+Enter is the host's", {keyDown(SDL_SCANCODE_RETURN, KMOD_LALT)}, {}},
        {"Ctrl+Pause is Break", {keyDown(SDL_SCANCODE_PAUSE, KMOD_RCTRL)}, {{0, 0}}},
        {"Alt+] comes through for the screen to drop",
         {keyDown(SDL_SCANCODE_RIGHTBRACKET, KMOD_LALT), textInput("]")},
         {{0, 27}}},
    };
    // The rows share one keyboard, so a key or a held-back shortcut left over from one row would
    // appear in the next; keysOf() drains them.
    for (const auto& c : cases) EXPECT_EQ(keysOf(c.events), c.keys) << c.name;
}

TEST_F(LinuxHostWindowKeys, TheCloseButtonEndsTheProgram) {
    EXPECT_FALSE(keyboard.endRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // The close button arrives as an SDL_QUIT event, which is remembered as a request to end.
    keyboard.takeWindowEvent(quit);
    EXPECT_TRUE(keyboard.endRequested());
}

// A pseudo-terminal: the test types on its master side, the keyboard reads its other side.
class LinuxHostTerminalKeys : public ::testing::Test {
protected:
    LinuxHostTerminalKeys() {
        // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling
        // terminal, here and for the other side below.
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master_, 0);
        EXPECT_EQ(grantpt(master_), 0);
        // The other side can be opened only after grantpt and unlockpt, so these steps keep their
        // order.
        EXPECT_EQ(unlockpt(master_), 0);
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        EXPECT_GE(slave_, 0);
        // Terminals start in canonical mode with echo, as a shell leaves them.
        termios mode{};
        tcgetattr(slave_, &mode);
        // The flags are set explicitly, so the tests can check that these very ones go off and
        // come back, whatever the system's defaults are.
        mode.c_lflag |= ECHO | ICANON | ISIG;
        mode.c_iflag |= ICRNL;
        tcsetattr(slave_, TCSANOW, &mode);
    }
    ~LinuxHostTerminalKeys() override {
        // Runs after the test's own locals are gone, so a RawTerminal on this descriptor can still
        // put the old mode back.
        close(slave_);
        close(master_);
    }

    void type(std::string_view bytes) { writeAll(master_, bytes); }

    // Waits until that many keys have come, however the bytes were split on the way.
    std::vector<pc::BiosKey> keys(LinuxKeyboard& keyboard, std::size_t count) {
        std::vector<pc::BiosKey> taken;
        // Waits without a time limit, so asking for more keys than were typed would hang. Keys
        // beyond the count that are already there are returned too, and the comparison then
        // notices them.
        while (taken.size() < count) {
            keyboard.waitForInput(-1);
            while (const auto key = keyboard.takeBiosKey()) taken.push_back(*key);
        }
        return taken;
    }

    termios mode() const {
        termios current{};
        // Read afresh from the terminal at each call, so the tests see the mode in force and not a
        // remembered one.
        tcgetattr(slave_, &current);
        return current;
    }

    int master_ = -1;
    int slave_ = -1;
    Pipe output;
};

TEST_F(LinuxHostTerminalKeys, RawModeUntilRestored) {
    RawTerminal terminal(slave_);
    ASSERT_TRUE(terminal.active());
    // With ISIG off, Ctrl+C arrives as byte 3 and sends no signal; with ICANON off, bytes arrive
    // without waiting for Enter.
    EXPECT_EQ(mode().c_lflag & (ECHO | ICANON | ISIG), 0u);
    // With ICRNL off, Enter stays 13 and does not become 10; with IXON off, Ctrl+S and Ctrl+Q
    // arrive as bytes.
    EXPECT_EQ(mode().c_iflag & (ICRNL | IXON), 0u);
    terminal.restore();
    EXPECT_FALSE(terminal.active());
    EXPECT_EQ(mode().c_lflag & (ECHO | ICANON | ISIG), tcflag_t{ECHO | ICANON | ISIG});
    EXPECT_EQ(mode().c_iflag & ICRNL, tcflag_t{ICRNL});
}

TEST_F(LinuxHostTerminalKeys, SequencesAndBytesBecomeKeysWithoutEcho) {
    LinuxStreams console(slave_, output.writeEnd(), output.writeEnd());
    RawTerminal terminal(slave_);
    LinuxDisplay display(console, terminal);
    LinuxKeyboard keyboard(display, terminal);
    // In order: cursor up, q, Ctrl+C, Enter, Ctrl with cursor right, and Backspace as byte 0x7F,
    // which must come out as character 8. Unlike text in the window, the q here carries its scan
    // code, 16.
    type("\x1b[Aq\x03\r\x1b[1;5C\x7f");
    const std::vector<pc::BiosKey> expected{{0, 72}, {'q', 16}, {3, 46}, {13, 28}, {0, 116}, {8, 14}};
    EXPECT_EQ(keys(keyboard, expected.size()), expected);
    // Echoed bytes would come back on the master side, where the test typed them.
    EXPECT_EQ(readWaiting(master_), "");  // no echo
    // ESC also starts the sequences above, so a lone one becomes the Esc key only because nothing
    // follows it.
    type("\x1b");
    EXPECT_EQ(keys(keyboard, 1), (std::vector<pc::BiosKey>{{27, 1}}));
}

TEST_F(LinuxHostTerminalKeys, ThePauseThrowsAwayWhatWasTyped) {
    LinuxStreams console(slave_, output.writeEnd(), output.writeEnd());
    RawTerminal terminal(slave_);
    LinuxDisplay display(console, terminal);
    LinuxKeyboard keyboard(display, terminal);
    type("abc");
    // Makes sure that typed bytes have reached the keyboard's side; otherwise the pause could find
    // nothing to throw away.
    keyboard.waitForInput(-1);
    keyboard.pauseDiscardingKeys(0);
    EXPECT_EQ(keyboard.takeBiosKey(), std::nullopt);
    // A key typed after the pause must still come through, so the discarding ends with the call.
    type("d");
    EXPECT_EQ(keys(keyboard, 1), (std::vector<pc::BiosKey>{{'d', 32}}));
}

TEST_F(LinuxHostTerminalKeys, RestoringTheDisplayPutsTheTerminalBack) {
    LinuxStreams console(slave_, output.writeEnd(), output.writeEnd());
    RawTerminal terminal(slave_);
    LinuxDisplay display(console, terminal);
    // The terminal is not restored directly here: the display has to do it as part of its own
    // restoring.
    display.restoreStartup();
    EXPECT_FALSE(terminal.active());
    EXPECT_NE(mode().c_lflag & ECHO, 0u);
}

// Signals act on the whole process: each test runs in a child of its own.
class LinuxHostSignals : public ::testing::Test {
protected:
    // In the "threadsafe" style the child runs the test program anew up to the statement, instead
    // of going on from a bare fork. Handlers installed there do not touch the test process.
    LinuxHostSignals() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(LinuxHostSignals, TermAndHangUpAskForTheEnd) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        // The handler has run by the time raise returns, so no wait is needed. Exit code 3 means
        // that the request was absent before the signal and present after it. A child killed by
        // the signal has no exit code and fails as well.
        EXPECT_EXIT(
            {
                installSignalHandlers();
                Pipe input;
                LinuxStreams console(input.readEnd(), input.writeEnd(), input.writeEnd());
                RawTerminal terminal(input.readEnd());
                LinuxDisplay display(console, terminal);
                LinuxKeyboard keyboard(display, terminal);
                const bool before = keyboard.endRequested();
                std::raise(signal);
                std::exit(!before && keyboard.endRequested() ? 3 : 4);
            },
            ::testing::ExitedWithCode(3), "")
            << signal;
    }
}

TEST_F(LinuxHostSignals, InterruptIsIgnored) {
    // SIGINT would end the process by default. Code 3 therefore shows two things: the child lived
    // on, and the signal was not taken as a request to stop, which would give 4.
    EXPECT_EXIT(
        {
            installSignalHandlers();
            std::raise(SIGINT);
            std::exit(stopSignalled() ? 4 : 3);
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace nubrix::linux_host
