/*
 * Runs a command as a child process and returns its exit code with all it wrote. The three
 * standard streams are files in a temporary folder, so the parent can simply wait and read them
 * afterwards, with no pipe that could fill up and block the child. runConvert puts the converter's
 * path before its arguments and goes through the same runner. findProgram searches for an
 * executable, and pythonWithPillow combines that search with a trial run.
 */
#include "support/programs.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "support/temporary_folder.h"

namespace nubrix::convert::testing {

ProgramResult runProgram(const std::vector<std::string>& command, const std::filesystem::path& folder,
                         const std::string& input, const std::map<std::string, std::string>& environment,
                         long fileSizeLimit) {
    const TemporaryFolder streams;
    streams.write("stdin", input);
    const std::string inPath = (streams / "stdin").string();
    const std::string outPath = (streams / "stdout").string();
    const std::string errPath = (streams / "stderr").string();
    // execvp wants writable strings, hence the copy. It must not change after this, as argv points
    // into it.
    std::vector<std::string> arguments = command;
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // An empty folder keeps the test's current one. Exit codes 250, 251 and 252 mark a failed
        // setup, a failed exec and a refused limit.
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            (!folder.empty() && chdir(folder.c_str()) != 0))
            _exit(250);
        // Done in the child, so the test's own environment stays as it was. A PATH given here also
        // decides where execvp looks.
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        // A bound against a hang: the alarm outlives exec, and its signal ends the program.
        alarm(60);
        if (fileSizeLimit > 0) {
            // The signal would end the program; ignored, the write fails instead.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(252);
        }
        execvp(argv[0], argv.data());
        _exit(251);
    }
    int status = 0;
    // This wait has no limit of its own and relies on the child's alarm.
    waitpid(child, &status, 0);
    ProgramResult result;
    // An end by SIGSEGV (11) gives 139.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.output = streams.read("stdout").value_or("");
    result.errors = streams.read("stderr").value_or("");
    return result;
}

ProgramResult runConvert(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                         long fileSizeLimit) {
    std::vector<std::string> command{NUBRIX_CONVERT_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // The empty input makes standard input end at once.
    return runProgram(command, folder, {}, {}, fileSizeLimit);
}

// The order of the candidates counts before that of PATH: the first name is tried in every folder
// before the second is looked at.
std::optional<std::string> findProgram(const std::vector<std::string>& candidates) {
    for (const std::string& candidate : candidates) {
        // A name with a slash is a path, tried as it stands and never looked up on PATH.
        if (candidate.find('/') != std::string::npos) {
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
            continue;
        }
        const char* path = std::getenv("PATH");
        std::string folders = path != nullptr ? path : "/usr/bin:/bin";
        std::size_t start = 0;
        while (start <= folders.size()) {
            // Without a further colon find gives npos, which min turns into the end of the text.
            // For "/usr/bin:/bin" the parts end at 8 and 13, then start becomes 14 and the loop
            // stops.
            const std::size_t end = std::min(folders.find(':', start), folders.size());
            const std::string file = folders.substr(start, end - start) + "/" + candidate;
            if (access(file.c_str(), X_OK) == 0) return file;
            start = end + 1;
        }
    }
    return std::nullopt;
}

std::optional<std::string> pythonWithPillow() {
    for (const std::string& candidate : {std::string("/usr/bin/python3"), std::string("python3")}) {
        const std::optional<std::string> python = findProgram({candidate});
        // Python exits with a nonzero status when the import fails, so finding an interpreter is
        // not enough.
        if (python && runProgram({*python, "-c", "import PIL.Image"}, {}).exitCode == 0) return python;
    }
    return std::nullopt;
}

}  // namespace nubrix::convert::testing
