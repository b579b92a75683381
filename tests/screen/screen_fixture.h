#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "core/run_time_error.h"
#include "memory/memory_host.h"
#include "screen/screen.h"
#include "support/page_cells.h"

namespace nubrix {

// A screen in the graphics mode on the in-memory host; with inputRedirected its standard input
// is no terminal from the start, and the test's bytes in console.input are the keys.
class ScreenFixture : public ::testing::Test {
protected:
    explicit ScreenFixture(bool inputRedirected = false) : console(streams(inputRedirected)) {
        screen.setScreenMode(1);
    }

    static host::MemoryStreams streams(bool inputRedirected) {
        host::MemoryStreams made;
        made.inputTerminal = !inputRedirected;
        return made;
    }

    int countColour(int colour) const {
        int count = 0;
        for (const auto pixel : screen.page()) count += pixel == colour;
        return count;
    }

    char cellAt(int row, int column) const {
        return static_cast<char>(testing::cellCode(screen.page(), row, column));
    }
    int cellCode(int row, int column, int first = 0) const {
        return testing::cellCode(screen.page(), row, column, first);
    }
    std::string rowText(int row, int firstColumn = 1, int lastColumn = 40) const {
        return testing::rowText(screen.page(), row, firstColumn, lastColumn);
    }

    static void expectError(int number, const std::function<void()>& operation) {
        try {
            operation();
            ADD_FAILURE() << "no error " << number;
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.number(), number);
        }
    }

    host::MemoryDisplay display;
    host::MemoryKeyboard keyboard;
    host::MemoryStreams console;
    Screen screen{display, keyboard, console};
};

}  // namespace nubrix
