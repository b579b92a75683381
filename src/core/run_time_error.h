#pragma once
// The numbered failures of the system. Every service raises one through raiseError; only the top
// level catches it, prints the report and ends the program.
#include <cstdint>
#include <exception>
#include <string_view>

namespace nubrix {

// The failure numbers the system raises; their texts are in messageText.
enum class ErrorNumber : std::uint8_t {
    illegalFunctionCall = 5,
    overflow = 6,
    outOfMemory = 7,
    divisionByZero = 11,
    outOfStringSpace = 14,
    deviceTimeout = 24,
    deviceFault = 25,
    outOfPaper = 27,
    badFileNameOrNumber = 52,
    fileNotFound = 53,
    badFileMode = 54,
    fileAlreadyOpen = 55,
    deviceIoError = 57,
    diskFull = 61,
    inputPastEndOfFile = 62,
    badRecordNumber = 63,
    badFileName = 64,
    tooManyFiles = 67,
    deviceUnavailable = 68,
    permissionDenied = 70,
    diskNotReady = 71,
    diskMediaError = 72,
    pathFileAccessError = 75,
    pathNotFound = 76,
    unprintableError = 255,
};

class RunTimeError : public std::exception {
public:
    explicit RunTimeError(int number) : number_(number) {}
    explicit RunTimeError(ErrorNumber number) : number_(static_cast<int>(number)) {}
    int number() const { return number_; }
    const char* what() const noexcept override;

private:
    int number_;
};

[[noreturn]] void raiseError(ErrorNumber number);

// The text of a failure number; numbers without a text of their own read "Unprintable error".
std::string_view messageText(int number);

// How a run ends other than through a RunTimeError: the normal end, or Ctrl+C / Break while a line
// is typed. Thrown by endProgram and breakEnd and caught, like RunTimeError, only at the top level.
struct ProgramEnd {
    enum class Kind : std::uint8_t { normal, breakKey };
    Kind kind;
};
[[noreturn]] void endProgram();
[[noreturn]] void breakEnd();

// Where the program's own code last called into a service: the address that an error report shows
// (a number for the source file, then its line).
class FailureSite {
public:
    void mark(const char* file, int line) {
        file_ = file;
        line_ = line;
    }
    std::uint16_t segment() const;
    std::uint16_t offset() const { return static_cast<std::uint16_t>(line_); }

private:
    const char* file_ = "";
    int line_ = 0;
};

// A service as the program's own code calls it: each use records its call site first, so
// `screen().setPixel(...)` reports the line of that call if setPixel fails. (The builtins are what
// std::source_location stands on; clang 14 with libstdc++ 12 has only them.)
template <typename Service>
class Traced {
public:
    Traced(Service& service, FailureSite& site) : service_(service), site_(site) {}
    Service& operator()(const char* file = __builtin_FILE(), int line = __builtin_LINE()) const {
        site_.mark(file, line);
        return service_;
    }
    // A failure that the program's own code raises: its own line is the call site.
    [[noreturn]] void raiseHere(ErrorNumber number, const char* file = __builtin_FILE(),
                                int line = __builtin_LINE()) const {
        site_.mark(file, line);
        raiseError(number);
    }

private:
    Service& service_;
    FailureSite& site_;
};

}  // namespace nubrix
