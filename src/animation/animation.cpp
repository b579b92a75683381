/*
 * Carries out the frame commands in two stages. action() sorts out the commands and returns a
 * closure; when that runs, it has a changed picture saved by keys and then goes on to act(), which
 * looks at the drive, renumbers the pairs and answers with the keys that bring up the right frame.
 * Folder, stem and number come anew from picture_ at each call and no list of frames is kept
 * between calls, so setPicture() must have named the picture first.
 */
#include "animation/animation.h"

#include <algorithm>

#include "core/run_time_error.h"
#include "files/file_name.h"

namespace nubrix::animation {
namespace {

// The picture's own folder in front of its last part, as typed.
std::size_t lastPartStart(const std::string& name) {
    const std::size_t separator = name.find_last_of("\\/:");
    return separator == std::string::npos ? 0 : separator + 1;
}

// Owns one open handle for a scope. A set failure in opened_ means that there is nothing to close,
// whether the open failed or close() has already run.
class OpenFile {
public:
    OpenFile(host::FileSystem& drive, const std::string& path, host::FileAccess access)
        : drive_(drive), opened_(drive.open(path, access)) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (!opened_.failure) drive_.close(opened_.handle);
    }
    bool ok() const { return !opened_.failure; }
    host::FileHandle handle() const { return opened_.handle; }
    // Closed now, so that a refused close counts.
    bool close() {
        if (opened_.failure) return false;
        // Marked before the drive is asked, so that the destructor does not close the handle a
        // second time, even when this close is refused.
        opened_.failure = host::FileFailure::other;
        return !drive_.close(opened_.handle);
    }

private:
    host::FileSystem& drive_;
    host::OpenResult opened_;
};

}  // namespace

// With 'S' and "WALK02" this gives nine keys: 27, 'S', the six characters and 13. 'N' ends after
// two keys, and a name passed with it is ignored.
std::vector<pc::BiosKey> menuKeys(char command, const std::string& name) {
    std::vector<pc::BiosKey> keys{{27, 0}, {static_cast<std::uint8_t>(command), 0}};
    if (command == 'N') return keys;
    for (const char c : name) keys.push_back({static_cast<std::uint8_t>(c), 0});
    keys.push_back({13, 0});
    return keys;
}

Animation::Animation(host::FileSystem& drive, std::function<bool(const LostPicture&)> keep)
    : drive_(drive), keep_(std::move(keep)) {}

std::optional<FrameOf> Animation::current() const {
    return frameOf(std::string_view(picture_.name).substr(lastPartStart(picture_.name)));
}

// current() must hold a value here, as it is dereferenced untested; frames(), frameBitmap(),
// action() and act() test it before they come this way.
std::string Animation::baseName(int number) const {
    const std::size_t start = lastPartStart(picture_.name);
    return picture_.name.substr(0, start) + frameName(current()->stem, number);
}

std::string Animation::keptName(int number) const {
    // As the save names what it replaces: upper case, the folders in front.
    std::string name = path(number, "").value_or(baseName(number));
    if (name.starts_with("C:\\")) name.erase(0, 3);
    return name;
}

std::optional<std::string> Animation::path(int number, const char* extension) const {
    try {
        return resolveFileName(baseName(number) + extension, drive_);
    } catch (const RunTimeError&) {
        return std::nullopt;
    }
}

std::optional<std::string> Animation::readFile(const std::string& path) const {
    OpenFile file(drive_, path, host::FileAccess::read);
    if (!file.ok()) return std::nullopt;
    const host::FileStatus status = drive_.stat(file.handle());
    // The limit is tested before the cast to int below, so a large size cannot be cut short by it.
    // A file shorter than a bitmap passes; frameBitmap() tests the length itself.
    if (status.isCharacterDevice || status.size > static_cast<std::int64_t>(64 * bitmapSize))
        return std::nullopt;
    const host::ReadResult read = drive_.read(file.handle(), static_cast<int>(status.size));
    if (read.failure) return std::nullopt;
    return read.bytes;
}

