#pragma once
// One call of nubrix-convert: each input read, made into the editor's bitmap and written in the
// output format, by several threads at once. A failed input is reported and the others still
// convert; the messages and the exit status are those of converting one input after the other.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "convert/command_line.h"
#include "convert/output_files.h"
#include "convert/png_format.h"
#include "picture/picture_format.h"

namespace nubrix::convert {

class Converter {
public:
    Converter(Options options, std::ostream& messages);

    // Converts every input; the exit status: 0 when all converted, 1 when any failed, 2 when two
    // inputs would write one output (then nothing is converted). A stop signal (SIGINT, SIGTERM,
    // SIGHUP, SIGQUIT) ends the run through that signal once the outputs being placed are in
    // place, with no temporary file left.
    int run();

    // What one thread reuses from one input to the next.
    struct Buffers;

private:
    void convert(Buffers& buffers, std::size_t index);
    // The messages of two inputs that would write one output; empty when there are none.
    std::string clashes() const;

    Options options_;
    std::ostream& messages_;
    std::vector<std::vector<std::filesystem::path>> paths_;  // the outputs of each input
    OutputFiles outputs_;
};

// The bitmap of a file's contents, by the format of its name (or, for standard input, "-", of the
// contents themselves).
Bitmap readPicture(const std::string& name, const std::string& contents, bool invert,
                   const RenderOptions& render, PngReader& png);

// Where an input's outputs go: -o as given (for bin: with .BIN and .INC for its extension), else
// the input's stem in --output-dir or beside the input.
std::vector<std::filesystem::path> outputPaths(const Options& options, const std::string& input);

// The threads a run uses without -j: the processors this process may run on.
int availableProcessors();

}  // namespace nubrix::convert
