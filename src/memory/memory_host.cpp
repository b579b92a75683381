/*
 * Plays the host from public fields: a test fills in keys and input beforehand, and reads the
 * counters, last screens and output afterwards. No call here really waits.
 */
#include "memory/memory_host.h"

namespace nubrix::host {

bool MemoryDisplay::openWindow() {
    windowOpen = windowAvailable;
    return windowAvailable;
}

void MemoryDisplay::showPage(const PagePixels& page) {
    shownPage = page;
    ++pagesShown;
}

void MemoryDisplay::showText(const TextScreen& text) {
    shownText = text;
    ++textsShown;
}

void MemoryDisplay::restoreStartup() {
    windowOpen = false;
    ++restores;
}

std::optional<pc::BiosKey> MemoryKeyboard::takeBiosKey() {
    if (keys.empty()) return std::nullopt;
    const pc::BiosKey key = keys.front();
    keys.pop_front();
    return key;
}

void MemoryKeyboard::waitForInput(int) { ++waits; }

// Keys still queued are dropped and the prepared ones take their place; a second pause without new
// ones leaves the queue empty.
void MemoryKeyboard::pauseDiscardingKeys(int) {
    ++pauses;
    keys = keysAfterPause;
    keysAfterPause.clear();
}

void MemoryKeyboard::type(std::string_view characters) {
    // The cast keeps bytes above 127 as 128 to 255 where char is signed.
    for (const char c : characters) keys.push_back({static_cast<std::uint8_t>(c), 0});
}

std::optional<std::uint8_t> MemoryStreams::readInputByte() {
    if (inputPosition >= input.size()) return std::nullopt;
    return static_cast<std::uint8_t>(input[inputPosition++]);
}

}  // namespace nubrix::host
