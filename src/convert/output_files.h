#pragma once
// Writing the outputs of one conversion, all or none: each is written in full to a temporary file
// in its folder and given its name only when every one of them is complete.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace nubrix::convert {

struct OutputFile {
    std::filesystem::path path;
    std::string contents;
};

// An existing output is replaced only with `replace`; new files get the permissions 0666 less
// `umask`. Throws ConvertError naming the output file; none of the outputs is then left behind.
void writeOutputs(const std::vector<OutputFile>& outputs, bool replace, mode_t umask);

}  // namespace nubrix::convert
