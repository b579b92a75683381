#pragma once
// Reads the characters drawn on the graphics page back, for the tests.
#include <string>

#include "host/display.h"

namespace nubrix::testing {

// The code whose glyph the cell at 1-based row and column shows, in colour 3 on colour 0, or '?'.
// Several codes share a glyph (the blanks 0, 32 and 255); the search starts at `first`.
int cellCode(const host::PagePixels& page, int row, int column, int first = ' ');

// The characters of columns first to last of a row.
std::string rowText(const host::PagePixels& page, int row, int firstColumn, int lastColumn);

}  // namespace nubrix::testing
