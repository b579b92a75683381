#pragma once
// The whole program on the in-memory host: scripted keys in, the screen, the files, the standard
// output and the exit code out.
#include <gtest/gtest.h>

#include <string>

#include "editor/program.h"
#include "memory/memory_file_system.h"
#include "memory/memory_host.h"
#include "support/page_cells.h"

namespace nubrix {

class SystemFixture : public ::testing::Test {
protected:
    // Runs the program until its keys run out (the window is then closed) or it ends otherwise.
    int run() {
        ProgramSettings settings;
        settings.snapshot = [this](const Screen& screen) {
            page = screen.page();
            text = screen.textScreen();
            mode = screen.screenMode();
        };
        host::Host host{display, keyboard, console, files};
        exitCode = runProgram(host, settings);
        return exitCode;
    }
    int run(std::string_view keys) {
        keyboard.type(keys);
        return run();
    }

    int pixel(int x, int y) const { return page[static_cast<std::size_t>(y * 320 + x)]; }
    int canvas(int column, int row) const { return pixel(112 + column, 68 + row); }
    int count(int colour, int left = 0, int top = 0, int right = 319, int bottom = 199) const {
        int n = 0;
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) n += pixel(x, y) == colour;
        }
        return n;
    }
    char cell(int r, int column) const { return static_cast<char>(testing::cellCode(page, r, column)); }
    std::string row(int r, int first = 1, int last = 40) const {
        return testing::rowText(page, r, first, last);
    }
    std::string textRow(int r) const {
        std::string s;
        for (int c = 0; c < text.columns; ++c)
            s +=
                static_cast<char>(text.cells[static_cast<std::size_t>((r - 1) * text.columns + c)].character);
        return s;
    }
    std::string file(std::string_view path) const { return files.contents(path).value_or("<missing>"); }

    host::MemoryDisplay display;
    host::MemoryKeyboard keyboard;
    host::MemoryStreams console;
    host::MemoryFileSystem files;
    host::PagePixels page{};
    host::TextScreen text{};
    int mode = -1;
    int exitCode = -1;
};

}  // namespace nubrix
