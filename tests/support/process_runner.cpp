#include "support/process_runner.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "support/temporary_folder.h"

namespace nubrix::testing {

ProcessResult runNubrix(const std::filesystem::path& folder, const std::string& input,
                        const RunOptions& options) {
    const TemporaryFolder streams;
    streams.write("stdin", input);
    const std::string inPath = (streams / "stdin").string();
    const std::string outPath = (streams / "stdout").string();

    int terminal = -1;
    int terminalSlave = -1;
    if (options.outputOnTerminal && openpty(&terminal, &terminalSlave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("no pseudo-terminal");

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out = options.outputOnTerminal
                            ? terminalSlave
                            : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || chdir(folder.c_str()) != 0)
            _exit(250);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        for (const auto& [name, value] : options.environment) {
            if (value.empty()) {
                unsetenv(name.c_str());
            } else {
                setenv(name.c_str(), value.c_str(), 1);
            }
        }
        execl(NUBRIX_BINARY, NUBRIX_BINARY, static_cast<char*>(nullptr));
        _exit(251);
    }

    ProcessResult result;
    if (options.outputOnTerminal) {
        // Read what the terminal receives until the program has closed its side.
        close(terminalSlave);
        char buffer[4096];
        while (true) {
            const ssize_t n = read(terminal, buffer, sizeof buffer);
            if (n > 0) {
                result.output.append(buffer, static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
        close(terminal);
    }
    int status = 0;
    waitpid(child, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!options.outputOnTerminal) result.output = streams.read("stdout").value_or("");
    return result;
}

}  // namespace nubrix::testing
