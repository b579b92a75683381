#pragma once
// The names a file channel is opened on.
#include <cstddef>
#include <string>
#include <string_view>

#include "host/file_system.h"

namespace nubrix {

inline constexpr std::size_t longestResolvedPath = 128;

// The full path of a file name: the drive, the drive's current directory unless the name starts
// at the root, then the name's components in upper case, each at most eight bytes and an
// extension of three. Raises 68 "Device unavailable" for a drive that does not exist and 64 "Bad
// file name" for a name that cannot be a file's.
std::string resolveFileName(std::string_view name, const host::FileSystem& files);

// Whether `name` with an extension added names a file of the current directory just as it is
// spelled: one to eight bytes, none of them a control code, a separator, a drive's colon, ".", a
// wildcard or another byte that file names refuse.
bool isPlainBaseName(std::string_view name);

}  // namespace nubrix
