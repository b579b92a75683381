#pragma once
// The one failure of a conversion: the reason, and the file it concerns when that is not the
// input being converted (an output file).
#include <stdexcept>
#include <string>

namespace nubrix::convert {

class ConvertError : public std::runtime_error {
public:
    explicit ConvertError(const std::string& reason, std::string file = {})
        : std::runtime_error(reason), file_(std::move(file)) {}
    const std::string& file() const { return file_; }

private:
    std::string file_;
};

}  // namespace nubrix::convert
