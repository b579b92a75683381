#include "convert/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace nubrix::convert {

const char* const helpText =
    "Usage: nubrix-convert [options] INPUT...\n"
    "Converts 96 x 64 one-bit pictures between the editor's .BIN/.INC pair, PNG, PBM, XBM and C.\n"
    "Inputs are read by their extension: .BIN .INC .PNG .PBM .XBM (either case).\n"
    "\n"
    "Output:\n"
    "  --to FORMAT        bin (the .BIN and .INC pair), png, pbm, xbm or c;\n"
    "                     without it, taken from the extension of -o\n"
    "  -o OUTPUT          the output file, for one input (for bin: NAME, NAME.BIN or NAME.INC);\n"
    "                     - writes it to standard output (not for bin)\n"
    "  --output-dir DIR   where the outputs go, each named after its input\n"
    "                     (without -o or --output-dir: beside the input)\n"
    "  --force            replace existing outputs\n"
    "  --layout LAYOUT    for C: rows (bit 7 leftmost, as drawBitmap reads), rows-lsb (bit 0\n"
    "                     leftmost, as XBM and drawXBMP), pages (8-row pages, a byte a column,\n"
    "                     top row in bit 0, as SSD1306, SH1106, PCD8544, ST7565)\n"
    "  --scale N          for PNG: each pixel N x N (1 to 32)\n"
    "\n"
    "Reading (an input - is standard input, which needs -o; its format is told from its bytes):\n"
    "  --threshold T      a pixel is lit when its grey level is at least T (1 to 255, default 128)\n"
    "                     and it is at least half opaque\n"
    "  --invert           in PNG, PBM and XBM, dark pixels are the lit ones (reading and writing)\n"
    "  --crop X,Y         take the 96 x 64 window at X,Y of a larger picture\n"
    "  --fit              scale a larger picture down to fit (area averaging, aspect kept, centred)\n"
    "  --dither METHOD    none (default), floyd-steinberg or atkinson\n"
    "\n"
    "  -j, --jobs N       convert N inputs at a time (default: one a processor)\n"
    "  -h, --help         this text\n"
    "  --version          the version\n"
    "\n"
    "Exit status: 0 when every input converted, 1 when any failed, 2 for a usage error.\n";

namespace {

enum OptionCode {
    to = 256,
    outputDir,
    layout,
    threshold,
    invert,
    crop,
    fit,
    dither,
    scale,
    force,
    version
};

constexpr int maxJobs = 1024;

const option longOptions[] = {
    {"to", required_argument, nullptr, to},
    {"output", required_argument, nullptr, 'o'},
    {"output-dir", required_argument, nullptr, outputDir},
    {"layout", required_argument, nullptr, layout},
    {"threshold", required_argument, nullptr, threshold},
    {"invert", no_argument, nullptr, invert},
    {"crop", required_argument, nullptr, crop},
    {"fit", no_argument, nullptr, fit},
    {"dither", required_argument, nullptr, dither},
    {"scale", required_argument, nullptr, scale},
    {"force", no_argument, nullptr, force},
    {"jobs", required_argument, nullptr, 'j'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, version},
    {nullptr, 0, nullptr, 0},
};

// A whole decimal number from `low` to `high`.
int wholeNumber(const std::string& text, int low, int high, const std::string& option) {
    const bool digits =
        !text.empty() && text.size() <= 9 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int value = digits ? std::stoi(text) : -1;
    if (!digits || value < low || value > high)
        throw UsageError(option + " takes a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not '" + text + "'");
    return value;
}

template <typename Value>
Value choice(const std::string& text, const std::vector<std::pair<std::string, Value>>& choices,
             const std::string& option) {
    std::string names;
    for (const auto& [name, value] : choices) {
        if (text == name) return value;
        names += (names.empty() ? "" : ", ") + name;
    }
    throw UsageError(option + " takes one of " + names + ", not '" + text + "'");
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return text;
}

}  // namespace

