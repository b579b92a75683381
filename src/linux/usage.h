#pragma once
// The text of `nubrix --help` (the host commands' lines from their table), and the short form a
// wrong argument gets.
#include <string>

namespace nubrix::linux_host {

std::string usageText();
const char* usageLine();

}  // namespace nubrix::linux_host
