#include "files/file_name.h"

#include "core/run_time_error.h"
#include "core/text.h"

namespace nubrix {
namespace {

using enum ErrorNumber;

// Besides the control codes 0 to 31.
constexpr std::string_view forbiddenBytes = "\"+,:;<=>[]|";

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isRefusedByte(char c) {
    return static_cast<unsigned char>(c) < 32 || forbiddenBytes.find(c) != std::string_view::npos;
}

void checkBytes(std::string_view component) {
    for (const char c : component) {
        if (isRefusedByte(c)) raiseError(badFileName);
    }
}

// A typed component as the path holds it: upper case, the ninth byte opening the extension when
// no "." did, the extension cut to three bytes. An empty extension names the entry without the
// dot, as "GFX." names GFX.
std::string shapeComponent(std::string_view typed) {
    std::string shaped;
    int nameBytes = 0;
    int extensionBytes = -1;  // -1 until the extension starts
    for (const char c : typed) {
        if (c == '.') {
            if (extensionBytes >= 0) raiseError(badFileName);
            shaped += '.';
            extensionBytes = 0;
            continue;
        }
        if (extensionBytes < 0 && nameBytes == 8) {
            shaped += '.';
            extensionBytes = 0;
        }
        if (extensionBytes < 0) {
            shaped += upperCase(c);
            ++nameBytes;
        } else if (extensionBytes < 3) {
            shaped += upperCase(c);
            ++extensionBytes;
        }
    }
    if (extensionBytes == 0) shaped.pop_back();
    return shaped;
}

// Takes the last component off a path that ends in a separator, keeping the separator before it.
void removeLastComponent(std::string& path) {
    path.pop_back();
    path.erase(path.find_last_of("\\/") + 1);
}

}  // namespace

bool isPlainBaseName(std::string_view name) {
    if (name.empty() || name.size() > 8) return false;
    for (const char c : name) {
        if (isRefusedByte(c) || isSeparator(c) || c == '.' || c == '*' || c == '?') return false;
    }
    return true;
}

std::string resolveFileName(std::string_view name, const host::FileSystem& files) {
    char drive = files.currentDrive();
    std::string_view rest = name;
    if (name.size() >= 2 && name[1] == ':') {
        drive = upperCase(name[0]);
        rest.remove_prefix(2);
    }
    const auto directory = files.currentDirectory(drive);
    if (!directory) raiseError(deviceUnavailable);

    std::string path{drive, ':'};
    if (!rest.empty() && isSeparator(rest.front())) {
        path += rest.front();
        rest.remove_prefix(1);
    } else {
        path += '\\';
        if (!directory->empty()) path += *directory + '\\';
    }
    const std::size_t rootLength = path.find_first_of("\\/") + 1;

    // Every component starts just after a separator of the path, so "." and ".." leave the path
    // ending in one: a name that ends in them is resolved as if a "\" followed.
    std::string_view last;
    while (true) {
        const std::size_t end = rest.find_first_of("\\/");
        const std::string_view typed = rest.substr(0, end);
        last = typed;
        checkBytes(typed);
        const bool dots = typed == "." || typed == "..";
        if (typed == "..") {
            if (path.size() == rootLength) raiseError(badFileName);
            removeLastComponent(path);
        } else if (typed.starts_with('.') && !dots) {
            raiseError(badFileName);
        } else if (!dots) {
            path += shapeComponent(typed);
            if (end != std::string_view::npos) path += rest[end];
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    if (last.find_first_of("*?") != std::string_view::npos) raiseError(badFileName);
    if (path.size() > longestResolvedPath) raiseError(badFileName);
    return path;
}

}  // namespace nubrix
