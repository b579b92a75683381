#pragma once
// The commands an ending prints, as the user's shell runs them.
#include <string>

namespace nubrix::linux_host {

// This program as the shell started it again: "nubrix" when that name on the PATH is this
// program, else its own absolute path; with "cd FOLDER && " in front when it must run in `folder`
// and the shell is in `shellFolder`. Paths are quoted for the shell where they need it.
std::string commandAgain(const std::string& shellFolder, const std::string& folder);

// A word as the shell reads it back: as it is when it has no special character, else in single
// quotes.
std::string shellWord(const std::string& word);

}  // namespace nubrix::linux_host
