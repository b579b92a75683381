/*
 * Turns the arguments of nubrix-convert into a checked CommandLine and composes the texts for
 * help, the target list and a pixel's place. Parsing runs in two stages: a getopt_long loop stores
 * and range-checks each option by itself, then a series of checks compares the options with one
 * another and works out an output format that was not named. Those checks depend on their order,
 * since later ones read the format or target that earlier ones settled. What the user got wrong
 * leaves as a UsageError, whose lists of valid names often come from the same tables that the help
 * prints. getopt_long keeps its position in globals of the C library, so two parses must not run
 * at the same time.
 */
#include "convert/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include "targets/c_array.h"
#include "images/letter_case.h"
#include "picture/frame_names.h"

namespace nubrix::convert {
namespace {

// Codes for the options that have no short letter. They start at 256, above any character code, so
// that none can equal 'o', 'h', 'j', '0' or the ':' and '?' that getopt_long returns itself. The
// enum is unscoped because the values go into the int member of `option` and serve as case labels
// for an int.
enum OptionCode {
    to = 256,
    target,
    listTargets,
    outputDir,
    layout,
    name,
    frames,
    threshold,
    invert,
    background,
    crop,
    fit,
    dither,
    scale,
    rate,
    columns,
    force,
    verify,
    explain,
    filesFrom,
    version,
    externs,
    strict,
    compress,
    preview
};

// The upper end of the range that --jobs accepts.
constexpr int maxJobs = 1024;

// With a null third member getopt_long returns the fourth, so an entry with a letter there shares
// its case with the short option. getopt_long also accepts a shortened name as long as it fits one
// option only, so a new entry can make an abbreviation ambiguous that worked before. The row of
// zeros ends the table and has to stay last.
const option longOptions[] = {
    {"to", required_argument, nullptr, to},
    {"target", required_argument, nullptr, target},
    {"list-targets", no_argument, nullptr, listTargets},
    {"output", required_argument, nullptr, 'o'},
    {"output-dir", required_argument, nullptr, outputDir},
    {"layout", required_argument, nullptr, layout},
    {"name", required_argument, nullptr, name},
    {"frames", no_argument, nullptr, frames},
    {"threshold", required_argument, nullptr, threshold},
    {"invert", no_argument, nullptr, invert},
    {"background", required_argument, nullptr, background},
    {"crop", required_argument, nullptr, crop},
    {"fit", no_argument, nullptr, fit},
    {"dither", required_argument, nullptr, dither},
    {"scale", required_argument, nullptr, scale},
    {"rate", required_argument, nullptr, rate},
    {"columns", required_argument, nullptr, columns},
    {"force", no_argument, nullptr, force},
    {"jobs", required_argument, nullptr, 'j'},
    {"files-from", required_argument, nullptr, filesFrom},
    {"null", no_argument, nullptr, '0'},
    {"verify", no_argument, nullptr, verify},
    {"explain", required_argument, nullptr, explain},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, version},
    {"extern", no_argument, nullptr, externs},
    {"strict", no_argument, nullptr, strict},
    {"compress", required_argument, nullptr, compress},
    {"preview", required_argument, nullptr, preview},
    {nullptr, 0, nullptr, 0},
};

// A whole decimal number from `low` to `high`.
int wholeNumber(const std::string& text, int low, int high, const std::string& option) {
    // Nine digits at most, leading zeros included, keep the value at 999999999 or below, which
    // fits a 32-bit int, so std::stoi cannot throw std::out_of_range. Signs, spaces and empty text
    // fail the test too.
    const bool digits = !text.empty() && text.size() <= 9 &&
                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    // The -1 only fills the place of a number that was not parsed; the next test looks at `digits`
    // first, so it never reaches the caller.
    const int value = digits ? std::stoi(text) : -1;
    if (!digits || value < low || value > high)
        throw UsageError(option + " takes a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not '" + text + "'");
    return value;
}

// X,Y: two whole numbers up to the highest given.
std::pair<int, int> position(const std::string& text, int highX, int highY, const std::string& option) {
    // Only the first comma splits the text. For "3,4,5" the second part is "4,5", which
    // wholeNumber refuses because of its comma.
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) throw UsageError(option + " takes X,Y, not '" + text + "'");
    // A braced list is evaluated from left to right, so when both numbers are wrong the message is
    // about X.
    return {wholeNumber(text.substr(0, comma), 0, highX, option),
            wholeNumber(text.substr(comma + 1), 0, highY, option)};
}

