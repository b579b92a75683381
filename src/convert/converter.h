#pragma once
// One call of nubrix-convert: each input read, made into the editor's bitmaps and written in the
// output format or for the target, by several threads at once; or two files compared (--verify).
// A failed input is reported and the others still convert; the messages and the exit status are
// those of converting one input after the other.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "convert/command_line.h"
#include "convert/output_files.h"
#include "images/png_format.h"
#include "picture/picture_format.h"

namespace nubrix::convert {

// What an input holds: its pictures in the editor's rows, and whether they were made from grey
// levels (a picture file) rather than read as bytes.
struct Reading {
    std::vector<Bitmap> frames;
    // A picture of more than one colour that came out all lit or all unlit: most likely the wrong
    // way round, or at the wrong threshold.
    bool uniformFromVaried = false;
};

class Converter {
public:
    Converter(Options options, std::ostream& messages);

    // Converts every input; the exit status: 0 when all converted, 1 when any failed, 2 when two
    // inputs would write one output (then nothing is converted). A signal whose default ends the
    // process ends the run through that signal once the outputs being placed are in place, with
    // no temporary file left and a line that names it.
    int run();
    // --verify FILE PICTURE: 0 when FILE holds what PICTURE converts to, 1 when not or when either
    // cannot be read.
    int verify();

    // What one thread reuses from one input to the next.
    struct Buffers;
    // One input's messages and outcome on the way through the placer; one output of it, or its
    // end, handed to the placer; the placing of the threads' outputs in turns.
    struct Delivery;
    struct Placement;
    class Placer;

private:
    // With warnings added to `messages`; an array whose file names no layout in `layout`, else in
    // rows. `identity`, if given, receives which file the input is.
    Reading read(Buffers& buffers, const std::string& input, std::optional<CLayout> layout,
                 std::string& messages, std::optional<FileIdentity>* identity) const;
    // The frames are the output's own: its writer takes them as they are, not a copy. Each output
    // placed at once, or, with a `delivery`, handed to its placer with the messages that come
    // before it (then taken from `messages`) and those that come once it is placed.
    void write(std::vector<Bitmap> frames, const std::string& input,
               const std::optional<FileIdentity>& identity, std::string& messages,
               const std::shared_ptr<Delivery>& delivery = {});
    void warn(std::string& messages, const std::string& file, const std::string& warning) const;
    void note(std::string& messages, const std::string& file, const std::string& note) const;
    // The messages of two inputs that would write one output; empty when there are none.
    std::string clashes();
    // Every file of one output whose first file is `first`: the writer's further files too.
    std::vector<std::filesystem::path> filesOf(const std::filesystem::path& first) const;
    // An output file as its folder's identity (where it exists) and its name.
    std::string outputKey(const std::filesystem::path& path);
    // Claims the files an input is about to write, those only known once it is read (one file a
    // picture) among them; throws when another input claimed one of them.
    void claim(const std::vector<std::filesystem::path>& paths, const std::string& input);

    Options options_;
    std::ostream& messages_;
    OutputFiles outputs_;
    std::vector<std::string> furtherExtensions_;  // of the writer's files after the first
    std::mutex claimsMutex_;
    std::map<std::string, std::string> folderKeys_;  // a folder's name to its identity
    std::map<std::string, std::string> claims_;      // an output file's key to the input writing it
};

// The pictures of a file's contents, by the format of its name (for standard input, "-", of the
// contents themselves), with the options' reading rules (--invert, the render options); `layout`
// for an array whose file does not name its own, else rows.
Reading readPicture(const std::string& name, const std::string& contents, const Options& options,
                    std::optional<CLayout> layout, PngReader& png);

// Where the first file of an output goes: -o as given (for bin: NAME.BIN, in the case of the
// extension given), else the input's stem in --output-dir or beside the input; `suffix` is added to
// the stem (the number of one picture of several).
std::filesystem::path outputPath(const Options& options, const std::string& input,
                                 const std::string& suffix = {});
// The stem of an output named after `stem`: in upper case for the editor's pair made by default,
// an identifier for a module the target's program imports, else `stem`.
std::string moduleStem(const Options& options, const std::string& stem);
// A further file of the same output: the same name with `extension`, in lower case when the first
// one's extension is.
std::filesystem::path besidePath(const std::filesystem::path& first, const std::string& extension);

// Why the editor cannot load a pair of this stem, and a stem it can, if it cannot.
struct StemAdvice {
    std::string reason;
    std::string loadable;
};
std::optional<StemAdvice> stemAdvice(const std::string& stem);

// With --frames, what an input names: itself when it is a file or has a picture's extension, else
// the frames of the animation of that stem beside it, STEM1.BIN to STEM99.BIN in either case and
// with one digit or two, in the order of their numbers. Throws ConvertError when it names none.
std::vector<std::string> animationFrames(const std::string& input);

// The threads a run uses without -j: the processors this process may run on.
int availableProcessors();

}  // namespace nubrix::convert
