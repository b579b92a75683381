#pragma once
// `nubrix NAME`: the picture the editor loads at start, checked before anything else happens as
// its load would take it.
#include <string>
#include <string_view>

#include "host/file_system.h"

namespace nubrix::linux_host {

struct StartPicture {
    std::string name;          // in code page 437, as it is typed at the L prompt
    std::string problem;       // empty when NAME.BIN can be loaded
    bool refusedName = false;  // the name is none the prompt and the file channels take
};

StartPicture checkStartPicture(std::string_view argument, host::FileSystem& files);

// ".BIN" in any case: the extension of the editor's bitmap, which tab completion gives.
bool isBitmapExtension(std::string_view extension);

}  // namespace nubrix::linux_host
