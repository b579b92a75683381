#pragma once
// The two picture files of one base name: the raw bitmap (.BIN) and the assembler listing (.INC),
// and the passes that write the canvas into them and merge a bitmap back onto it.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/run_time_error.h"
#include "picture/picture_format.h"

namespace nubrix {

class ChannelTable;
class Screen;

// Each pass gives the bitmap it wrote or read. A save hands `replacing` the files it replaces,
// read once both are open and locked against every other editor's save and before it writes; when that says
// no, the save raises 57 and the files stay as they were.
Bitmap savePass(const Traced<Screen>& screen, const Traced<ChannelTable>& channels, std::string_view baseName,
                const std::function<bool(const FoundFiles&)>& replacing = nullptr);
Bitmap loadPass(const Traced<Screen>& screen, const Traced<ChannelTable>& channels,
                std::string_view baseName);

// The canvas as a bitmap: a pixel of any colour but 0 is lit.
Bitmap canvasBitmap(const Screen& screen);
// One row of it, 0 to 63.
RowBytes canvasRow(const Screen& screen, int row);

}  // namespace nubrix
