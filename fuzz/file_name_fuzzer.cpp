// resolveFileName on arbitrary bytes. It either refuses the name with 64 "Bad file name" or 68
// "Device unavailable", or gives a path on drive C: that stays inside it: every component is a
// name of one to eight bytes with at most one "." and an extension of up to three bytes, in upper
// case, free of forbidden bytes, never "." or "..". Resolving the result again gives it back.
//
// The input: byte 0 picks the current directory of C: from a small table; the rest is the name.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/file_name.h"
#include "core/run_time_error.h"
#include "memory/memory_file_system.h"

namespace {

constexpr std::array<std::string_view, 4> currentDirectories{"", "PICS", "PICS\\OLD", "A\\B\\C\\D"};

[[noreturn]] void fail(const char* what, std::string_view name, std::string_view path) {
    std::fprintf(stderr, "file_name_fuzzer: %s\n  name: ", what);
    for (const char c : name) std::fprintf(stderr, "%02X ", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n  path: %.*s\n", static_cast<int>(path.size()), path.data());
    std::abort();
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isForbidden(char c) {
    return static_cast<unsigned char>(c) < 32 ||
           std::string_view("\"+,:;<=>[]|").find(c) != std::string_view::npos;
}

// Why a component of a resolved path breaks eight-plus-three, or nullptr.
const char* componentFault(std::string_view component, bool last) {
    if (component == "." || component == "..") return "a . or .. component is left in the path";
    const std::size_t dot = component.find('.');
    const std::string_view name = component.substr(0, dot);
    if (name.empty()) return "a component with an empty name part";
    if (name.size() > 8) return "a name part longer than eight bytes";
    if (dot != std::string_view::npos) {
        const std::string_view extension = component.substr(dot + 1);
        if (extension.find('.') != std::string_view::npos) return "two dots in a component";
        if (extension.size() > 3) return "an extension longer than three bytes";
    }
    for (const char c : component) {
        if (c >= 'a' && c <= 'z') return "a lower-case letter in the path";
        if (isForbidden(c)) return "a forbidden byte in the path";
    }
    if (last && component.find_first_of("*?") != std::string_view::npos) {
        return "a pattern as the file";
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view name(reinterpret_cast<const char*>(data) + 1, size - 1);
    nubrix::host::MemoryFileSystem files;
    files.currentDirectoryOfC = std::string(currentDirectories[data[0] % currentDirectories.size()]);

    std::string path;
    try {
        path = nubrix::resolveFileName(name, files);
    } catch (const nubrix::RunTimeError& error) {
        if (error.number() != 64 && error.number() != 68) {
            fail("refused with an unexpected number", name, "");
        }
        return 0;
    }

    if (path.size() < 3 || path[0] != 'C' || path[1] != ':' || !isSeparator(path[2])) {
        fail("the path does not start at the root of drive C:", name, path);
    }
    if (path.size() > nubrix::longestResolvedPath) {
        fail("the path is longer than the limit", name, path);
    }
    std::string_view rest = std::string_view(path).substr(3);
    while (true) {
        const std::size_t end = rest.find_first_of("\\/");
        const std::string_view component = rest.substr(0, end);
        const bool last = end == std::string_view::npos;
        // Doubled separators leave empty components, which the host never matches with an entry.
        if (!component.empty()) {
            if (const char* fault = componentFault(component, last)) fail(fault, name, path);
        }
        if (last) break;
        rest.remove_prefix(end + 1);
    }

    std::string again;
    try {
        again = nubrix::resolveFileName(path, files);
    } catch (const nubrix::RunTimeError&) {
        fail("the resolved path is refused when resolved again", name, path);
    }
    if (again != path) fail("resolving the path again changes it", name, again);

    // The host sees the same components: none of them climbs out of the drive.
    for (const std::string& directory : nubrix::host::splitPath(path).directories) {
        if (directory == "." || directory == "..") fail("the host meets . or ..", name, path);
    }
    return 0;
}
