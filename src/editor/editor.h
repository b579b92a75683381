#pragma once
// The editor: start-up, the edit loop with its cursor, pen and keys, the command menu, the name
// prompt and quit.
#include <optional>
#include <string>

#include "core/run_time_error.h"

namespace nubrix {

class ChannelTable;
class LineInput;
class Screen;

struct EditorState {
    float cursorX = 0;
    float cursorY = 0;
    float underColour = 0;
    float penOn = 0;
    std::string keyText;
    std::string baseName;
};

class Editor {
public:
    Editor(Screen& screen, LineInput& input, ChannelTable& channels, FailureSite& site);

    // Runs the editor from its start; it leaves only through the end of the program.
    [[noreturn]] void start();

    // One turn of the edit loop: status line, cursor, one key and its action. False after Esc.
    bool editTurn();

    const EditorState& state() const { return state_; }

private:
    enum class Entry { newPicture, resume };
    void drawFrame();
    void clearCanvas();
    Entry commandMenu();
    std::optional<std::string> namePrompt();
    [[noreturn]] void quit();

    Traced<Screen> screen;
    Traced<LineInput> input;
    Traced<ChannelTable> channels;
    EditorState state_;
};

}  // namespace nubrix