// False tells that a step failed, not that the file is as it was: it may already be created,
// emptied or partly written.
bool Animation::writeFile(const std::string& path, const std::string& bytes) {
    if (drive_.create(path)) return false;
    OpenFile file(drive_, path, host::FileAccess::write);
    if (!file.ok() || drive_.truncate(file.handle())) return false;
    const host::WriteResult written = drive_.write(file.handle(), bytes);
    if (written.failure || written.written != bytes.size()) return false;
    return file.close();
}

// Opening the bitmap is the whole test: a listing alone makes no frame, and a bitmap that cannot
// be opened counts as missing.
bool Animation::exists(int number) const {
    const auto bitmap = path(number, ".BIN");
    if (!bitmap) return false;
    OpenFile file(drive_, *bitmap, host::FileAccess::read);
    return file.ok();
}

// Tries each number instead of stopping at a gap, so frames 1, 2 and 5 give {1, 2, 5}. The binary
// searches in act() rely on the ascending order.
std::vector<int> Animation::frames() const {
    std::vector<int> numbers;
    if (!current()) return numbers;
    for (int number = 1; number <= maxFrames; ++number) {
        if (exists(number)) numbers.push_back(number);
    }
    return numbers;
}

std::optional<Bitmap> Animation::frameBitmap(int number) const {
    if (!current()) return std::nullopt;
    const auto bitmapPath = path(number, ".BIN");
    const auto bytes = bitmapPath ? readFile(*bitmapPath) : std::nullopt;
    if (!bytes || bytes->size() < bitmapSize) return std::nullopt;
    Bitmap bitmap{};
    std::copy_n(bytes->begin(), bitmapSize, bitmap.begin());
    return bitmap;
}

// A missing listing is read as an empty one, so writePair() gives the frame an empty listing file
// when it moves.
std::optional<Animation::Pair> Animation::readPair(int number) const {
    const auto bitmapPath = path(number, ".BIN");
    const auto listingPath = path(number, ".INC");
    if (!bitmapPath || !listingPath) return std::nullopt;
    const auto bitmap = readFile(*bitmapPath);
    if (!bitmap) return std::nullopt;
    // A frame without its listing is still a frame.
    return Pair{*bitmap, readFile(*listingPath).value_or("")};
}

bool Animation::writePair(int number, const Pair& pair) {
    const auto bitmapPath = path(number, ".BIN");
    const auto listingPath = path(number, ".INC");
    return bitmapPath && listingPath && writeFile(*bitmapPath, pair.bitmap) &&
           writeFile(*listingPath, pair.listing);
}

bool Animation::removePair(int number) {
    const auto bitmapPath = path(number, ".BIN");
    const auto listingPath = path(number, ".INC");
    if (!bitmapPath || !listingPath) return false;
    // The bitmap is removed whether or not the listing could be. A listing that was not there is
    // no failure, since readPair() accepts such a frame too.
    const auto listingGone = drive_.remove(*listingPath);
    return !drive_.remove(*bitmapPath) && (!listingGone || *listingGone == host::FileFailure::fileNotFound);
}

int Animation::runEnd(int first) const {
    // Starts one below, so that an empty run needs no case of its own: with frames 3, 4 and 6 on
    // the drive, runEnd(3) and runEnd(5) are both 4.
    int last = first - 1;
    while (last < maxFrames && exists(last + 1)) ++last;
    return last;
}

