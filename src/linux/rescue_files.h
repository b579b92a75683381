#pragma once
// The rescue of a picture that would be lost at the end: a pair YYYYMMDD-HHMMSS.BIN and .INC,
// in the formats of a save, in the user's state folder, never in the start folder.
#include <ctime>
#include <filesystem>

#include "picture/picture_format.h"

namespace nubrix::linux_host {

inline constexpr int keptRescues = 50;

// $XDG_STATE_HOME/nubrix/rescue, or ~/.local/state/nubrix/rescue when XDG_STATE_HOME is not an
// absolute path.
std::filesystem::path rescueFolder();

// Writes the pair for the local time `when` into `folder` (made if missing), removes the oldest
// pairs beyond keptRescues and gives the path of the .BIN. Throws std::runtime_error.
std::filesystem::path writeRescue(const std::filesystem::path& folder, const Bitmap& bitmap,
                                  std::time_t when);

// The rescue as the end of the program does it: one line on standard error, either way.
void rescuePicture(const Bitmap& bitmap);

}  // namespace nubrix::linux_host