// "a, b, c", "a, b or c" or "a|b|c": the names, `between` them and `last` before the last.
template <typename Rows, typename Name>
std::string nameList(const Rows& rows, Name nameOf, const char* between, const char* last) {
    // The names are gathered before any are joined, so that `last` lands before the last name
    // kept, not before the last row. A caller leaves a row out by having `nameOf` return an empty
    // view.
    std::vector<std::string> names;
    for (const auto& row : rows) {
        const std::string_view rowName = nameOf(row);
        if (!rowName.empty()) names.emplace_back(rowName);
    }
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // With ", " and " or ", three names give "a, b or c" and two give "a or b"; a single name
        // gets no separator, and no names give an empty string.
        if (i > 0) list += i + 1 == names.size() ? last : between;
        list += names[i];
    }
    return list;
}

// Words filled into lines of the help's width, each after the first indented under the option's
// text.
std::string filled(const std::string& words, std::size_t firstLineUsed) {
    // Both numbers count characters of a line. The indent of 21 is the column where the option
    // texts of helpText start, and the caller passes as `firstLineUsed` what its own line has
    // already taken.
    constexpr std::size_t width = 94;
    const std::string indent(21, ' ');
    std::string text;
    std::size_t used = firstLineUsed;
    std::size_t start = 0;
    while (start < words.size()) {
        std::size_t end = words.find(' ', start);
        if (end == std::string::npos) end = words.size();
        const std::string word = words.substr(start, end - start);
        // The 1 stands for the space before the word. With 90 characters used, a word of 3 makes
        // 94 and stays, while one of 4 makes 95 and moves to a new line. The second condition
        // keeps a word too long for any line from starting one empty line after another: on a line
        // that holds only the indent it is placed regardless.
        if (used + word.size() + 1 > width && used > indent.size()) {
            text += "\n" + indent;
            used = indent.size();
        } else if (start > 0) {
            // The line break above takes the place of the space, so a space is added only when the
            // word stays on the line, and not before the very first word.
            text += ' ';
            ++used;
        }
        text += word;
        used += word.size();
        start = end + 1;
    }
    return text + "\n";
}

// The panels --preview draws, a line each.
std::string panelList() {
    std::string text;
    for (const Panel& panel : panels) {
        std::string name(panel.name);
        // Pads the name to 27 characters so that the help texts line up. A name of 27 or more gets
        // one space instead, because a plain resize to 27 would cut it or leave it touching the
        // help text.
        name.resize(std::max<std::size_t>(name.size() + 1, 27), ' ');
        text += std::string(21, ' ') + name + std::string(panel.help) + "\n";
    }
    return text;
}

// Each library call and the options that write for it.
std::string callList(std::size_t indent) {
    std::string text;
    for (const LibraryCall& call : libraryCalls) {
        std::string line = std::string(indent, ' ') + std::string(call.call);
        // The options start 37 characters after the indent, so at column 39 for an indent of 2; a
        // longer call pushes them right by one space and is not cut.
        line.resize(std::max(line.size() + 1, indent + 37), ' ');
        text += line + std::string(call.options);
        if (!call.note.empty()) text += " (" + std::string(call.note) + ")";
        text += "\n";
    }
    return text;
}

// The name of a format that can be written, or an empty view for one that is only read. nameList
// drops empty names, so the lists of output formats show the writable ones alone.
std::string_view writableName(const FormatInfo& info) {
    return info.write != nullptr ? info.name : std::string_view{};
}

// Finds the value paired with `text`, comparing exactly and with case. The names are collected
// during the search; when nothing matches, the loop has passed every choice, so the message lists
// them all.
template <typename Value>
Value choice(const std::string& text, const std::vector<std::pair<std::string, Value>>& choices,
             const std::string& option) {
    std::string names;
    for (const auto& [choiceName, value] : choices) {
        if (text == choiceName) return value;
        names += (names.empty() ? "" : ", ") + choiceName;
    }
    throw UsageError(option + " takes one of " + names + ", not '" + text + "'");
}

// Whether the input's extension belongs to a format with an array reader. An extension that gives
// no format counts as no.
bool readsArray(const std::string& input) {
    const FormatInfo* format = formatOfExtension(input);
    return format != nullptr && format->readArray != nullptr;
}

