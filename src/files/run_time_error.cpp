/*
 * Throws run-time errors and program endings as exceptions, and looks up the message and
 * source-file number that describe an error. An error carries only its number; the text is found
 * in a constant table when what() or messageText asks for it. A normal end and a break both throw
 * ProgramEnd and differ in its kind.
 */
#include "files/run_time_error.h"

#include <array>
#include <string_view>
#include <utility>

namespace nubrix {
namespace {

struct Message {
    int number;
    std::string_view text;
};

// The last entry is also the fallback for unlisted numbers, so new entries go before it.
constexpr std::array messageTable{
    Message{5, "Illegal function call"},
    Message{6, "Overflow"},
    Message{7, "Out of memory"},
    Message{11, "Division by zero"},
    Message{14, "Out of string space"},
    Message{24, "Device timeout"},
    Message{25, "Device fault"},
    Message{27, "Out of paper"},
    Message{52, "Bad file name or number"},
    Message{53, "File not found"},
    Message{54, "Bad file mode"},
    Message{55, "File already open"},
    Message{57, "Device I/O error"},
    Message{61, "Disk full"},
    Message{62, "Input past end of file"},
    Message{63, "Bad record number"},
    Message{64, "Bad file name"},
    Message{67, "Too many files"},
    Message{68, "Device unavailable"},
    Message{70, "Permission denied"},
    Message{71, "Disk not ready"},
    Message{72, "Disk-media error"},
    Message{75, "Path/File access error"},
    Message{76, "Path not found"},
    Message{255, "Unprintable error"},
};

// The source files of the program's own code, numbered for the report's address.
constexpr std::array<std::pair<std::string_view, std::uint16_t>, 3> sourceFileNumbers{{
    {"editor/editor.cpp", 1},
    {"picture/picture_passes.cpp", 2},
    {"files/end_sequence.cpp", 3},
}};

}  // namespace

// data() serves as a C string here because the table's texts are whole string literals, which end
// in a null byte.
const char* RunTimeError::what() const noexcept { return messageText(number_).data(); }

void raiseError(int number) { throw RunTimeError(number); }

std::string_view messageText(int number) {
    for (const Message& message : messageTable) {
        if (message.number == number) return message.text;
    }
    return messageTable.back().text;
}

void endProgram() { throw ProgramEnd{ProgramEnd::Kind::normal}; }
void breakEnd() { throw ProgramEnd{ProgramEnd::Kind::breakKey}; }

// Compares only the end of the path, so leading directories do not matter: "src/editor/editor.cpp"
// gives 1, an unlisted file 0.
std::uint16_t FailureSite::segment() const {
    const std::string_view file = file_;
    for (const auto& [name, number] : sourceFileNumbers) {
        if (file.ends_with(name)) return number;
    }
    return 0;
}

}  // namespace nubrix
