#pragma once
// The text of `nubrix --help`, and the short form a wrong argument gets.

namespace nubrix::linux_host {

const char* usageText();
const char* usageLine();

}  // namespace nubrix::linux_host