layout::HostAction Animation::action(pc::HostCommand command) {
    switch (command) {
    case pc::HostCommand::undo:
    case pc::HostCommand::redo:
    case pc::HostCommand::save:
    case pc::HostCommand::keys:
    case pc::HostCommand::onionSkin:
    case pc::HostCommand::preview:
    case pc::HostCommand::previewFaster:
    case pc::HostCommand::previewSlower:
    case pc::HostCommand::zoomIn:
    case pc::HostCommand::zoomOut:
    case pc::HostCommand::zoomReset:
    case pc::HostCommand::pencil:
    case pc::HostCommand::eraser:
    case pc::HostCommand::line:
    case pc::HostCommand::rectangle:
    case pc::HostCommand::filledRectangle:
    case pc::HostCommand::ellipse:
    case pc::HostCommand::filledEllipse:
    case pc::HostCommand::fill:
    case pc::HostCommand::text:
    case pc::HostCommand::select:
    case pc::HostCommand::selectAll:
    case pc::HostCommand::clearSelection:
    case pc::HostCommand::copy:
    case pc::HostCommand::cut:
    case pc::HostCommand::paste:
    case pc::HostCommand::pasteOpaque:
    case pc::HostCommand::flipHorizontal:
    case pc::HostCommand::flipVertical:
    case pc::HostCommand::rotate180:
    case pc::HostCommand::rotate90:
    case pc::HostCommand::invert:
    case pc::HostCommand::shiftUp:
    case pc::HostCommand::shiftDown:
    case pc::HostCommand::shiftLeft:
    case pc::HostCommand::shiftRight:
    case pc::HostCommand::mirror:
        return {};
    case pc::HostCommand::nextFrame:
    case pc::HostCommand::previousFrame:
    case pc::HostCommand::newFrame:
    case pc::HostCommand::copyFrame:
    case pc::HostCommand::deleteFrame:
    case pc::HostCommand::frameLeft:
    case pc::HostCommand::frameRight:
        break;
    }
    // Captures this, so the Animation must outlive the action. The picture is looked up when the
    // action runs, not when it is made.
    return [this, command](const host::PagePixels&) -> layout::HostStep {
        if (!current()) return {};
        // A changed picture is saved under its name first, as Ctrl+S saves it.
        if (picture_.modified) {
            // act() is handed over as the follow-up step and not called here, because it reads the
            // pairs from the drive and must find the saved picture there.
            return {menuKeys('S', baseName(current()->number)),
                    [this, command](const host::PagePixels&) { return act(command); }};
        }
        return act(command);
    };
}

