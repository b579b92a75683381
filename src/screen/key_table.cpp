#include "screen/key_table.h"

#include <array>

namespace nubrix {
namespace {

struct ScanRange {
    std::uint8_t first;
    std::uint8_t last;
};

// The extended keys that reach the program, one group a row.
constexpr std::array deliveredScanCodes{
    ScanRange{3, 3},      // Ctrl+2
    ScanRange{15, 15},    // Shift+Tab
    ScanRange{16, 25},    // Alt with Q W E R T Y U I O P
    ScanRange{30, 38},    // Alt with A S D F G H J K L
    ScanRange{44, 50},    // Alt with Z X C V B N M
    ScanRange{59, 68},    // F1 to F10
    ScanRange{71, 73},    // Home, Up, Page Up
    ScanRange{75, 75},    // Left
    ScanRange{77, 77},    // Right
    ScanRange{79, 83},    // End, Down, Page Down, Insert, Delete
    ScanRange{84, 93},    // Shift with F1 to F10
    ScanRange{94, 103},   // Ctrl with F1 to F10
    ScanRange{104, 113},  // Alt with F1 to F10
    ScanRange{114, 114},  // Ctrl+PrtSc
    ScanRange{115, 119},  // Ctrl with Left, Right, End, Page Down, Home
    ScanRange{120, 131},  // Alt with 1 to 0, minus and equals
    ScanRange{132, 132},  // Ctrl+Page Up
    ScanRange{133, 140},  // F11, F12, then Shift, Ctrl and Alt with them
};

}  // namespace

bool isDeliveredScanCode(std::uint8_t scan) {
    for (const ScanRange& range : deliveredScanCodes) {
        if (scan >= range.first && scan <= range.last) return true;
    }
    return false;
}

}  // namespace nubrix
