/*
 * Maps error numbers to message texts and raises both errors and program ends as C++ exceptions.
 * An error travels as a RunTimeError that carries only its number, and what() looks the text up
 * when asked; an end travels as a ProgramEnd with its kind. A FailureSite turns its source file
 * into a small number for the report.
 */
#include "core/run_time_error.h"

#include <array>
#include <string_view>

namespace nubrix {
namespace {

struct Message {
    ErrorNumber number;
    std::string_view text;
};

// The last entry doubles as the fallback of messageText(), so new messages go above it. The
// array's size follows from the list.
constexpr std::array messageTable{
    Message{ErrorNumber::illegalFunctionCall, "Illegal function call"},
    Message{ErrorNumber::overflow, "Overflow"},
    Message{ErrorNumber::outOfMemory, "Out of memory"},
    Message{ErrorNumber::divisionByZero, "Division by zero"},
    Message{ErrorNumber::outOfStringSpace, "Out of string space"},
    Message{ErrorNumber::deviceTimeout, "Device timeout"},
    Message{ErrorNumber::deviceFault, "Device fault"},
    Message{ErrorNumber::outOfPaper, "Out of paper"},
    Message{ErrorNumber::badFileNameOrNumber, "Bad file name or number"},
    Message{ErrorNumber::fileNotFound, "File not found"},
    Message{ErrorNumber::badFileMode, "Bad file mode"},
    Message{ErrorNumber::fileAlreadyOpen, "File already open"},
    Message{ErrorNumber::deviceIoError, "Device I/O error"},
    Message{ErrorNumber::diskFull, "Disk full"},
    Message{ErrorNumber::inputPastEndOfFile, "Input past end of file"},
    Message{ErrorNumber::badRecordNumber, "Bad record number"},
    Message{ErrorNumber::badFileName, "Bad file name"},
    Message{ErrorNumber::tooManyFiles, "Too many files"},
    Message{ErrorNumber::deviceUnavailable, "Device unavailable"},
    Message{ErrorNumber::permissionDenied, "Permission denied"},
    Message{ErrorNumber::diskNotReady, "Disk not ready"},
    Message{ErrorNumber::diskMediaError, "Disk-media error"},
    Message{ErrorNumber::pathFileAccessError, "Path/File access error"},
    Message{ErrorNumber::pathNotFound, "Path not found"},
    Message{ErrorNumber::unprintableError, "Unprintable error"},
};

// The source files of the program's own code, numbered for the report's address.
constexpr std::array<std::pair<std::string_view, std::uint16_t>, 3> sourceFileNumbers{{
    {"editor/editor.cpp", 1},
    {"passes/picture_passes.cpp", 2},
    {"editor/end_sequence.cpp", 3},
}};

}  // namespace

// Handing out data() as a C string works because every text views a whole string literal, which
// ends in a null character and lives as long as the program.
const char* RunTimeError::what() const noexcept { return messageText(number_).data(); }

void raiseError(ErrorNumber number) { throw RunTimeError(number); }

// Takes a plain int, so a number outside the enum is allowed and gets "Unprintable error".
std::string_view messageText(int number) {
    for (const Message& message : messageTable) {
        if (static_cast<int>(message.number) == number) return message.text;
    }
    return messageTable.back().text;
}

// Throwing unwinds the stack, so destructors of the callers run on the way to the handler.
void endProgram() { throw ProgramEnd{ProgramEnd::Kind::normal}; }
void breakEnd() { throw ProgramEnd{ProgramEnd::Kind::breakKey}; }

std::uint16_t FailureSite::segment() const {
    const std::string_view file = file_;
    for (const auto& [name, number] : sourceFileNumbers) {
        // Comparing only the end lets the path carry any leading directories:
        // "src/editor/editor.cpp" gives 1. A file not in the list gives 0.
        if (file.ends_with(name)) return number;
    }
    return 0;
}

}  // namespace nubrix
