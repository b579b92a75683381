// Start-up: the host is set up, SIGINT is ignored and the stop signals are taken over; then the
// editor runs until one of its endings.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "animation/animation.h"
#include "editor/program.h"
#include "layout/pointer_keys.h"
#include "linux/linux_host.h"
#include "linux/open_picture.h"
#include "linux/png_snapshot.h"
#include "linux/history.h"
#include "linux/run_again.h"
#include "linux/start_picture.h"
#include "linux/usage.h"
#include "picture/picture_format.h"
#include "posix/posix_file_system.h"

namespace {

using nubrix::linux_host::usageLine;

int usageError(const std::string& problem) {
    std::fprintf(stderr, "nubrix: %s\n%s", problem.c_str(), usageLine());
    return 2;
}

// What the command line asks the editor to start with.
struct StartRequest {
    bool fromDesktop = false;
    std::string folder;                 // the start folder to enter, as given; empty: the current one
    std::string loadName;               // loaded at start
    std::optional<std::string> bitmap;  // typed onto the canvas at start
    std::string startName;              // the name it has then
    std::optional<std::uint32_t> resumed;
};

// The picture named on the command line: DIR/NAME, NAME or NAME.BIN; gives the exit code of a
// refusal, or 0.
int takePictureArgument(const std::string& argument, StartRequest& start) {
    const std::size_t slash = argument.rfind('/');
    if (slash != std::string::npos) start.folder = argument.substr(0, slash + 1);
    std::string name = argument.substr(slash == std::string::npos ? 0 : slash + 1);
    if (!start.folder.empty() && ::access(start.folder.c_str(), X_OK) != 0)
        return usageError("cannot start in " + start.folder + ": no folder that can be entered");
    if (name.empty()) return 0;  // the folder alone
    if (nubrix::linux_host::isConvertedPicture(name)) {
        nubrix::linux_host::OpenedPicture opened;
        try {
            opened = nubrix::linux_host::openPicture(argument);
        } catch (const std::runtime_error& failure) {
            return usageError(std::string("cannot open ") + failure.what());
        }
        start.bitmap = std::string(opened.bitmap.begin(), opened.bitmap.end());
        start.startName = opened.name;
        if (!opened.note.empty())
            std::fprintf(stderr, "nubrix: %s: %s\n", argument.c_str(), opened.note.c_str());
        return 0;
    }
    if (name.size() > 4 && nubrix::linux_host::isBitmapExtension(name.substr(name.size() - 4)))
        name.erase(name.size() - 4);
    nubrix::posix::PosixFileSystem folder(start.folder.empty() ? "." : start.folder);
    const auto picture = nubrix::linux_host::checkStartPicture(name, folder);
    if (picture.refusedName) {
        std::fprintf(stderr, "nubrix: unexpected argument '%s'\n", argument.c_str());
        std::fprintf(stderr, "nubrix: '%s' is no picture name the editor takes (%s)\n", argument.c_str(),
                     picture.problem.c_str());
        std::fputs(usageLine(), stderr);
        return 2;
    }
    if (!picture.problem.empty())
        return usageError("cannot load " + argument + (name == argument ? ".BIN" : "") + ": " +
                          picture.problem);
    start.loadName = picture.name;
    return 0;
}

// The arguments of an editor's run: [--desktop] [--resume [N] | PICTURE]; gives the exit code of a
// refusal, or 0.
int takeArguments(const std::vector<std::string>& arguments, StartRequest& start) {
    std::size_t next = 0;
    if (next < arguments.size() && arguments[next] == "--desktop") {
        start.fromDesktop = true;
        ++next;
    }
    if (next < arguments.size() && arguments[next] == "--resume") {
        ++next;
        std::optional<std::uint32_t> number;
        if (next < arguments.size()) {
            number = nubrix::linux_host::entryNumber(arguments[next]);
            if (!number) return usageError("'" + arguments[next] + "' is not the number of an entry");
            ++next;
        }
        if (next < arguments.size()) return usageError("too many arguments");
        start.bitmap = nubrix::linux_host::resumedPicture(number);
        if (!start.bitmap) return 1;
        return 0;
    }
    if (next + 1 < arguments.size()) return usageError("too many arguments");
    if (next == arguments.size()) return 0;
    const std::string& argument = arguments[next];
    if (argument.empty() || argument[0] == '-') return usageError("unexpected argument '" + argument + "'");
    return takePictureArgument(argument, start);
}

nubrix::Bitmap bitmapOf(const std::string& bytes) {
    nubrix::Bitmap bitmap{};
    for (std::size_t i = 0; i < bitmap.size() && i < bytes.size(); ++i)
        bitmap[i] = static_cast<std::uint8_t>(bytes[i]);
    return bitmap;
}

// The whole run of the editor; gives the exit code, and in `resume` an entry to start again with.
int runEditor(const StartRequest& start, std::optional<std::uint32_t>& resume) {
    nubrix::linux_host::installSignalHandlers();
    const std::string shellFolder = nubrix::linux_host::startFolder();
    // A folder named at start is the shell's, also for a launch that starts at home.
    const std::string folder = start.folder.empty() ? "" : std::filesystem::absolute(start.folder).string();
    if (start.fromDesktop) nubrix::linux_host::enterHomeFolder();
    if (!folder.empty() && ::chdir(folder.c_str()) != 0)
        throw std::runtime_error("cannot enter " + start.folder);
    const std::string runFolder = nubrix::linux_host::startFolder();
    nubrix::linux_host::RunHistory history(runFolder,
                                           nubrix::linux_host::commandAgain(shellFolder, runFolder));
    nubrix::linux_host::LinuxHost linuxHost;
    nubrix::posix::PosixFileSystem files(".");
    nubrix::host::Host host{linuxHost.display(), linuxHost.keyboard(), linuxHost.streams(), files};
    if (!start.loadName.empty()) linuxHost.keyboard().loadAtStart(start.loadName);
    if (start.bitmap) linuxHost.keyboard().drawAtStart(nubrix::litPixels(bitmapOf(*start.bitmap)));
    if (!start.folder.empty()) linuxHost.display().showStartFolder(start.folder);

    nubrix::ProgramSettings settings;
    if (const char* path = std::getenv("NUBRIX_SNAPSHOT"); path && *path) {
        settings.snapshot = [path](const nubrix::Screen& screen) {
            try {
                if (screen.screenMode() == 1) {
                    nubrix::linux_host::writePageSnapshot(path, screen.page());
                } else {
                    nubrix::linux_host::writeTextSnapshot(path, screen.textScreen());
                }
            } catch (const std::exception& failure) {
                std::fprintf(stderr, "nubrix: no snapshot: %s\n", failure.what());
            }
        };
    }
    settings.startName = start.startName;
    nubrix::linux_host::keepLostPictures(settings, history, linuxHost, start.fromDesktop);
    // The frames a command deletes go to the history as every lost picture does.
    nubrix::animation::Animation animation(files, settings.keep);
    linuxHost.keyboard().setActions([&animation, &linuxHost](nubrix::pc::HostCommand command) {
        return nubrix::linux_host::hostAction(command, animation, linuxHost.display());
    });
    settings.pictureName = [&linuxHost, &animation](const nubrix::layout::PictureName& picture) {
        animation.setPicture(picture);
        nubrix::animation::showFrames(animation, linuxHost.display().frameView());
        linuxHost.display().showPictureName(picture);
        linuxHost.keyboard().setPictureName(picture.name);
    };
    const int exitCode = nubrix::runProgram(host, settings);
    // An error's report: its number is the exit code (a break's is 130).
    const bool errorEnding = exitCode != 0 && exitCode != 130;
    resume = nubrix::linux_host::tellWhatWasKept(history, exitCode != 0, start.fromDesktop,
                                                 errorEnding && linuxHost.display().showedWindow());
    nubrix::linux_host::endAsSentFault();
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    // The editor itself takes no arguments but a picture's name: the two questions, the history's
    // commands, the desktop's launch and the history's picture to go on with.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::fputs(nubrix::linux_host::usageText().c_str(), stdout);
        return 0;
    }
    if (arguments.size() == 1 && (arguments[0] == "--version" || arguments[0] == "-V")) {
        std::printf("nubrix %s\n", NUBRIX_VERSION);
        return 0;
    }
    if (!arguments.empty() && nubrix::linux_host::isHistoryCommand(arguments[0]))
        return nubrix::linux_host::historyCommand(argc - 1, argv + 1);
    StartRequest start;
    try {
        if (const int refused = takeArguments(arguments, start); refused != 0) return refused;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "nubrix: %s\n", failure.what());
        return 1;
    }
    // A name is typed at the L prompt and a picture as keys; a key script's bytes are keys of their own.
    if ((!start.loadName.empty() || start.bitmap) && isatty(STDIN_FILENO) == 0) {
        return usageError(
            std::string(start.bitmap ? (start.startName.empty() ? "--resume" : "PICTURE") : "NAME") +
            " needs the keyboard: standard input is not a terminal");
    }
    std::optional<std::uint32_t> resume;
    int exitCode = 0;
    try {
        exitCode = runEditor(start, resume);
    } catch (const std::exception& failure) {
        // A host that cannot be set up: the low-level start-up failure.
        std::fprintf(stderr, "\r\nnubrix: %s\r\n", failure.what());
        return 255;
    }
    if (resume) {
        // In the start folder still, as the same program: R at the offer.
        const std::string number = std::to_string(*resume);
        std::vector<const char*> again{argv[0]};
        if (start.fromDesktop) again.push_back("--desktop");
        again.insert(again.end(), {"--resume", number.c_str(), nullptr});
        ::execv("/proc/self/exe", const_cast<char* const*>(again.data()));
        std::fprintf(stderr, "nubrix: cannot start again: %s\n", std::strerror(errno));
    }
    return exitCode;
}
