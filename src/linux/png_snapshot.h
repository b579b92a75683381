#pragma once
// PNG pictures of the screen, for scripted runs to look at.
#include <string>

#include "host/display.h"

namespace nubrix::linux_host {

// The graphics page, 320 x 200 pixels in the exact colours of the palette.
void writePageSnapshot(const std::string& path, const host::PagePixels& page);
// The text grid in the 8 x 8 font, light grey on black: 8 pixels a column and a row.
void writeTextSnapshot(const std::string& path, const host::TextScreen& text);

// Both throw std::runtime_error when the file cannot be written.

}  // namespace nubrix::linux_host
