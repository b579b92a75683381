#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "files/run_time_error.h"
#include "host/memory_host.h"
#include "screen/font.h"
#include "screen/screen.h"

namespace nubrix {

// A screen in the graphics mode on the in-memory host.
class ScreenFixture : public ::testing::Test {
protected:
    ScreenFixture() { screen.setScreenMode(1); }

    int countColour(int colour) const {
        int count = 0;
        for (const auto pixel : screen.page()) count += pixel == colour;
        return count;
    }

    // The character drawn in a cell of the graphics page ('?' when no glyph matches); printable
    // ASCII is preferred where several codes share a glyph, as the blanks do.
    char cellAt(int row, int column) const { return static_cast<char>(cellCode(row, column, ' ')); }
    int cellCode(int row, int column, int first = 0) const {
        for (int i = 0; i < 256; ++i) {
            const int code = (first + i) % 256;
            const auto glyph = glyphRows(static_cast<std::uint8_t>(code));
            bool same = true;
            for (int y = 0; y < 8 && same; ++y) {
                for (int x = 0; x < 8 && same; ++x) {
                    const int pixel = screen.page()[((row - 1) * 8 + y) * 320 + (column - 1) * 8 + x];
                    same = pixel == ((glyph[y] & (0x80 >> x)) ? 3 : 0);
                }
            }
            if (same) return code;
        }
        return '?';
    }
    std::string rowText(int row, int firstColumn = 1, int lastColumn = 40) const {
        std::string text;
        for (int column = firstColumn; column <= lastColumn; ++column) text += cellAt(row, column);
        return text;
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
    host::MemoryConsole console;
    Screen screen{display, keyboard, console};
};

}  // namespace nubrix
