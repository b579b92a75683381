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

}  // namespace nubrix
