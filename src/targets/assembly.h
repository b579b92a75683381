#pragma once
// The pictures as an assembler include, in the syntax of one assembler: its label, its data
// directive, its hexadecimal notation and its constants.
#include <string>
#include <string_view>

#include "images/artwork.h"

namespace nubrix::convert {

enum class HexNotation {
    dollar,   // $0F
    cPrefix,  // 0x0F
    hSuffix,  // 00FH
};

// The processor whose decoder a compressed include carries; none where no decoder is written.
enum class Processor { none, mos6502, z80, x86 };

struct Dialect {
    bool labelColon;             // "name:" rather than "name" in the first column
    std::string_view directive;  // the data directive, indented
    HexNotation hex;
    std::string_view equate;   // a constant: "=" for "name = 3", else the directive: "name EQU 3"
    bool equateColon = false;  // "name: equ 3"
    bool equateFirst = false;  // ".equ name = 3"
    Processor processor = Processor::none;
};

// Written as it goes, frame by frame; the form that returns a string gathers the same bytes.
void writeAssembly(const Artwork& artwork, const Dialect& dialect, std::string_view usage, Sink& sink);
std::string writeAssembly(const Artwork& artwork, const Dialect& dialect, std::string_view usage);

}  // namespace nubrix::convert