layout::HostStep Animation::act(pc::HostCommand command) {
    const std::optional<FrameOf> frame = current();
    if (!frame) return {};
    const int number = frame->number;
    const std::vector<int> numbers = frames();
    // The end here means that the picture has no file of its own; going to a neighbour still works
    // then, but deleting and moving refuse.
    const auto at = std::find(numbers.begin(), numbers.end(), number);
    // The frames before and after this one, if any; this one may be missing from the drive.
    const auto after = std::upper_bound(numbers.begin(), numbers.end(), number);
    const std::optional<int> next = after != numbers.end() ? std::optional<int>(*after) : std::nullopt;
    // With {1, 2, 5} and number 3 both searches stop at 5, so next is 5 and previous is 2. With
    // number 2, next is 5 and previous is 1.
    const auto before = std::lower_bound(numbers.begin(), numbers.end(), number);
    const std::optional<int> previous =
        before != numbers.begin() ? std::optional<int>(*(before - 1)) : std::nullopt;
    // The keys that show frame `target` in the canvas's place.
    const auto show = [&](int target) {
        std::vector<pc::BiosKey> keys = menuKeys('N');
        const std::vector<pc::BiosKey> load = menuKeys('L', baseName(target));
        keys.insert(keys.end(), load.begin(), load.end());
        keys.push_back(pc::newHistoryKey);
        return layout::HostStep{keys, {}};
    };

    switch (command) {
    case pc::HostCommand::undo:
    case pc::HostCommand::redo:
    case pc::HostCommand::save:
    case pc::HostCommand::keys:
    case pc::HostCommand::onionSkin:
    case pc::HostCommand::preview:
    case pc::HostCommand::previewFaster:
    case pc::HostCommand::previewSlower:
    case pc::HostCommand::zoomIn:
    case pc::HostCommand::zoomOut:
    case pc::HostCommand::zoomReset:
    case pc::HostCommand::pencil:
    case pc::HostCommand::eraser:
    case pc::HostCommand::line:
    case pc::HostCommand::rectangle:
    case pc::HostCommand::filledRectangle:
    case pc::HostCommand::ellipse:
    case pc::HostCommand::filledEllipse:
    case pc::HostCommand::fill:
    case pc::HostCommand::text:
    case pc::HostCommand::select:
    case pc::HostCommand::selectAll:
    case pc::HostCommand::clearSelection:
    case pc::HostCommand::copy:
    case pc::HostCommand::cut:
    case pc::HostCommand::paste:
    case pc::HostCommand::pasteOpaque:
    case pc::HostCommand::flipHorizontal:
    case pc::HostCommand::flipVertical:
    case pc::HostCommand::rotate180:
    case pc::HostCommand::rotate90:
    case pc::HostCommand::invert:
    case pc::HostCommand::shiftUp:
    case pc::HostCommand::shiftDown:
    case pc::HostCommand::shiftLeft:
    case pc::HostCommand::shiftRight:
    case pc::HostCommand::mirror:
        return {};
    case pc::HostCommand::nextFrame:
    case pc::HostCommand::previousFrame: {
        const std::optional<int> target = command == pc::HostCommand::nextFrame ? next : previous;
        if (!target) return {};
        return show(*target);
    }
    case pc::HostCommand::newFrame:
    case pc::HostCommand::copyFrame: {
        // The frames after this one move up a number, from the last of their run down.
        const int end = runEnd(number + 1);
        if (number + 1 > maxFrames || end >= maxFrames) return {};
        // From the top down each target is free or already copied on; from the bottom up, 2 would
        // overwrite 3 before 3 was read.
        for (int moved = end; moved > number; --moved) {
            const auto pair = readPair(moved);
            if (!pair || !writePair(moved + 1, *pair)) return {};
        }
        // This pair now stands one number higher too; the old one goes, so that the save below
        // finds its number free.
        if (end > number && !removePair(number + 1)) return {};
        std::vector<pc::BiosKey> keys =
            command == pc::HostCommand::newFrame ? menuKeys('N') : std::vector<pc::BiosKey>{};
        const std::vector<pc::BiosKey> save = menuKeys('S', baseName(number + 1));
        keys.insert(keys.end(), save.begin(), save.end());
        keys.push_back(pc::newHistoryKey);
        return {keys, {}};
    }
    case pc::HostCommand::deleteFrame: {
        if (at == numbers.end() || (!next && !previous)) return {};
        const auto pair = readPair(number);
        if (!pair) return {};
        // Asked before the first write, as the loop below may overwrite this pair at once. Without
        // a hook the frame is deleted unkept.
        if (keep_ && !keep_(LostPicture{"deleted " + keptName(number), pair->bitmap, pair->listing}))
            return {};
        // The frames after it move down a number, from the first of their run up.
        const int end = runEnd(number + 1);
        for (int moved = number + 1; moved <= end; ++moved) {
            const auto movedPair = readPair(moved);
            if (!movedPair || !writePair(moved - 1, *movedPair)) return {};
        }
        // Deleting 2 of the frames 1 to 4 copies 3 to 2 and 4 to 3, which leaves 4 as a double to
        // remove; with no run after it, the frame itself goes.
        if (!removePair(end > number ? end : number)) return {};
        return show(end > number ? number : *previous);
    }
    case pc::HostCommand::frameLeft:
    case pc::HostCommand::frameRight: {
        const std::optional<int> other = command == pc::HostCommand::frameLeft ? previous : next;
        if (at == numbers.end() || !other) return {};
        // Both pairs are in memory before either is written. Only the contents change places, so
        // the numbers and gaps stay: with {1, 2, 5}, moving 2 right swaps 2 and 5.
        const auto mine = readPair(number);
        const auto theirs = readPair(*other);
        if (!mine || !theirs) return {};
        if (!writePair(*other, *mine)) return {};
        if (!writePair(number, *theirs)) {
            // Their picture is kept, as it is no longer on the drive.
            if (keep_) keep_(LostPicture{"deleted " + keptName(*other), theirs->bitmap, theirs->listing});
            return {};
        }
        return show(*other);
    }
    }
    return {};
}

void showFrames(const Animation& animation, FrameView& view) {
    const std::optional<FrameOf> current = animation.current();
    std::vector<Bitmap> frames;
    std::optional<std::size_t> at;
    for (const int number : animation.frames()) {
        // An index into the list, not a frame number: with frames 1, 2 and 5 and 5 on the canvas
        // it is 2. It stays empty when the picture has no file.
        if (current && number == current->number) at = frames.size();
        frames.push_back(animation.frameBitmap(number).value_or(Bitmap{}));
    }
    view.setFrames(std::move(frames), at);
}

}  // namespace nubrix::animation