// The names of the layouts whose bit is set in `allowed`, where bit n stands for the CLayout
// enumerator of value n. With rows as 0 and pages as 2, an `allowed` of 5 has bits 0 and 2 set and
// gives "rows or pages". The order is that of the `layouts` table, and inserting an enumerator in
// CLayout shifts the bits of those after it.
std::string layoutNames(unsigned allowed) {
    std::vector<LayoutInfo> chosen;
    for (const LayoutInfo& info : layouts) {
        if ((allowed & (1U << static_cast<unsigned>(info.layout))) != 0) chosen.push_back(info);
    }
    return nameList(
        chosen, [](const LayoutInfo& info) { return info.name; }, ", ", " or ");
}

// The names of a --files-from list, each ended by `end` (the last one may end the list instead);
// empty names are left out. "-" is standard input.
std::vector<std::string> namesFrom(const std::string& list, char end) {
    std::ifstream file;
    if (list != "-") {
        // Binary mode hands the names over byte for byte, also where text mode would translate
        // line ends.
        file.open(list, std::ios::binary);
        if (!file) throw UsageError("--files-from " + list + ": " + std::strerror(errno));
    }
    // `file` stays unopened when the list is standard input, and the reference lets the one loop
    // below read either stream.
    std::istream& in = list == "-" ? std::cin : file;
    std::vector<std::string> names;
    for (std::string name; std::getline(in, name, end);) {
        // Moving from `name` is fine here because std::getline clears the string before it fills
        // it again.
        if (!name.empty()) names.push_back(std::move(name));
    }
    // Only bad() marks a read error. The usual end of the list sets the eof and fail bits as well,
    // so testing fail() would refuse every list.
    if (in.bad()) throw UsageError("--files-from " + list + ": the list could not be read");
    return names;
}

}  // namespace

// The layout of an array to be written: --layout when given, else the target's own, else rows,
// which is what --to c gets. The checks of parseCommandLine ask this too, so they also see a
// layout that comes from the target.
CLayout Options::outputLayout() const {
    if (layout) return *layout;
    return target != nullptr ? target->layout : CLayout::rows;
}

