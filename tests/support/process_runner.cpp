/*
 * Starts the built program, or a shell command in its place, as a child process whose standard
 * streams are files, a pipe or a pseudo-terminal, and collects its exit code and output. The
 * constructor prepares everything before the fork, and the child rewires its own streams and then
 * calls exec. Terminal or pipe output gathers in output_ through readSome, which readUntil, finish
 * and finishTyping share, while file output is read back only after the end. finish drains the
 * output before it reaps the process, and reaping can happen only once. The destructor kills and
 * reaps a process that was not finished.
 */
#include "support/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "support/temporary_folder.h"

namespace nubrix::testing {

NubrixProcess::NubrixProcess(const std::filesystem::path& folder, const std::string& input,
                             const RunOptions& options)
    : streams_(std::make_unique<TemporaryFolder>()) {
    streams_->write("stdin", input);
    // A relative inputFile is resolved against the test's own current folder, since the child
    // opens it before its chdir.
    const std::string inPath = options.inputFile.empty() ? (*streams_ / "stdin").string() : options.inputFile;
    const std::string outPath = (*streams_ / "stdout").string();
    const std::string errorPath = (*streams_ / "stderr").string();
    const bool onTerminal = options.outputOnTerminal || options.inputOnTerminal;

    int slave = -1;
    if (onTerminal && openpty(&terminal_, &slave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("no pseudo-terminal");
    if (onTerminal) {
        // The program gets the terminal's other side as its streams and nothing else.
        fcntl(terminal_, F_SETFD, FD_CLOEXEC);
        fcntl(slave, F_SETFD, FD_CLOEXEC);
    }
    // Set before the fork, so the program finds this mode from its first instruction. It needs a
    // terminal opened above: without one slave is -1 and the calls change nothing.
    if (options.terminalRawAtStart) {
        termios mode{};
        tcgetattr(slave, &mode);
        cfmakeraw(&mode);
        tcsetattr(slave, TCSANOW, &mode);
    }
    int pipeEnds[2] = {-1, -1};
    if ((options.outputToPipe || options.outputClosed) && pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe");

    // The pointers refer to strings owned by options, which outlive this constructor. execv needs
    // the list to end in a null pointer.
    std::vector<char*> arguments{const_cast<char*>(NUBRIX_BINARY)};
    for (const std::string& argument : options.arguments)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    child_ = fork();
    if (child_ < 0) throw std::runtime_error("fork failed");
    if (child_ == 0) {
        // The new session has no controlling terminal, and only a session leader may take one with
        // TIOCSCTTY, so this comes first.
        setsid();
        if (options.controllingTerminal && ioctl(slave, TIOCSCTTY, 0) != 0) _exit(249);
        // The descriptors opened here are close-on-exec, but the copies dup2 makes on 0, 1 and 2
        // are not, so those three alone pass to the program.
        const int in = options.inputOnTerminal ? slave : open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
        int out = -1;
        // A pipe wins over the terminal. With only inputOnTerminal set, output still goes to the
        // terminal, which is how that option implies the other.
        if (pipeEnds[1] >= 0) {
            out = pipeEnds[1];
        } else if (onTerminal) {
            out = slave;
        } else {
            out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        }
        // Sharing the descriptor also shares its file offset, so the two streams append in turn.
        // Opening the same file twice would let them overwrite each other.
        const int errors = options.errorsWithOutput
                               ? out
                               : open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (in < 0 || out < 0 || errors < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(errors, 2) < 0 ||
            chdir(folder.c_str()) != 0)
            _exit(250);
        // Limits last through exec. The limit also covers the stdout and stderr files, and a write
        // past it raises SIGXFSZ, which by default ends the program.
        if (options.fileSizeLimit > 0) {
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                               static_cast<rlim_t>(options.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // Set before the loop, so that options.environment can replace or remove it.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        for (const auto& [name, value] : options.environment) {
            if (value.empty()) {
                unsetenv(name.c_str());
            } else {
                setenv(name.c_str(), value.c_str(), 1);
            }
        }
        // A signal's core dump would land in the start folder.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        if (!options.shellCommand.empty()) {
            execl("/bin/sh", "sh", "-c", options.shellCommand.c_str(), static_cast<char*>(nullptr));
        } else {
            execv(NUBRIX_BINARY, arguments.data());
        }
        // Reached only when exec failed. _exit skips the exit handlers and the unflushed buffers
        // the child copied from the test. The codes 249, 250 and 251 tell which step of the start
        // failed.
        _exit(251);
    }
    exitWatch_ = static_cast<int>(syscall(SYS_pidfd_open, child_, 0));
    // The destructor does not run for a constructor that throws, so the child must be killed and
    // reaped here.
    if (exitWatch_ < 0) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
        throw std::runtime_error("no descriptor for the process");
    }
    // While the parent held the slave or the writing end open, a read on the other side would
    // never report the end of the output.
    if (slave >= 0) close(slave);
    if (pipeEnds[1] >= 0) close(pipeEnds[1]);
    // With no reader left, the program's writes to standard output fail with EPIPE or raise
    // SIGPIPE. outputPipe_ stays -1, so nothing is read from it.
    if (options.outputClosed) {
        close(pipeEnds[0]);
    } else {
        outputPipe_ = pipeEnds[0];
    }
}

NubrixProcess::~NubrixProcess() {
    if (!finished_) {
        // SIGKILL cannot be caught, so the wait that follows ends. The members, streams_ among
        // them, are destroyed only after this body.
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    if (terminal_ >= 0) close(terminal_);
    if (outputPipe_ >= 0) close(outputPipe_);
    close(exitWatch_);
}

// The master reports the settings of the terminal's other side, so the test can watch the
// program's mode from here. A terminal that started raw satisfies this at once, whatever the
// program has done. 6000 tries of 10 ms bound the wait at about a minute.
void NubrixProcess::waitForRawMode() const {
    // A bounded wait on a condition: the program's first act is to take its terminal.
    for (int tries = 0; tries < 6000; ++tries) {
        termios mode{};
        if (tcgetattr(terminal_, &mode) == 0 && (mode.c_lflag & (ICANON | ECHO)) == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("the program never put its terminal in raw mode");
}

void NubrixProcess::type(std::string_view keys) const {
    while (!keys.empty()) {
        // A write may take only some of the keys: if 4 of 10 go through, the loop goes on with the
        // other 6.
        const ssize_t n = write(terminal_, keys.data(), keys.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("the terminal takes no keys");
        keys.remove_prefix(static_cast<std::size_t>(n));
    }
}

namespace {

using Clock = std::chrono::steady_clock;

// Every wait on the program is bounded only against a hang.
constexpr auto hangLimit = std::chrono::minutes(1);

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // poll takes a negative timeout as no limit at all, so a deadline 5 ms past must give 0 and
    // not -5.
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

}  // namespace

bool NubrixProcess::readSome(Clock::time_point deadline) {
    // With neither a pipe nor a terminal the output goes to a file, and there is nothing to read
    // here.
    const int from = outputPipe_ >= 0 ? outputPipe_ : terminal_;
    if (from < 0) return false;
    pollfd ready{from, POLLIN, 0};
    while (true) {
        // Past the deadline the timeout is 0: output already waiting is still read, and the throw
        // comes only when there is none. A hang-up also ends the poll, and the read below then
        // reports the end.
        const int polled = poll(&ready, 1, millisecondsUntil(deadline));
        if (polled < 0 && errno == EINTR) continue;
        if (polled == 0) throw std::runtime_error("the program wrote nothing for a minute");
        break;
    }
    char buffer[4096];
    while (true) {
        const ssize_t n = read(from, buffer, sizeof buffer);
        if (n > 0) {
            output_.append(buffer, static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        return false;  // the end, or EIO once the program has closed its side of the terminal
    }
}

void NubrixProcess::readUntil(std::string_view text) {
    const auto deadline = Clock::now() + hangLimit;
    // The search covers everything gathered so far, so text that came earlier matches at once, and
    // text split over two reads is found too.
    while (output_.find(text) == std::string::npos) {
        if (!readSome(deadline))
            throw std::runtime_error("the output ended before \"" + std::string(text) + "\"");
    }
}

void NubrixProcess::closeTerminal() {
    close(terminal_);
    // Keeps the destructor from closing a number that may by then belong to another descriptor.
    terminal_ = -1;
}

// Reaches the one process and not its children. Call it before the process is reaped, as its
// number can be reused afterwards.
void NubrixProcess::signal(int number) const { kill(child_, number); }

bool NubrixProcess::waitForExit(Clock::time_point deadline, int& status) {
    // waitpid has no timeout, so the descriptor gives the bounded wait, and waitpid then only
    // collects the status.
    pollfd ended{exitWatch_, POLLIN, 0};
    while (true) {
        const int polled = poll(&ended, 1, millisecondsUntil(deadline));
        if (polled < 0 && errno == EINTR) continue;
        if (polled == 0) return false;
        break;
    }
    finished_ = waitpid(child_, &status, 0) == child_;
    return finished_;
}

ProcessResult NubrixProcess::finish() {
    const auto deadline = Clock::now() + hangLimit;
    // Reading comes before waiting, because a program blocked on a full pipe or terminal would
    // never end.
    while (readSome(deadline)) {
    }
    int status = 0;
    if (!waitForExit(deadline, status)) throw std::runtime_error("the program did not end within a minute");
    ProcessResult result;
    // An exit with 3 gives 3, and an end by SIGKILL (9) gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.output = terminal_ >= 0 || outputPipe_ >= 0 ? output_ : streams_->read("stdout").value_or("");
    // With errorsWithOutput no stderr file is made, so this is empty and the messages are in
    // output.
    result.errors = streams_->read("stderr").value_or("");
    return result;
}

ProcessResult NubrixProcess::finishTyping(std::string_view key) {
    // The return prompt discards the keys of its half-second pause, so the key is typed again every
    // 50 ms until the program ends; its output is read meanwhile, since a full terminal would stop it.
    const auto deadline = Clock::now() + hangLimit;
    bool terminalOpen = true;
    while (Clock::now() < deadline) {
        if (terminalOpen) type(key);
        // poll skips an entry with a negative descriptor, so a closed terminal no longer wakes the
        // loop.
        pollfd ready[2] = {{exitWatch_, POLLIN, 0}, {terminalOpen ? terminal_ : -1, POLLIN, 0}};
        const int polled = poll(ready, 2, std::min(50, millisecondsUntil(deadline)));
        if (polled < 0 && errno != EINTR) break;
        // Looked at before the terminal: finish reads whatever output is left there.
        if (ready[0].revents & POLLIN) return finish();
        // The program has let go of its terminal: no key reaches it any more, so only its end is awaited.
        if (ready[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            if (!readSome(deadline)) terminalOpen = false;
        }
    }
    throw std::runtime_error("the program did not end on a key");
}

ProcessResult runNubrix(const std::filesystem::path& folder, const std::string& input,
                        const RunOptions& options) {
    RunOptions started = options;
    // Keys meant for the terminal are held back from the stdin file and typed only in raw mode,
    // since before that the terminal would edit and echo them.
    NubrixProcess process(folder, options.inputOnTerminal ? std::string() : input, started);
    if (options.inputOnTerminal) {
        process.waitForRawMode();
        process.type(input);
    }
    return process.finish();
}

}  // namespace nubrix::testing
