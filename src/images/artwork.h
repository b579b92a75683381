#pragma once
// What a writer is handed: the pictures (in the editor's own rows), the identifier, the layout and
// the scale; and what it hands back: the files it makes, by their extension.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "images/layouts.h"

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

// One file a writer makes. The first takes the name of the output; a second one (the listing of
// the editor's pair, the raw bytes beside a header) the same name with `extension`.
struct Piece {
    std::string extension;
    std::string contents;
};

// `usage` is a line on how the output is used, for its comment, or empty.
using Writer = std::vector<Piece> (*)(const Artwork& artwork, std::string_view usage);

// A byte array read back from a written file: the frames as they are stored, and the layout the
// file's comment names, if any.
struct ArrayFile {
    std::vector<Bitmap> frames;
    std::optional<CLayout> layout;
};

}  // namespace nubrix::convert
