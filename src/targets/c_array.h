#pragma once
// The pictures as source text for the languages that draw them: C (a source file, or a header for
// a board's graphics library), MicroPython and Rust; and the reader of what they hold.
#include <string>
#include <string_view>

#include "images/artwork.h"

namespace nubrix::convert {

enum class CStyle {
    source,   // `const uint8_t name[768]`: one definition, for a .c file
    header,   // an include guard and `static const`, for a .h file any number of files include
    progmem,  // a header whose array lies in the flash of an AVR (PROGMEM)
    u8g2,     // the same with U8X8_PROGMEM
};

// `usage` is a comment line on how the array is drawn, or empty. With `artwork.shared`, a header
// declares the array and writeCDefinition gives its one definition, for a .c file beside it. Each
// writes as it goes, frame by frame; the forms that return a string gather the same bytes.
void writeC(const Artwork& artwork, CStyle style, std::string_view usage, Sink& sink);
void writeCDefinition(const Artwork& artwork, CStyle style, Sink& sink);
void writeMicroPython(const Artwork& artwork, std::string_view usage, Sink& sink);
void writeRust(const Artwork& artwork, std::string_view usage, Sink& sink);
std::string writeC(const Artwork& artwork, CStyle style, std::string_view usage);
std::string writeMicroPython(const Artwork& artwork, std::string_view usage);
std::string writeRust(const Artwork& artwork, std::string_view usage);

// One picture as a C source file.
std::string writeCArray(const Bitmap& bitmap, const std::string& name, CLayout layout);

// The bytes of a C, Python or Rust file: the first "=" followed by "{", "[", "(" or "bytearray(",
// and every value in the brackets that open there (decimal or 0x hexadecimal, 0 to 255), a whole
// number of pictures. Comments (// and /* */, and "#" to the end of its line, which also skips the
// preprocessor's lines) are skipped. Errors name the line and column.
ArrayFile readArrayText(std::string_view text);

// An identifier made from a file name's stem: characters other than letters, digits and "_" become
// "_", and a name that would start with a digit or "_" gets a prefix. Whether it is a word of a
// consumer is the target's to say (chosenName).
std::string cIdentifier(std::string_view stem);
// A letter, then letters, digits and "_".
bool isIdentifier(std::string_view name);

}  // namespace nubrix::convert
