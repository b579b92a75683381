/*
 * Cuts a PC path into its parts and picks the directory entry a component names. Both functions
 * work on the strings alone and ask nothing of a disk.
 */
#include "host/file_system.h"

#include "core/text.h"

namespace nubrix::host {

PathParts splitPath(std::string_view path) {
    PathParts parts;
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = path[0];
        path.remove_prefix(2);
    }
    // Just one leading separator goes, so "\PICS\FACE.BIN" has the directory PICS, while a doubled
    // one leaves an empty first directory.
    if (!path.empty() && (path.front() == '\\' || path.front() == '/')) path.remove_prefix(1);
    std::string component;
    for (const char byte : path) {
        if (byte == '\\' || byte == '/') {
            parts.directories.push_back(component);
            component.clear();
        } else {
            component += byte;
        }
    }
    parts.name = component;
    return parts;
}

std::optional<std::string> matchEntry(std::string_view component, const std::vector<std::string>& entries) {
    const auto sameIgnoringCase = [&](std::string_view entry) {
        if (entry.size() != component.size()) return false;
        for (std::size_t i = 0; i < entry.size(); ++i) {
            if (upperCase(entry[i]) != upperCase(component[i])) return false;
        }
        return true;
    };
    const std::string* best = nullptr;
    for (const std::string& entry : entries) {
        if (entry == component) return entry;
        // An exact match further on still wins, so the loop runs on; the smallest entry makes the
        // order of entries irrelevant.
        if (sameIgnoringCase(entry) && (best == nullptr || entry < *best)) best = &entry;
    }
    if (best == nullptr) return std::nullopt;
    return *best;
}

}  // namespace nubrix::host
