#pragma once
// The display as the program sees it: the 320 x 200 four-colour graphics page with its pixel, box
// and fill operations, and the character grid over it (or the text screen) with printing and key
// polling.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/streams.h"
#include "host/display.h"
#include "host/keyboard.h"

namespace nubrix {

// One key press as the keyboard delivers it.
struct KeyPress {
    enum class Kind : std::uint8_t { character, extended, breakKey };
    Kind kind = Kind::character;
    std::uint8_t code = 0;  // the character code, or the scan code of an extended key
    bool operator==(const KeyPress&) const = default;
};

// An inclusive rectangle of page pixels.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = host::pageWidth - 1;
    int bottom = host::pageHeight - 1;
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

struct ConsoleState {
    int textRow = 1;
    int textColumn = 1;  // gridWidth + 1 while a wrap is pending
    int gridWidth = 80;
    int gridRows = 25;
    int viewTop = 1;
    int viewBottom = 24;
    bool keyRowOn = false;
    bool inputRedirected = false;
    bool outputRedirected = false;
    int outputColumn = 0;  // columns written to a redirected standard output since its last line end
};

struct ScreenLimits {
    int fillQueueSpans = 8192;  // the spans the fill's work queue can hold before error 7
};

class Screen {
public:
    Screen(host::Display& display, host::Keyboard& keyboard, host::Streams& streams,
           ScreenLimits limits = {});

    // Graphics page.
    void setScreenMode(int mode);  // 1 graphics, 0 text
    int screenMode() const { return mode_; }
    bool screenTaken() const { return screenTaken_; }
    void drawBox(int x1, int y1, int x2, int y2, int colour);
    void fillBox(int x1, int y1, int x2, int y2, int colour);
    void setPixel(double x, double y, int colour);
    int getPixel(double x, double y) const;
    // Fills from the seed with the paint colour, which is also the border colour; pixels outside
    // the area count as border.
    void floodFill(double x, double y, int paint, const PixelRect& area = PixelRect{});
    const host::PagePixels& page() const { return page_; }
    // The page rows written since they were last taken, from row `top` on: bit i for row top + i,
    // up to 64 rows. Taking them clears their marks. Whoever keeps a copy of part of the page
    // brings only these rows up to date.
    std::uint64_t takeWrittenRows(int top);

    // Character grid and text screen.
    void locate(int row, int column);
    void printText(std::string_view text);
    void printLine(std::string_view text);
    void printUsing(std::string_view picture, std::initializer_list<double> values);
    void clearScreen();
    void setTextWidth(int columns);
    void printChar(std::uint8_t c);
    void echoChar(std::uint8_t c);
    void lineEnd();
    void beep();
    void switchKeyRow();
    // The operating system's console output, which the error report and "*Break*" use: a carriage
    // return goes to column 1, a line feed one row down, other codes draw and wrap at once.
    void teletypeOutput(std::string_view bytes);
    const ConsoleState& console() const { return state_; }
    // Puts the text cursor on a cell without a check; a column of gridWidth + 1 is a pending wrap.
    // The line input moves its cursor so.
    void placeTextCursor(int row, int column);
    const host::TextScreen& textScreen() const { return text_; }

    // Keyboard. takeKey gives the next delivered key press without waiting; when none is waiting it
    // brings the display up to date and, after repeated empty polls, lets the host sleep until
    // input may have arrived (a key, a window event, a stop request).
    // A closed window or a stop request ends the program normally.
    std::optional<KeyPress> takeKey();
    // A redirected standard input: its next byte, waiting for it; nothing at its end.
    std::optional<std::uint8_t> readInputByte();
    // A key press (or a byte of redirected input) can be had without waiting.
    bool keyWaiting();
    std::string pollKey();
    // pollKey for the edit loop, which alone takes the host's Undo and Redo keys (pc::isHostKey):
    // one of them comes back in hostKey, with an empty text. Everywhere else they are dropped.
    std::string pollEditKey(std::optional<pc::BiosKey>& hostKey);
    void discardKeys();
    // Brings the window or the terminal up to date; called before every wait for a key.
    void present();
    // The cursor shape shown on the terminal while a line is read in a text mode.
    void setTextCursorShape(host::CursorShape shape);

    // Restores the display that the program found at start, if it took it over.
    void restoreStartup();

private:
    std::optional<KeyPress> takeKey(std::optional<pc::BiosKey>* hostKey);
    std::string pollKey(std::optional<pc::BiosKey>* hostKey);
    void setGraphicsPixel(int x, int y, std::uint8_t colour);
    // Pixels left to right of row y (none when left > right), all on the page.
    void fillRow(int y, int left, int right, std::uint8_t colour);
    void markWritten(int top, int count);
    void drawCell(int row, int column, std::uint8_t c);
    void clearRows(int firstRow, int lastRow);
    void scrollView();
    void redrawKeyRow();
    void resetGrid(int columns);
    void writeRedirected(std::uint8_t c);
    void teletype(std::uint8_t c);

    host::Display& display_;
    host::Keyboard& keyboard_;
    host::Streams& streams_;
    ScreenLimits limits_;

    int mode_ = 0;
    bool screenTaken_ = false;
    bool pageChanged_ = false;
    bool textChanged_ = false;
    host::PagePixels page_{};
    // One bit per page row, row y in word y / 64: written since taken.
    std::array<std::uint64_t, (host::pageHeight + 63) / 64> writtenRows_{};
    host::TextScreen text_{};
    ConsoleState state_{};
    int emptyPolls_ = 0;
};

// The text of one value in a numeric field of n positions, as printUsing prints it.
std::string formatUsingField(double value, int positions);

}  // namespace nubrix
