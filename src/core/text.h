#pragma once
// The system's one rule for upper case.
namespace nubrix {

// Upper case changes the letters a to z only.
constexpr char upperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace nubrix