std::optional<Format> formatOfName(const std::string& name) {
    const std::string extension = lowerCase(std::filesystem::path(name).extension().string());
    if (extension == ".bin" || extension == ".inc") return Format::bin;
    if (extension == ".png") return Format::png;
    if (extension == ".pbm") return Format::pbm;
    if (extension == ".xbm") return Format::xbm;
    if (extension == ".c" || extension == ".h") return Format::c;
    return std::nullopt;
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    std::vector<std::string> copies = arguments;
    std::string programName = "nubrix-convert";
    std::vector<char*> argv{programName.data()};
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);

    CommandLine line;
    Options& options = line.options;
    bool layoutGiven = false;
    bool scaleGiven = false;
    // getopt keeps its place in the C library; 0 starts it afresh, and it reports nothing itself.
    optind = 0;
    opterr = 0;
    const int count = static_cast<int>(argv.size()) - 1;
    while (true) {
        const int code = getopt_long(count, argv.data(), ":o:hj:", longOptions, nullptr);
        if (code == -1) break;
        const std::string value = optarg != nullptr ? optarg : "";
        const std::string given =
            optind > 0 && optind <= count ? argv[static_cast<std::size_t>(optind - 1)] : "";
        switch (code) {
        case to:
            options.to = choice<Format>(value,
                                        {{"bin", Format::bin},
                                         {"png", Format::png},
                                         {"pbm", Format::pbm},
                                         {"xbm", Format::xbm},
                                         {"c", Format::c}},
                                        "--to");
            break;
        case 'o':
            options.output = value;
            break;
        case outputDir:
            options.outputDir = value;
            break;
        case layout:
            options.layout = choice<CLayout>(
                value,
                {{"rows", CLayout::rows}, {"rows-lsb", CLayout::rowsLsb}, {"pages", CLayout::pages}},
                "--layout");
            layoutGiven = true;
            break;
        case threshold:
            options.render.threshold = wholeNumber(value, 1, 255, "--threshold");
            break;
        case invert:
            options.invert = true;
            break;
        case crop: {
            const std::size_t comma = value.find(',');
            if (comma == std::string::npos) throw UsageError("--crop takes X,Y, not '" + value + "'");
            options.render.crop = CropOrigin{wholeNumber(value.substr(0, comma), 0, 65535, "--crop"),
                                             wholeNumber(value.substr(comma + 1), 0, 65535, "--crop")};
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
        case force:
            options.force = true;
            break;
        case 'j':
            options.jobs = wholeNumber(value, 1, maxJobs, "--jobs");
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
    for (int i = optind; i < count; ++i) options.inputs.emplace_back(argv[static_cast<std::size_t>(i)]);

    if (options.inputs.empty()) throw UsageError("no input file");
    if (!options.output.empty() && !options.outputDir.empty())
        throw UsageError("-o and --output-dir cannot be used together");
    if (!options.output.empty() && options.inputs.size() > 1)
        throw UsageError("-o names one output, but there are " + std::to_string(options.inputs.size()) +
                         " inputs; use --output-dir");
    if (!options.to && !options.output.empty()) options.to = formatOfName(options.output);
    if (!options.to)
        throw UsageError(options.output.empty()
                             ? "no output format; give --to bin|png|pbm|xbm|c"
                             : "cannot tell the output format from '" + options.output + "'; give --to");
    if (options.output == "-" && *options.to == Format::bin)
        throw UsageError("-o - writes one file to standard output, and bin is a pair; give -o NAME");
    if (std::count(options.inputs.begin(), options.inputs.end(), "-") > 1)
        throw UsageError("standard input (-) can be read once only");
    if (options.output.empty() &&
        std::find(options.inputs.begin(), options.inputs.end(), "-") != options.inputs.end())
        throw UsageError("standard input (-) has no name to name its outputs after; give -o");
    if (options.render.crop && options.render.fit)
        throw UsageError("--crop and --fit cannot be used together");
    if (layoutGiven && *options.to != Format::c) throw UsageError("--layout is for C output (--to c)");
    if (scaleGiven && *options.to != Format::png)
        throw UsageError("--scale is for PNG output (--to png)");
    return line;
}

}  // namespace nubrix::convert
