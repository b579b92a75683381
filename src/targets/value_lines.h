#pragma once
// The values of an array, 12 a line, written as they come: `indent` before the first of a line,
// `between` before each other one and `after` after each; a line ends after its twelfth value,
// and the last one at end().
#include <string>
#include <string_view>

#include "images/layouts.h"
#include "images/sink.h"

namespace nubrix::convert {

class ValueLines {
public:
    ValueLines(Sink& sink, std::string_view indent, std::string_view between, std::string_view after)
        : sink_(sink), indent_(indent), between_(between), after_(after) {}

    void add(std::string_view value) {
        line_ += count_ == 0 ? indent_ : between_;
        line_ += value;
        line_ += after_;
        if (++count_ == bytesPerRow) {
            line_ += '\n';
            sink_ << line_;
            line_.clear();
            count_ = 0;
        }
    }
    void end() {
        if (count_ == 0) return;
        sink_ << line_ << "\n";
        line_.clear();
        count_ = 0;
    }

private:
    Sink& sink_;
    std::string indent_;
    std::string between_;
    std::string after_;
    std::string line_;
    int count_ = 0;
};

}  // namespace nubrix::convert
