// Start-up: the host is set up, SIGINT is ignored and the stop signals are taken over; then the
// editor runs until one of its endings.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include <unistd.h>

#include "animation/animation.h"
#include "editor/program.h"
#include "linux/linux_host.h"
#include "linux/png_snapshot.h"
#include "linux/history.h"
#include "linux/start_picture.h"
#include "linux/usage.h"
#include "posix/posix_file_system.h"

int main(int argc, char** argv) {
    // The editor itself takes no arguments but a picture's name: the two questions, the history's
    // commands and the desktop's launch.
    const std::string_view argument = argc == 2 ? argv[1] : "";
    if (argument == "--help" || argument == "-h") {
        std::fputs(nubrix::linux_host::usageText().c_str(), stdout);
        return 0;
    }
    if (argument == "--version" || argument == "-V") {
        std::printf("nubrix %s\n", NUBRIX_VERSION);
        return 0;
    }
    if (argc >= 2 && nubrix::linux_host::isHistoryCommand(argv[1]))
        return nubrix::linux_host::historyCommand(argc - 1, argv + 1);
    const bool fromDesktop = argument == "--desktop";
    if (argc > 2) {
        std::fprintf(stderr, "nubrix: too many arguments\n%s", nubrix::linux_host::usageLine());
        return 2;
    }
    std::string startName;
    if (argc == 2 && !fromDesktop) {
        nubrix::linux_host::StartPicture picture;
        if (!argument.empty() && argument[0] != '-') {
            nubrix::posix::PosixFileSystem startFolder(".");
            picture = nubrix::linux_host::checkStartPicture(argument, startFolder);
        }
        if (argument.empty() || argument[0] == '-' || picture.refusedName) {
            std::fprintf(stderr, "nubrix: unexpected argument '%s'\n", argv[1]);
            if (picture.refusedName)
                std::fprintf(stderr, "nubrix: '%s' is no picture name the editor takes (%s)\n", argv[1],
                             picture.problem.c_str());
            std::fputs(nubrix::linux_host::usageLine(), stderr);
            return 2;
        }
        if (!picture.problem.empty()) {
            std::fprintf(stderr, "nubrix: cannot load %s.BIN: %s\n%s", argv[1], picture.problem.c_str(),
                         nubrix::linux_host::usageLine());
            return 2;
        }
        // The name is typed at the L prompt; a key script's bytes are keys of their own.
        if (isatty(STDIN_FILENO) == 0) {
            std::fprintf(stderr, "nubrix: NAME needs the keyboard: standard input is not a terminal\n%s",
                         nubrix::linux_host::usageLine());
            return 2;
        }
        startName = picture.name;
    }
    try {
        nubrix::linux_host::installSignalHandlers();
        if (fromDesktop) nubrix::linux_host::enterHomeFolder();
        nubrix::linux_host::LinuxHost linuxHost;
        nubrix::posix::PosixFileSystem files(".");
        nubrix::host::Host host{linuxHost.display(), linuxHost.keyboard(), linuxHost.streams(), files};
        if (!startName.empty()) linuxHost.keyboard().loadAtStart(startName);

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
        nubrix::linux_host::RunHistory history(nubrix::linux_host::startFolder());
        nubrix::linux_host::keepLostPictures(settings, history, linuxHost, fromDesktop);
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
        nubrix::linux_host::tellWhatWasKept(history, exitCode != 0, fromDesktop);
        nubrix::linux_host::endAsSentFault();
        return exitCode;
    } catch (const std::exception& failure) {
        // A host that cannot be set up: the low-level start-up failure.
        std::fprintf(stderr, "\r\nnubrix: %s\r\n", failure.what());
        return 255;
    }
}
