/*
 * Gathers small writes into blocks before handing them on, and runs a writer with each file it
 * starts collected into a piece in memory.
 */
#include "images/sink.h"

#include "images/artwork.h"

namespace nubrix::convert {

void BlockSink::write(std::string_view bytes) {
    if (block_.capacity() < blockSize) block_.reserve(blockSize);
    block_ += bytes;
    // A single write may overshoot, so a block passed on can be longer than blockSize.
    if (block_.size() >= blockSize) flush();
}

void BlockSink::flush() {
    if (block_.empty()) return;
    pass(block_);
    block_.clear();
}

namespace {

// Each file into a piece of its own.
class Gathered final : public Files {
public:
    explicit Gathered(std::vector<Piece>& pieces) : pieces_(pieces) {}
    Sink& next(std::string_view extension) override {
        finish();
        pieces_.push_back({std::string(extension), {}});
        return sink_;
    }
    // Called once per piece: a second call would overwrite its contents with the emptied text.
    void finish() {
        if (!pieces_.empty()) pieces_.back().contents = std::move(sink_.text);
        sink_.text.clear();
    }

private:
    std::vector<Piece>& pieces_;
    StringSink sink_;
};

}  // namespace

std::vector<Piece> writtenPieces(Writer write, const Artwork& artwork, std::string_view usage) {
    std::vector<Piece> pieces;
    Gathered files(pieces);
    write(artwork, usage, files);
    files.finish();
    return pieces;
}

}  // namespace nubrix::convert
