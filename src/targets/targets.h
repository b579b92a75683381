#pragma once
// The consumers nubrix-convert writes for, one row each: the name --target takes, the layout, the
// wrapping and the files, and a line of use that --list-targets prints and the file's comment
// repeats. Adding a target is one row and its writer.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "images/artwork.h"

namespace nubrix::convert {

// Words a name may not be in a consumer, and what they are there, for the note: "a keyword of C++".
struct WordList {
    std::string_view what;
    std::span<const std::string_view> words;
};

struct Target {
    std::string_view name;
    std::string_view help;
    // How the output is used, with {name} for the identifier, {NAME} for it in upper case, {file}
    // for the output's file name and {stem} for that name without its extension.
    std::string_view usage;
    CLayout layout;              // without --layout
    unsigned layouts;            // those --layout may choose, a bit each: 1 << CLayout
    std::string_view extension;  // of the first file; a second one is named by its writer
    Writer write;
    // The words that a name takes a prefix for, in `anyCase` in either case (the assemblers').
    std::span<const WordList> reserved;
    bool anyCase;
    // The file is imported by its stem (a Python or Rust module): the stem is an identifier too.
    bool imported;
    // The bytes the processor of an 8-bit assembler addresses; 0 for no such limit.
    std::size_t addressable;
    // --compress writes a decoder in the target's language beside the bytes.
    bool decodes;
};

extern const std::span<const Target> targets;

// A library's call and the target that writes what it takes, for --list-targets and --help.
struct LibraryCall {
    std::string_view call;
    std::string_view options;  // "--target NAME", with a --layout where the target's own is not it
    std::string_view note;
};

extern const std::span<const LibraryCall> libraryCalls;

// How the 96 columns sit on the common panels of 128.
inline constexpr std::string_view panelOffset =
    "On a 128-column panel (SSD1306) the 96 columns start at column 16 to sit in the middle;\n"
    "an SH1106 shows columns 2 to 129 of its 132, so there they start at 18.";

const Target* targetNamed(std::string_view name);
// Only targets whose first file has this extension, in either case, and no other target: .py and
// .rs.
const Target* targetOfExtension(std::string_view fileName);

bool allows(const Target& target, CLayout layout);

// An identifier the target's consumers all take: `identifier` itself, or "picture_" and it when it
// is one of `reserved`; `note` then says why, else it is empty.
struct ChosenName {
    std::string name;
    std::string note;
};
ChosenName chosenName(const std::string& identifier, std::span<const WordList> reserved, bool anyCase);
ChosenName chosenName(const std::string& identifier, const Target& target);

// The target's usage line for an identifier and a file; `framed` for an array of frames, where
// frame i is the array's element i.
std::string usageLine(const Target& target, std::string_view name, std::string_view fileName,
                      bool framed = false);

}  // namespace nubrix::convert
