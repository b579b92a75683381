#pragma once
// The consumers nubrix-convert writes for, one row each: the name --target takes, the layout, the
// wrapping and the files, and a line of use that --list-targets prints and the file's comment
// repeats. Adding a target is one row and its writer.
#include <span>
#include <string>
#include <string_view>

#include "images/artwork.h"

namespace nubrix::convert {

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
};

extern const std::span<const Target> targets;

const Target* targetNamed(std::string_view name);
// Only targets whose first file has this extension, in either case, and no other target: .py and
// .rs.
const Target* targetOfExtension(std::string_view fileName);

bool allows(const Target& target, CLayout layout);

// The target's usage line for an identifier and a file; `framed` for an array of frames, where
// frame i is the array's element i.
std::string usageLine(const Target& target, std::string_view name, std::string_view fileName,
                      bool framed = false);

}  // namespace nubrix::convert
