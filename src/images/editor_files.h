#pragma once
// Reading the editor's own two files, written by picture/picture_format, and the assembler includes
// of the assembler targets.
#include <array>
#include <string_view>

#include "images/artwork.h"
#include "picture/picture_format.h"

namespace nubrix::convert {

// A .BIN file: exactly 768 bytes.
Bitmap readBitmapFile(std::string_view bytes);

// A .INC listing: 64 directives of twelve bytes each. The directive is DB, with or without a
// leading dot, in either case; blanks (spaces and tabs) may stand before it and around the commas,
// blank lines and ";" comments are skipped, lines end in LF or CR LF. A value is $hex, 0xhex,
// hex followed by H, or decimal, from 0 to 255. Errors name the line and the column.
Bitmap readListing(std::string_view text);

// The data directives an assembler include may use, in lower case.
inline constexpr auto dataDirectives =
    std::to_array<std::string_view>({".byte", ".byt", "!byte", "!by", "!8", "dc.b", "db", ".db", "defb"});

// An assembler include: lines of a data directive (`dataDirectives`, in either case) with values
// as in a listing, any number a line, a whole number of pictures; labels (with or without a colon)
// before them or on their own lines; constants (with "=", EQU or .EQU) and ";" comments skipped.
ArrayFile readAssembly(std::string_view text);
// The values of the same directives, however many.
std::vector<std::uint8_t> readAssemblyValues(std::string_view text);

}  // namespace nubrix::convert
