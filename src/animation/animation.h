#pragma once
// An animation's frames for the hosts' frame commands, the same in every host: the run of
// numbered pictures STEM01 to STEM99 on drive C: that the picture on the canvas belongs to, each
// an ordinary pair. Going to another frame saves the picture first if it changed, then shows the
// other by the keys a user would type (Esc S NAME Enter, Esc N, Esc L NAME Enter) and starts
// Undo's history afresh, so that Undo never brings one frame's picture into another. A new frame,
// a deletion or a move renumbers the pairs on the drive while the edit loop waits, with every
// file closed; a deleted frame goes to the keep hook first.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "animation/frame_view.h"
#include "editor/program.h"
#include "host/file_system.h"
#include "layout/pointer_keys.h"
#include "layout/window_view.h"
#include "pc/host_commands.h"
#include "picture/frame_names.h"
#include "picture/picture_format.h"

namespace nubrix::animation {

class Animation {
public:
    // `keep` takes the frames a deletion removes ("deleted NAME"); one it cannot keep is not
    // deleted.
    Animation(host::FileSystem& drive, std::function<bool(const LostPicture&)> keep);

    // The picture as the editor tells the host (ProgramSettings::pictureName).
    void setPicture(const layout::PictureName& picture) { picture_ = picture; }
    // The stem and number of the picture on the canvas, when it is a frame.
    std::optional<FrameOf> current() const;
    // The numbers of its animation's frames on the drive, in order; none when it is no frame.
    std::vector<int> frames() const;
    // A frame's picture as its bitmap holds it; nothing when the file is missing or short.
    std::optional<Bitmap> frameBitmap(int number) const;

    // A frame command for the host's key queue (KeyQueue::setActions); nothing for another
    // command. It does nothing when the picture is no frame or the command has no frame to go to
    // (no next, a first frame moved left, the last frame deleted, a new frame past STEM99), or
    // when the drive refuses a change, which leaves every frame on the drive or in the keep hook.
    layout::HostAction action(pc::HostCommand command);

private:
    struct Pair {
        std::string bitmap;
        std::string listing;
    };

    // What the command does once the picture is saved.
    layout::HostStep act(pc::HostCommand command);
    // The base name of frame `number`: the picture's own folder and stem as typed.
    std::string baseName(int number) const;
    std::optional<std::string> path(int number, const char* extension) const;
    // Its name in the keep hook.
    std::string keptName(int number) const;
    bool exists(int number) const;
    std::optional<Pair> readPair(int number) const;
    bool writePair(int number, const Pair& pair);
    bool removePair(int number);
    std::optional<std::string> readFile(const std::string& path) const;
    bool writeFile(const std::string& path, const std::string& bytes);
    // The last number of the unbroken run of frames from `first` on (first - 1 when there is none).
    int runEnd(int first) const;

    host::FileSystem& drive_;
    std::function<bool(const LostPicture&)> keep_;
    layout::PictureName picture_;
};

// The frames of the animation as `view` shows them: each frame's file (blank where it cannot be
// read), the picture on the canvas the current one.
void showFrames(const Animation& animation, FrameView& view);

// The keys of a menu command with a name (Esc S NAME Enter, Esc L NAME Enter) or without (Esc N).
std::vector<pc::BiosKey> menuKeys(char command, const std::string& name = {});

}  // namespace nubrix::animation
