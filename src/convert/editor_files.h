#pragma once
// Reading the editor's own two files. Both are written by picture/picture_format.
#include <string_view>

#include "picture/picture_format.h"

namespace nubrix::convert {

// A .BIN file: exactly 768 bytes.
Bitmap readBitmapFile(std::string_view bytes);

// A .INC listing: 64 directives of twelve bytes each. The directive is DB, with or without a
// leading dot, in either case; blanks (spaces and tabs) may stand before it and around the commas,
// blank lines and ";" comments are skipped, lines end in LF or CR LF. A value is $hex, 0xhex,
// hex followed by H, or decimal, from 0 to 255. Errors name the line and the column.
Bitmap readListing(std::string_view text);

}  // namespace nubrix::convert
