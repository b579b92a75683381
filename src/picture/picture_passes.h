#pragma once
// The two picture files of one base name: the raw bitmap (.BIN) and the assembler listing (.INC),
// and the passes that write the canvas into them and merge a bitmap back onto it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/run_time_error.h"

namespace nubrix {

class ChannelTable;
class Screen;

inline constexpr int canvasLeft = 112;
inline constexpr int canvasTop = 68;
inline constexpr int canvasWidth = 96;
inline constexpr int canvasHeight = 64;
inline constexpr int bytesPerRow = canvasWidth / 8;

// ".DB $xx,...": the listing line of one canvas row, twelve items, 51 characters.
std::string listingLine(const std::array<std::uint8_t, bytesPerRow>& rowBytes);

void savePass(const Traced<Screen>& screen, const Traced<ChannelTable>& channels,
              std::string_view baseName);
void loadPass(const Traced<Screen>& screen, const Traced<ChannelTable>& channels,
              std::string_view baseName);

}  // namespace nubrix
