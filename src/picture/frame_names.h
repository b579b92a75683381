#pragma once
// The names of an animation's frames: a run of numbered pictures of one stem, NAME01 to NAME99,
// each an ordinary pair. The stem is at most six characters, so that every frame's name is one the
// editor loads. The editor makes two digits; a frame is also found by one (NAME1 is frame 1).
#include <optional>
#include <string>
#include <string_view>

namespace nubrix {

inline constexpr int maxFrames = 99;
inline constexpr std::size_t maxFrameStem = 6;

// The base name of frame `number` (1 to 99): the stem and two digits.
std::string frameName(std::string_view stem, int number);

// The number of the frame `baseName` is of this stem: the stem (letters matched ignoring case),
// then one or two digits, 1 to 99. Nothing when it is no frame of the stem.
std::optional<int> frameNumber(std::string_view stem, std::string_view baseName);

// A base name read as a frame: its stem (1 to 6 characters, not ending in a digit) and number.
struct FrameOf {
    std::string stem;
    int number = 0;
};
std::optional<FrameOf> frameOf(std::string_view baseName);

}  // namespace nubrix