// Reads the arguments, without the program's name, into a CommandLine or throws UsageError.
// --help, --version and --list-targets return from inside the loop, so whatever follows them is
// not looked at; --explain and --verify return after the checks that concern them. A CommandLine
// that reaches the final return has at least one input and exactly one of `to` and `target` set.
CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    // getopt_long wants an array of char pointers, as main receives, so the strings are copied and
    // argv points into the copies. `copies` must not grow or change after this, or those pointers
    // would dangle. The program's name fills argv[0], which getopt skips, and a null pointer ends
    // the array.
    std::vector<std::string> copies = arguments;
    std::string programName = "nubrix-convert";
    std::vector<char*> argv{programName.data()};
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);

    CommandLine line;
    Options& options = line.options;
    // Set before the loop so that --background can still replace it.
    options.render.background = Background::automatic;
    // These flags record that an option was present, which its value cannot show: --rate 10 equals
    // the documented default, yet must still be refused for output that is not GIF.
    bool scaleGiven = false;
    bool rateGiven = false;
    bool columnsGiven = false;
    bool explainGiven = false;
    std::optional<std::string> filesFromList;
    bool nulEnded = false;
    // getopt keeps its place in the C library; 0 starts it afresh, and it reports nothing itself.
    optind = 0;
    // Keeps getopt from printing its own messages; the cases ':' and default throw instead.
    opterr = 0;
    // Leaves out the null pointer at the end, as main's argc does.
    const int count = static_cast<int>(argv.size()) - 1;
    while (true) {
        // The colon in front makes getopt_long return ':' for a missing value, apart from '?' for
        // an unknown option, so that the two get different messages. The colon after o and j marks
        // the short options that take a value.
        const int code = getopt_long(count, argv.data(), ":o:hj:0", longOptions, nullptr);
        if (code == -1) break;
        // optarg is null for an option without a value, and a std::string must not be built from a
        // null pointer.
        const std::string value = optarg != nullptr ? optarg : "";
        const std::string given =
            optind > 0 && optind <= count ? argv[static_cast<std::size_t>(optind - 1)] : "";
        switch (code) {
        case to:
            options.to = formatNamed(value);
            if (options.to == nullptr)
                throw UsageError("--to takes one of " + nameList(formats, writableName, ", ", ", ") +
                                 ", not '" + value + "'");
            break;
        case target:
            options.target = targetNamed(value);
            if (options.target == nullptr)
                throw UsageError("--target takes one of " +
                                 nameList(
                                     targets, [](const Target& t) { return t.name; }, ", ", ", ") +
                                 ", not '" + value + "'");
            break;
        case listTargets:
            // Returns at once, so that the list can be had without an input file, which the checks
            // below would demand.
            line.action = CommandLine::Action::listTargets;
            return line;
        case 'o':
            options.output = value;
            break;
        case outputDir:
            options.outputDir = value;
            break;
        case layout:
            options.layout = layoutNamed(value);
            if (!options.layout)
                throw UsageError("--layout takes one of " +
                                 nameList(
                                     layouts, [](const LayoutInfo& info) { return info.name; }, ", ", ", ") +
                                 ", not '" + value + "'");
            break;
        case name:
            if (!isIdentifier(value))
                throw UsageError("--name takes an identifier (a letter, then letters, digits and _), not '" +
                                 value + "'");
            options.name = value;
            break;
        case frames:
            options.frames = true;
            break;
        case threshold:
            // Starts at 1 because a pixel is lit when its grey level is at least the threshold,
            // and 0 would light every pixel.
            options.render.threshold = wholeNumber(value, 1, 255, "--threshold");
            break;
        case invert:
            options.invert = true;
            break;
        case background:
            options.render.background = choice<Background>(
                value,
                {{"dark", Background::dark}, {"light", Background::light}, {"auto", Background::automatic}},
                "--background");
            break;
        case crop: {
            const auto [x, y] = position(value, 65535, 65535, "--crop");
            options.render.crop = CropOrigin{x, y};
            break;
        }
        case fit:
            options.render.fit = true;
            break;
        case dither:
            options.render.dither = choice<Dither>(value,
                                                   {{"none", Dither::none},
                                                    {"floyd-steinberg", Dither::floydSteinberg},
                                                    {"atkinson", Dither::atkinson}},
                                                   "--dither");
            break;
        case scale:
            options.scale = wholeNumber(value, 1, 32, "--scale");
            scaleGiven = true;
            break;
        case rate:
            options.rate = wholeNumber(value, 1, 30, "--rate");
            rateGiven = true;
            break;
        case columns:
            options.columns = wholeNumber(value, 1, maxFrames, "--columns");
            columnsGiven = true;
            break;
        case force:
            options.force = true;
            break;
        case 'j':
            options.jobs = wholeNumber(value, 1, maxJobs, "--jobs");
            break;
        case filesFrom:
            // Most options may be repeated and the last one counts. Here a second list would
            // silently replace the first and lose its inputs, so it is an error.
            if (filesFromList) throw UsageError("--files-from can be given once only");
            filesFromList = value;
            break;
        case '0':
            nulEnded = true;
            break;
        case verify:
            // Only notes the action: the options after it still have to be read, since the reading
            // options affect the comparison.
            line.action = CommandLine::Action::verify;
            break;
        case explain: {
            // The highest values are one below the picture's size, so 95,63 is the last pixel of a
            // 96 x 64 picture. explainPixel does not check the range again.
            const auto [x, y] = position(value, pictureWidth - 1, pictureHeight - 1, "--explain");
            line.explainX = x;
            line.explainY = y;
            explainGiven = true;
            break;
        }
        case externs:
            options.shared = true;
            break;
        case strict:
            options.strict = true;
            break;
        case preview:
            options.panel = panelNamed(value);
            if (options.panel == nullptr)
                throw UsageError("--preview takes one of " +
                                 nameList(
                                     panels, [](const Panel& panel) { return panel.name; }, ", ", ", ") +
                                 ", not '" + value + "'");
            break;
        case compress:
            // `byColumns` becomes true only here, together with `compress`, so a check that finds
            // it set knows that compression was asked for.
            options.byColumns = choice<bool>(value, {{"rle", false}, {"rle-columns", true}}, "--compress");
            options.compress = true;
            break;
        case 'h':
            line.action = CommandLine::Action::help;
            return line;
        case version:
            line.action = CommandLine::Action::version;
            return line;
        case ':':
            throw UsageError("option '" + given + "' needs a value");
        default:
            throw UsageError("unknown option '" + given + "'");
        }
    }
    // By default GNU getopt_long moves the arguments that are not options behind the options, so
    // from optind on there are only inputs, in the order given.
    for (int i = optind; i < count; ++i) options.inputs.emplace_back(argv[static_cast<std::size_t>(i)]);
    if (nulEnded && !filesFromList) throw UsageError("-0 is for the list of --files-from");
    if (filesFromList) {
        // Added after the inputs of the command line, and before the checks that count or search
        // the inputs, so that listed names fall under the same rules.
        for (std::string& listed : namesFrom(*filesFromList, nulEnded ? '\0' : '\n'))
            options.inputs.push_back(std::move(listed));
        // Reading the list uses standard input up to its end, which would leave nothing for an
        // input "-". The search covers the names from the list as well.
        if (*filesFromList == "-" &&
            std::find(options.inputs.begin(), options.inputs.end(), "-") != options.inputs.end())
            throw UsageError("standard input (-) cannot be both the list of --files-from and an input");
    }

    // Comes before the test for missing inputs, because --explain works on a position alone and
    // needs no file.
    if (explainGiven) {
        if (!options.inputs.empty()) throw UsageError("--explain takes no input file");
        if (options.invert) throw UsageError("--invert does not change where a pixel lives; leave it out");
        line.action = CommandLine::Action::explain;
        return line;
    }
    if (options.inputs.empty()) throw UsageError("no input file");
    if (options.to != nullptr && options.target != nullptr)
        throw UsageError("--to and --target cannot be used together");
    if (options.render.crop && options.render.fit)
        throw UsageError("--crop and --fit cannot be used together");
    // Kept for the --layout check further down: a layout also makes sense for reading an array,
    // whatever the output is.
    const bool arrayInput = std::any_of(options.inputs.begin(), options.inputs.end(), readsArray);

    // Returns before the output format is worked out, as a comparison has no output. The file to
    // check comes first and the picture second.
    if (line.action == CommandLine::Action::verify) {
        if (options.inputs.size() != 2) throw UsageError("--verify takes two files: FILE PICTURE");
        if (options.to != nullptr || options.target != nullptr || !options.output.empty() ||
            !options.outputDir.empty() || options.force || options.frames || scaleGiven || rateGiven ||
            columnsGiven || !options.name.empty())
            throw UsageError(
                "--verify writes nothing: it takes no --to, --target, -o, --output-dir, "
                "--force, --frames, --scale, --rate, --columns or --name");
        return line;
    }

    if (!options.output.empty() && !options.outputDir.empty())
        throw UsageError("-o and --output-dir cannot be used together");
    // With --frames all inputs go into one output, so a single name is enough. The count includes
    // the names from --files-from.
    if (!options.output.empty() && options.inputs.size() > 1 && !options.frames)
        throw UsageError("-o names one output, but there are " + std::to_string(options.inputs.size()) +
                         " inputs; use --output-dir");
    // A preview becomes PNG output from here on, so the extension of -o no longer decides the
    // format. That is also why --scale is refused here and --frames further down: the general
    // checks accept both for PNG and would let them through.
    if (options.panel != nullptr) {
        if (options.to != nullptr || options.target != nullptr)
            throw UsageError("--preview writes a PNG of the panel; it takes no --to or --target");
        if (scaleGiven) throw UsageError("--preview draws each panel pixel 4 x 4; it takes no --scale");
        options.to = &formatInfo(Format::png);
    }
    if (options.to == nullptr && options.target == nullptr && !options.output.empty()) {
        options.to = formatOfExtension(options.output);
        // NAME.INC names the editor's pair as NAME.BIN does.
        if (options.to != nullptr && options.to->format == Format::inc) options.to = &formatInfo(Format::bin);
        // A format that can only be read is no answer for an output. Setting it back to null lets
        // the lookup of a target by the same extension have its turn.
        if (options.to != nullptr && options.to->write == nullptr) options.to = nullptr;
        if (options.to == nullptr) options.target = targetOfExtension(options.output);
    }
    if (options.to == nullptr && options.target == nullptr && !options.output.empty()) {
        // An extension that several targets write: which of them is for the user to say.
        const std::string extension = lowerCase(std::filesystem::path(options.output).extension().string());
        std::vector<Target> sharing;
        for (const Target& row : targets) {
            // The test for an empty extension keeps an output without one, such as "-", from
            // matching a row whose own extension is empty.
            if (!extension.empty() && row.extension == extension) sharing.push_back(row);
        }
        if (!sharing.empty())
            throw UsageError("several targets write " + extension + " files (" +
                             nameList(
                                 sharing, [](const Target& t) { return t.name; }, ", ", " and ") +
                             "); give --target");
    }
    // A picture alone becomes the editor's pair, NAME.BIN and NAME.INC beside it.
    const auto editorFile = [](const std::string& input) {
        const FormatInfo* format = formatOfExtension(input);
        return format != nullptr && (format->format == Format::bin || format->format == Format::inc);
    };
    // One .BIN or .INC among the inputs is enough to rule this default out: hero.png with logo.bin
    // ends in the error below, which asks for --to or --target.
    if (options.to == nullptr && options.target == nullptr && options.output.empty() &&
        std::none_of(options.inputs.begin(), options.inputs.end(), editorFile)) {
        options.to = &formatInfo(Format::bin);
        options.editorNames = true;
    }
    // Past this point exactly one of `to` and `target` is set, since both together were refused
    // above and each fallback ran only while both were null. The checks below rely on it when they
    // use `to` after finding `target` null.
    if (options.to == nullptr && options.target == nullptr)
        throw UsageError(options.output.empty()
                             ? "no output format; give --to " + nameList(formats, writableName, "|", "|") +
                                   " or --target NAME (see --list-targets)"
                             : "cannot tell the output format from '" + options.output + "'; give --to");
    if (options.output == "-" && options.to != nullptr && options.to->format == Format::bin)
        throw UsageError("-o - writes one file to standard output, and bin is a pair; give -o NAME");
    if (std::count(options.inputs.begin(), options.inputs.end(), "-") > 1)
        throw UsageError("standard input (-) can be read once only");
    // --output-dir does not help here, because outputs in it are named after their inputs and "-"
    // offers no name.
    if (options.output.empty() &&
        std::find(options.inputs.begin(), options.inputs.end(), "-") != options.inputs.end())
        throw UsageError("standard input (-) has no name to name its outputs after; give -o");
    // A target counts as array output whichever it is; without one, only --to c does.
    const bool arrayOutput = options.target != nullptr || options.to->format == Format::c;
    if (options.layout) {
        // The target's restriction is checked first, so an unsuitable layout is refused even when
        // an array among the inputs could have used it.
        if (options.target != nullptr && !allows(*options.target, *options.layout))
            throw UsageError("--target " + std::string(options.target->name) + " takes --layout " +
                             layoutNames(options.target->layouts) + ", not " +
                             std::string(layoutInfo(*options.layout).name));
        if (!arrayOutput && !arrayInput)
            throw UsageError("--layout is for arrays: those --to c and --target write, and those read");
    }
    // False for every format when a target was chosen, because `to` is null then. The checks below
    // therefore need no separate test for targets.
    const auto writes = [&](Format format) { return options.to != nullptr && options.to->format == format; };
    if (options.frames && options.panel != nullptr)
        throw UsageError("--preview draws one picture a file; it takes no --frames");
    if (options.frames && !arrayOutput && !writes(Format::png) && !writes(Format::gif))
        throw UsageError(
            "--frames is for arrays, GIF and sprite sheets: give --to c, gif or png, or --target");
    // Asks for the layout in effect, not just the one given: a target whose own layout is pages is
    // refused without any --layout. Runs down a byte column need the 12 bytes a row that both rows
    // layouts have.
    if (options.byColumns && options.outputLayout() != CLayout::rows &&
        options.outputLayout() != CLayout::rowsLsb)
        throw UsageError("--compress rle-columns is for the rows layouts (rows, rows-lsb); for " +
                         std::string(layoutInfo(options.outputLayout()).name) + ", rle");
    if (options.compress) {
        if (options.target == nullptr && options.to->format != Format::c)
            throw UsageError("--compress is for arrays: give --to c or --target");
        // Compressed bytes are written with a decoder beside them, so a target without one cannot
        // take them. The message names those that have one, using an empty name to drop the rest.
        if (options.target != nullptr && !options.target->decodes)
            throw UsageError("--compress has no decoder for --target " + std::string(options.target->name) +
                             "; the targets with one are " +
                             nameList(
                                 targets,
                                 [](const Target& t) { return t.decodes ? t.name : std::string_view{}; },
                                 ", ", " and "));
    }
    // --to c does not qualify, since it leaves `target` null; the option needs a target whose
    // extension is ".h".
    if (options.shared && (options.target == nullptr || options.target->extension != ".h"))
        throw UsageError(
            "--extern is for the C headers: give --target " +
            nameList(
                targets, [](const Target& t) { return t.extension == ".h" ? t.name : std::string_view{}; },
                ", ", " or "));
    if (scaleGiven && !writes(Format::png) && !writes(Format::gif))
        throw UsageError("--scale is for PNG and GIF output (--to png, --to gif)");
    if (rateGiven && !writes(Format::gif)) throw UsageError("--rate is for GIF output (--to gif)");
    // Needs both PNG and --frames: a single picture has no frames to arrange in rows.
    if (columnsGiven && !(writes(Format::png) && options.frames))
        throw UsageError("--columns is for a sprite sheet (--to png --frames)");
    return line;
}

