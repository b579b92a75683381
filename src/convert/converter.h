#pragma once
// One call of nubrix-convert: each input read, made into the editor's bitmap and written in the
// output format. A failed input is reported and the others still convert.
#include <sys/types.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "convert/command_line.h"
#include "convert/output_files.h"
#include "picture/picture_format.h"

namespace nubrix::convert {

class Converter {
public:
    Converter(Options options, mode_t umask, std::ostream& messages);

    // Converts every input; the exit status: 0 when all converted, 1 when any failed.
    int run();

private:
    void convert(const std::string& input);
    Bitmap readInput(const std::string& input) const;
    std::vector<OutputFile> encode(const Bitmap& bitmap, const std::string& input) const;

    Options options_;
    mode_t umask_;
    std::ostream& messages_;
};

// The bitmap of a file's contents, by the format of its name.
Bitmap readPicture(const std::string& name, const std::string& contents, bool invert,
                   const RenderOptions& render);

// Where an input's outputs go: -o as given (for bin: with .BIN and .INC for its extension), else
// the input's stem in --output-dir or beside the input.
std::vector<std::filesystem::path> outputPaths(const Options& options, const std::string& input);

}  // namespace nubrix::convert
