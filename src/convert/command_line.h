#pragma once
// nubrix-convert's command line, read with getopt_long.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert/c_array.h"
#include "convert/render.h"

namespace nubrix::convert {

enum class Format { bin, png, pbm, xbm, c };

struct Options {
    std::optional<Format> to;
    std::string output;     // -o, for one input; "-" is standard output
    std::string outputDir;  // --output-dir
    CLayout layout = CLayout::rows;
    bool invert = false;
    bool force = false;
    int scale = 1;
    int jobs = 0;  // threads; 0: as many as the processors available
    RenderOptions render;
    std::vector<std::string> inputs;  // "-" is standard input
};

struct CommandLine {
    enum class Action { convert, help, version };
    Action action = Action::convert;
    Options options;
};

// A command line that cannot be followed; the message is one line without the program's name.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `arguments` without the program's name. Throws UsageError.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The format of a file name's extension (either case), if it names one: .BIN and .INC the
// editor's pair, .PNG, .PBM, .XBM, and .C or .H the C array.
std::optional<Format> formatOfName(const std::string& name);

extern const char* const helpText;

}  // namespace nubrix::convert