// Builds the help from fixed text and from the tables of formats, targets, layouts, panels and
// library calls, so a new row in one of them shows up without an edit here. The options themselves
// are fixed text, and a new one needs its lines added by hand.
std::string helpText() {
    std::string text =
        "Usage: nubrix-convert [options] INPUT...\n"
        "       nubrix-convert [options] --files-from LIST [INPUT...]\n"
        "       nubrix-convert [reading options] --verify FILE PICTURE\n"
        "       nubrix-convert --explain X,Y | --list-targets\n"
        "Converts 96 x 64 one-bit pictures between the editor's .BIN/.INC pair, picture files and\n"
        "arrays for boards and assemblers. Inputs are read by their extension, in either case:\n";
    for (const FormatInfo& info : formats) {
        std::string extensions;
        for (const std::string_view extension : info.extensions) {
            // A format may leave places in its list of extensions empty; without this they would
            // add stray spaces.
            if (extension.empty()) continue;
            if (!extensions.empty()) extensions += ' ';
            extensions += extension;
        }
        // Pads to 15 characters, and the maximum keeps a longer list whole, which a plain resize
        // would cut.
        extensions.resize(std::max<std::size_t>(extensions.size(), 15), ' ');
        text += "  " + extensions + " " + std::string(info.help) + "\n";
    }
    text +=
        "\n"
        "Output:\n"
        "  --to FORMAT        " +
        nameList(formats, writableName, ", ", " or ") +
        " (bin: the .BIN and .INC pair);\n"
        "                     without it, taken from the extension of -o\n"
        "  --target NAME      " +
        filled("the files for one consumer (a board's library, a language, an assembler): " +
                   nameList(
                       targets, [](const Target& t) { return t.name; }, ", ", " or "),
               21) +
        "  --list-targets     each target, what it writes and a line of its use\n"
        "  --extern           for a C header: the array declared there and defined once in NAME.c,\n"
        "                     so that many files share one copy in flash\n"
        "  --compress SCHEME  an array's bytes as runs, and beside them a decoder in the target's\n"
        "                     language that expands a picture into 768 bytes: rle (NAME_rle, the\n"
        "                     bytes in order), or rle-columns for the rows layouts (NAME_rle_columns,\n"
        "                     down each byte column: smaller for most pictures)\n"
        "  --strict           what would be a warning fails the input (an 8-bit assembler's array\n"
        "                     past 64 KiB)\n" +
        "  --preview PANEL    a PNG of the panel showing the picture where it sits, in its colours\n"
        "                     (NAME.PANEL.png):\n" +
        panelList() +
        "  -o OUTPUT          the output file, for one input (for bin: NAME, NAME.BIN or NAME.INC);\n"
        "                     - writes it to standard output (not for bin)\n"
        "  --output-dir DIR   where the outputs go, each named after its input\n"
        "                     (without -o or --output-dir: beside the input)\n"
        "  --force            replace existing outputs\n"
        "  --name NAME        the identifier of an array (default: the output's stem)\n"
        "  --layout LAYOUT    the bytes of an array written, and of one read whose file does not\n"
        "                     name its own:\n";
    for (const LayoutInfo& info : layouts) {
        std::string layoutName(info.name);
        // Unlike the padding of the extensions, this cuts a name longer than 10 characters, so
        // layout names have to stay within that. explainPixel uses the same width.
        layoutName.resize(10, ' ');
        text += "                     " + layoutName + " " + std::string(info.help) + "\n";
    }
    // The ranges in this text, such as 1 to 32 for --scale and 1 to 30 for --rate, repeat the
    // limits passed to wholeNumber in parseCommandLine; a change to one needs the other.
    text +=
        "  --frames           every input (and every picture of an input) as one array of\n"
        "                     pictures, NAME[N][768] with NAME_FRAMES, named after the first;\n"
        "                     one GIF (--to gif) or one sprite sheet (--to png). An input STEM\n"
        "                     that is no file is the animation STEM01.BIN to STEM99.BIN, by number\n"
        "  --scale N          for PNG and GIF: each pixel N x N (1 to 32)\n"
        "  --rate N           for GIF: N frames a second (1 to 30, default 10); it loops for ever\n"
        "  --columns N        for a sprite sheet: N frames a row (default: all in one row)\n"
        "\n"
        "Which target for which call:\n" +
        callList(2) + std::string(panelOffset) +
        "\n\n"
        "Reading (an input - is standard input, which needs -o; its format is told from its bytes):\n"
        "  --threshold T      a pixel is lit when its grey level is at least T (1 to 255, default 128)\n"
        "  --invert           swap lit and unlit between input and output: dark pixels of a picture\n"
        "                     are the lit ones; the bytes of an array are written inverted\n"
        "  --background B     what transparent pixels and the padding are: dark, light or auto\n"
        "                     (default: the colour of the picture's border)\n"
        "  --crop X,Y         take the 96 x 64 window at X,Y of a larger picture\n"
        "  --fit              centre the picture; scale a larger one down to fit (area averaging,\n"
        "                     aspect kept)\n"
        "  --dither METHOD    none (default), floyd-steinberg or atkinson\n"
        "\n"
        "Checking:\n"
        "  --verify           with FILE and PICTURE: exit 0 only when FILE holds the pixels that\n"
        "                     PICTURE converts to (with the reading options given)\n"
        "  --explain X,Y      the byte and bit of pixel X,Y in every layout\n"
        "\n"
        "  --files-from LIST  the inputs named in the file LIST too (- is standard input), one a\n"
        "                     line, after those of the command line\n"
        "  -0, --null         the names of LIST each end with a NUL byte, not a line end\n"
        "  -j, --jobs N       convert N inputs at a time (default: one a processor)\n"
        "  -h, --help         this text\n"
        "  --version          the version\n"
        "\n"
        "Warnings (on standard error, the exit status unchanged): a picture that came out all lit or\n"
        "all unlit; an output name that the editor cannot load; an 8-bit assembler's array past the\n"
        "65536 bytes its processor addresses (an error with --strict). Notes: a name that a consumer\n"
        "takes for its own word, given the prefix picture_; a module's file renamed so that it can be\n"
        "imported; where --preview puts the picture.\n"
        "Exit status: 0 when every input converted (or --verify found the same pixels), 1 when any\n"
        "failed (or differed), 2 for a usage error or two inputs on one output.\n";
    return text;
}

