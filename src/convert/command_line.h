#pragma once
// nubrix-convert's command line, read with getopt_long.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "targets/formats.h"
#include "images/render.h"
#include "targets/panels.h"
#include "targets/targets.h"

namespace nubrix::convert {

struct Options {
    // What is written: a format (--to, or the extension of -o) or a target (--target, or the
    // extension of -o); one of the two.
    const FormatInfo* to = nullptr;
    const Target* target = nullptr;
    std::string output;     // -o, for one input or for --frames; "-" is standard output
    std::string outputDir;  // --output-dir
    std::optional<CLayout> layout;
    std::string name;  // --name, else each output's stem made an identifier
    bool invert = false;
    bool force = false;
    bool frames = false;
    bool shared = false;           // --extern: the array declared in the header, defined in a .c file
    bool strict = false;           // --strict: what would be a warning fails the input
    bool compress = false;         // --compress rle: the bytes as runs, and a decoder beside them
    bool byColumns = false;        // --compress rle-columns: the runs down the byte columns
    const Panel* panel = nullptr;  // --preview PANEL: a PNG of the panel showing the picture
    bool editorNames = false;      // no output named: the editor's pair, its stem in upper case
    int scale = 1;
    int rate = 10;    // --rate, frames a second of a GIF
    int columns = 0;  // --columns of a sprite sheet; 0: every frame in one row
    int jobs = 0;     // threads; 0: as many as the processors available
    RenderOptions render;
    std::vector<std::string> inputs;  // "-" is standard input

    // The layout an array is written in.
    CLayout outputLayout() const;
};

struct CommandLine {
    enum class Action { convert, verify, explain, listTargets, help, version };
    Action action = Action::convert;
    Options options;
    int explainX = 0;  // --explain X,Y
    int explainY = 0;
};

// A command line that cannot be followed; the message is one line without the program's name.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `arguments` without the program's name. Throws UsageError.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

std::string helpText();
// --list-targets: each target, what it writes and a line of its use.
std::string targetList();
// --explain X,Y: where pixel (X, Y) lives in each layout.
std::string explainPixel(int x, int y);

}  // namespace nubrix::convert
