#pragma once
// What a writer is handed: the pictures (in the editor's own rows), the identifier, the layout and
// the scale; and where it writes the files it makes, one after the other, as it makes them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "images/layouts.h"
#include "images/sink.h"

namespace nubrix::convert {

struct Artwork {
    std::vector<Bitmap> frames;  // at least one
    std::string name;            // a C identifier
    CLayout layout = CLayout::rows;
    int scale = 1;
    bool framed = false;      // an array of frames, [N][768], even for one (--frames)
    std::string fileName;     // of the first output, without its folder
    int rate = 10;            // frames a second, of an animation (GIF)
    int columns = 0;          // frames a row of a sprite sheet; 0: all in one row
    bool shared = false;      // --extern: a header that declares the array, and a .c that defines it
    bool compressed = false;  // --compress rle: the bytes as runs, and a decoder beside them
    bool byColumns = false;   // --compress rle-columns: the runs down the byte columns of rows
};

// The files of one output as a writer makes them, one after the other.
class Files {
public:
    // Begins the next file; the one before it is complete. The first takes the name of the output;
    // a second one (the listing of the editor's pair, the raw bytes beside a header) the same name
    // with `extension`.
    virtual Sink& next(std::string_view extension) = 0;

protected:
    Files() = default;
    Files(const Files&) = default;
    Files& operator=(const Files&) = default;
    ~Files() = default;
};

// `usage` is a line on how the output is used, for its comment, or empty.
using Writer = void (*)(const Artwork& artwork, std::string_view usage, Files& files);

// One file of a writer, whole.
struct Piece {
    std::string extension;
    std::string contents;
};

// What `write` makes, each file gathered whole: for the page's module, which hands the files on
// whole, and for the extensions of a writer's files.
std::vector<Piece> writtenPieces(Writer write, const Artwork& artwork, std::string_view usage);

// A byte array read back from a written file: the frames as they are stored, and the layout the
// file's comment names, if any.
struct ArrayFile {
    std::vector<Bitmap> frames;
    std::optional<CLayout> layout;
};

}  // namespace nubrix::convert