// Two lines for each target: its name and help, then an example of its use for a picture called
// "hero". The library calls follow, in the same form as in the help.
std::string targetList() {
    std::string text;
    for (const Target& target : targets) {
        std::string name(target.name);
        // 13 characters and the space after them make the 14 by which the second line is indented,
        // so the two line up. A name longer than 13 would be cut.
        name.resize(13, ' ');
        text += name + " " + std::string(target.help) + "\n";
        text +=
            std::string(14, ' ') + usageLine(target, "hero", "hero" + std::string(target.extension)) + "\n";
    }
    return text + "\nWhich target for which call:\n" + callList(2) + std::string(panelOffset) + "\n";
}

// Lists the byte, bit and mask of one pixel for each layout in the table. It takes x and y as
// already in range, which parseCommandLine sees to for --explain.
std::string explainPixel(int x, int y) {
    std::string text = "pixel " + std::to_string(x) + "," + std::to_string(y) + ":\n";
    for (const LayoutInfo& info : layouts) {
        const PixelPlace place = pixelPlace(info.layout, x, y);
        constexpr char digits[] = "0123456789ABCDEF";
        // The bit runs from 0 to 7, so the mask fits two hex digits: bit 5 gives 32, whose upper
        // half is 2 and lower half 0, written 0x20. A higher bit would index past the digits.
        const unsigned maskValue = 1U << place.bit;
        const std::string mask = std::string("0x") + digits[maskValue >> 4] + digits[maskValue & 15];
        std::string name(info.name);
        name.resize(10, ' ');
        text += "  " + name + " byte " + std::to_string(place.offset) + ", bit " + std::to_string(place.bit) +
                " (mask " + mask + ")\n";
    }
    // One picture takes 96 x 64 / 8 = 768 bytes in every layout, so the step between frames does
    // not depend on the layout: byte 25 of the first frame is byte 793 in frame 1.
    text += "In an array of frames, frame F adds 768 * F to the byte.\n";
    return text;
}

}  // namespace nubrix::convert
