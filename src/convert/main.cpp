// nubrix-convert: pictures in and out of the editor's files.
#include <filesystem>
#include <iostream>

#include "convert/command_line.h"
#include "convert/converter.h"

// Runs one command: parses the arguments, answers the informational actions at once, and hands
// converting or verifying to a Converter, whose result becomes the exit status. Bad usage exits
// with 2, a missing output folder with 1.
int main(int argc, char** argv) {
    using namespace nubrix::convert;
    CommandLine line;
    try {
        // The program's own name, argv[0], is left out.
        line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::cerr << "nubrix-convert: " << error.what() << " (see nubrix-convert --help)\n";
        return 2;
    }
    switch (line.action) {
    case CommandLine::Action::help:
        std::cout << helpText();
        return 0;
    case CommandLine::Action::listTargets:
        std::cout << targetList();
        return 0;
    case CommandLine::Action::explain:
        std::cout << explainPixel(line.explainX, line.explainY);
        return 0;
    case CommandLine::Action::version:
        std::cout << "nubrix-convert " NUBRIX_VERSION "\n";
        return 0;
    case CommandLine::Action::convert:
    case CommandLine::Action::verify:
        break;
    }
    // Told once, not once for each input.
    const std::string& folder = line.options.outputDir;
    // An empty folder name means none was given, so there is nothing to check.
    if (!folder.empty() && !std::filesystem::is_directory(folder)) {
        std::cerr << "nubrix-convert: " << folder << ": no such folder\n";
        return 1;
    }
    // Just the options are moved from, so line.action can still be read below; folder refers into
    // them and must not be used after this.
    Converter converter(std::move(line.options), std::cerr);
    return line.action == CommandLine::Action::verify ? converter.verify() : converter.run();
}
