#pragma once
// The text a screen shows, for a host that tells it in words (the page's live region for a screen
// reader): the graphics page's character grid read back from its pixels, or the text screen's
// cells, in UTF-8.
#include <string>
#include <vector>

#include "host/display.h"

namespace nubrix::layout {

// The 25 rows of the graphics page's 40-column grid: a cell is the character whose glyph it shows
// in colour 3 on colour 0, as the console draws text there, and a blank when it shows no glyph
// (the frame, the picture). Blank-only cells and glyphs that repeat read as the lowest code.
std::vector<std::string> pageTextRows(const host::PagePixels& page);

// The rows of a text screen.
std::vector<std::string> textScreenRows(const host::TextScreen& text);

// Rows as lines: each with its blanks at both ends cut, empty ones left out.
std::string spokenText(const std::vector<std::string>& rows);

}  // namespace nubrix::layout
