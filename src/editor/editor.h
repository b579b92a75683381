#pragma once
// The editor: start-up, the edit loop with its cursor, pen and keys, the command menu, the name
// prompt and quit.
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/run_time_error.h"
#include "editor/canvas_copy.h"
#include "editor/canvas_history.h"
#include "layout/window_view.h"
#include "pc/keyboard.h"
#include "picture/picture_format.h"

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

// Told before the editor drops a picture that the user may still want. Each says whether the
// picture is safe (kept, or given to the user another way); when it is not, the drop does not
// happen and the command raises 57.
struct DropWatch {
    // N, with the canvas it is about to clear.
    std::function<bool(const Bitmap& canvas)> clearing;
    // S, with the typed name, the bitmap to be written and the files it replaces, once the save
    // holds them and before it writes.
    std::function<bool(const std::string& baseName, const Bitmap& written, const FoundFiles& old)> saving;
};

class Editor {
public:
    Editor(Screen& screen, LineInput& input, ChannelTable& channels, FailureSite& site);

    // Runs the editor from its start; it leaves only through the end of the program.
    [[noreturn]] void start();

    // One turn of the edit loop: status line, cursor, one key and its action. False after Esc.
    bool editTurn();

    const EditorState& state() const { return state_; }
    void watchDrops(DropWatch watch) { dropWatch_ = std::move(watch); }

    // The picture the user is working on: the canvas as it stands in the edit loop (the pixel
    // under the cursor as it will be put back), or as the edit loop left it for the menu; nothing
    // before the frame is drawn.
    std::optional<Bitmap> picture() const;
    // Whether this run saved or loaded the bitmap successfully; of many different pictures, the
    // last filedLimit are known.
    static constexpr std::size_t filedLimit = 100;
    bool wasFiled(const Bitmap& bitmap) const;
    // Told, whenever the edit loop waits, the picture's name and whether it is modified, when
    // that changed: for the window's title and Ctrl+S.
    // The picture's name before any save or load: for a picture a host types onto the canvas.
    void nameAtStart(const std::string& name) { filedName_ = name; }
    void tellPictureName(std::function<void(const layout::PictureName&)> tell) {
        tellName_ = std::move(tell);
    }

private:
    enum class Entry { newPicture, resume };
    void drawFrame();
    void clearCanvas();
    Entry commandMenu();
    std::optional<std::string> namePrompt();
    [[noreturn]] void quit();
    // The canvas as the page holds it, with the cursor's pixel put back.
    const Bitmap& canvasNow();
    void takeHostKey(pc::HostKey key);
    // The canvas as it stands is one change for the history, unless the host's change keys are
    // open around it.
    void recordChange();
    // The same whether or not they are open: a change if the canvas changed since the last.
    void recordCanvas();
    void putCanvas(const Bitmap& canvas);
    void filed(const Bitmap& bitmap, const std::string& name);
    void showPictureName();

    Traced<Screen> screen;
    Traced<LineInput> input;
    Traced<ChannelTable> channels;
    const Screen& page_;  // read without tracing: the picture is looked at while a report is due
    EditorState state_;
    bool framed_ = false;
    bool cursorShown_ = false;
    std::optional<Bitmap> menuPicture_;  // the canvas when the edit loop was left
    std::deque<Bitmap> filed_;           // the latest last
    DropWatch dropWatch_;
    CanvasCopy canvas_;
    CanvasRows unrecorded_ = allCanvasRows;  // the rows written since history_ last looked
    CanvasHistory history_;
    bool changeOpen_ = false;  // between the host's change start and change end
    std::string filedName_;    // the name of the last save or load
    std::function<void(const layout::PictureName&)> tellName_;
    std::optional<layout::PictureName> toldName_;
};

}  // namespace nubrix
