// The README and the manual page name every row of the converter's tables: each target, each
// format (by the name --to takes, or where it is only read by its extensions), each layout, each
// data directive that the assembler reader takes and each panel --preview draws. A row added without its
// words fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "images/editor_files.h"
#include "images/layouts.h"
#include "images/letter_case.h"
#include "targets/formats.h"
#include "targets/panels.h"
#include "targets/targets.h"

namespace nubrix::convert {
namespace {

std::string fileText(const std::string& name) {
    std::ifstream file(std::string(NUBRIX_SOURCE_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), {}};
}

// The words of a piece of marked text: split at blanks and at , ; | / ( ).
void addWords(std::string_view text, std::set<std::string>& words) {
    std::string word;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) ||
            std::string_view(",;|/()").find(c) != std::string_view::npos) {
            if (!word.empty()) words.insert(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.insert(word);
}

// Markdown: the words of every `code` span.
std::set<std::string> readmeWords(const std::string& text) {
    std::set<std::string> words;
    for (std::size_t open = text.find('`'); open != std::string::npos; open = text.find('`', open)) {
        const std::size_t close = text.find('`', open + 1);
        if (close == std::string::npos) break;
        addWords(std::string_view(text).substr(open + 1, close - open - 1), words);
        open = close + 1;
    }
    return words;
}

// The arguments of a troff macro line: blanks part them, "..." holds blanks.
std::vector<std::string> macroArguments(const std::string& line) {
    std::vector<std::string> arguments;
    std::string argument;
    bool quoted = false;
    bool any = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any) arguments.push_back(argument);
            argument.clear();
            any = false;
        } else {
            argument += c;
            any = true;
        }
    }
    if (any) arguments.push_back(argument);
    return arguments;
}

// troff: the words set in bold, by .B, the bold turns of .BR, .RB, .BI and .IB, and \fB ... \fR.
std::set<std::string> manWords(const std::string& text) {
    std::set<std::string> words;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        for (std::size_t at = line.find("\\-"); at != std::string::npos; at = line.find("\\-", at))
            line.erase(at, 1);
        for (std::size_t at = line.find("\\c"); at != std::string::npos; at = line.find("\\c", at))
            line.erase(at, 2);
        for (std::size_t open = line.find("\\fB"); open != std::string::npos;
             open = line.find("\\fB", open)) {
            const std::size_t close = line.find("\\f", open + 3);
            addWords(line.substr(open + 3, close == std::string::npos ? std::string::npos : close - open - 3),
                     words);
            if (close == std::string::npos) break;
            open = close;
        }
        const std::vector<std::string> arguments = macroArguments(line);
        if (arguments.empty()) continue;
        const std::string& macro = arguments.front();
        int firstBold = 0;  // of the arguments after the macro; -1: all
        if (macro == ".B")
            firstBold = -1;
        else if (macro == ".BR" || macro == ".BI")
            firstBold = 0;
        else if (macro == ".RB" || macro == ".IB")
            firstBold = 1;
        else
            continue;
        for (std::size_t i = 1; i < arguments.size(); ++i) {
            if (firstBold < 0 || (i - 1) % 2 == static_cast<std::size_t>(firstBold))
                addWords(arguments[i], words);
        }
    }
    return words;
}

// What each row must be named by: kind and name.
std::vector<std::pair<std::string, std::string>> tableNames() {
    std::vector<std::pair<std::string, std::string>> names;
    for (const Target& target : targets) names.emplace_back("target", target.name);
    for (const FormatInfo& format : formats) {
        if (format.write != nullptr) {
            names.emplace_back("format", format.name);
            continue;
        }
        for (const std::string_view extension : format.extensions)
            if (!extension.empty())
                names.emplace_back("format " + std::string(format.name) + ", extension", extension);
    }
    for (const LayoutInfo& layout : layouts) names.emplace_back("layout", layout.name);
    for (const std::string_view directive : dataDirectives) names.emplace_back("data directive", directive);
    for (const Panel& panel : panels) names.emplace_back("panel", panel.name);
    return names;
}

bool named(const std::set<std::string>& words, const std::string& kind, const std::string& name) {
    if (words.count(name) > 0) return true;
    // An extension may stand in either case, as the reader takes it.
    return kind.find("extension") != std::string::npos &&
           std::any_of(words.begin(), words.end(),
                       [&](const std::string& w) { return lowerCase(w) == name; });
}

TEST(ConvertDocuments, TheReadmeAndTheManPageNameEveryRowOfTheTables) {
    const std::vector<std::pair<std::string, std::set<std::string>>> documents{
        {"README.md", readmeWords(fileText("README.md"))},
        {"docs/nubrix-convert.1", manWords(fileText("docs/nubrix-convert.1"))},
    };
    for (const auto& [document, words] : documents) {
        ASSERT_GT(words.size(), 100u) << document << ": too few marked words; is the reading of it broken?";
        for (const auto& [kind, name] : tableNames())
            EXPECT_TRUE(named(words, kind, name)) << document << " does not name the " << kind << " " << name;
    }
}

// The readings themselves, on small samples: what is marked counts, what is not does not.
TEST(ConvertDocuments, MarkedWordsAreReadAsTheMarkupSetsThem) {
    EXPECT_EQ(readmeWords("`--layout rows|rows-lsb` and plain ca65, `.s`, `a (b)`"),
              (std::set<std::string>{"--layout", "rows", "rows-lsb", ".s", "a", "b"}));
    EXPECT_EQ(manWords(".B \\-\\-to\n"
                       ".BR ca65 \", \" 64tass\n"
                       ".RB ( .byte ,\n"
                       ".IB NAME .INC\\c\n"
                       "plain text with \\fBdefb\\fR and acme\n"
                       ".SH rust\n"),
              (std::set<std::string>{"--to", "ca65", "64tass", ".byte", ".INC", "defb"}));
}

}  // namespace
}  // namespace nubrix::convert
