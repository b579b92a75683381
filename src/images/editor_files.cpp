/*
 * Reads pictures back from raw bytes, from assembly source with data directives, and from a
 * listing of DB rows. The two text forms go line by line through forEachLine() into a LineReader,
 * whose methods move one position to the right and throw ConvertError with the line and column
 * where something does not fit. Assembly source may have labels and constants, and its values are
 * counted only at the end; a listing needs the exact number of rows, and of values in each.
 */
#include "images/editor_files.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "images/convert_error.h"
#include "images/letter_case.h"

namespace nubrix::convert {

// The length is the only test: with the right size, any byte values make a picture.
Bitmap readBitmapFile(std::string_view bytes) {
    if (bytes.size() != bitmapSize)
        throw ConvertError("a bitmap file holds exactly " + std::to_string(bitmapSize) + " bytes, this one " +
                           std::to_string(bytes.size()));
    Bitmap bitmap{};
    std::copy(bytes.begin(), bytes.end(), bitmap.begin());
    return bitmap;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
// Takes only characters that isHexDigit() accepts and does not check: "b" and "B" both give 98 -
// 97 + 10 = 11.
int hexValue(char c) {
    return isDigit(c) ? c - '0' : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
}

// Names a character for a message; blanks, control codes and bytes above 126 would not be readable
// there, so a tab becomes "byte $09".
std::string shown(char c) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 33 && code < 127) return std::string("\"") + c + "\"";
    constexpr char digits[] = "0123456789ABCDEF";
    return std::string("byte $") + digits[code >> 4] + digits[code & 15];
}

// One line of the listing, read from left to right; columns count from 1.
class LineReader {
public:
    // Only a view of the line is kept, so its text must outlive the reader.
    LineReader(std::string_view line, int number) : line_(line), number_(number) {}

    [[noreturn]] void fail(const std::string& reason) const { failAt(position_, reason); }
    [[noreturn]] void failAt(std::size_t position, const std::string& reason) const {
        throw ConvertError("line " + std::to_string(number_) + ", column " + std::to_string(position + 1) +
                           ": " + reason);
    }

    void skipBlanks() {
        while (position_ < line_.size() && isBlank(line_[position_])) ++position_;
    }
    // At the end of the line, or at a comment that runs to it.
    bool atEnd() const { return position_ == line_.size() || line_[position_] == ';'; }
    // The '\0' past the last character is no blank, digit or comma, so callers can compare the
    // result without asking for the end first.
    char peek() const { return position_ < line_.size() ? line_[position_] : '\0'; }
    std::string whatIsHere() const { return atEnd() ? "the end of the line" : shown(peek()); }
    // Does nothing when c is not here, which makes the dot of .DB optional; where a comma is
    // required, the caller tests peek() first.
    void take(char c) {
        if (position_ < line_.size() && line_[position_] == c) {
            ++position_;
        }
    }

    // The characters up to the next blank, comment or end of the line.
    std::string_view word() {
        const std::size_t start = position_;
        while (position_ < line_.size() && !isBlank(line_[position_]) && line_[position_] != ';') ++position_;
        return line_.substr(start, position_ - start);
    }
    std::size_t position() const { return position_; }

    // Takes DB in upper or lower case. The length is tested before the two characters are looked
    // at, and the blank asked for afterwards refuses DB12.
    void directive() {
        take('.');
        if (position_ + 2 > line_.size() ||
            std::toupper(static_cast<unsigned char>(line_[position_])) != 'D' ||
            std::toupper(static_cast<unsigned char>(line_[position_ + 1])) != 'B')
            fail("expected the directive DB or .DB, found " + whatIsHere());
        position_ += 2;
        if (!isBlank(peek())) fail("expected a blank after DB, found " + whatIsHere());
    }

    // Reads one value from 0 to 255 and stops right behind it; $1F, 0x1F, 1FH and 31 are the same.
    // The H form has to begin with a decimal digit, so 0FFH is read and FFH is not.
    std::uint8_t value() {
        const std::size_t start = position_;
        bool hex = false;
        bool hSuffix = false;
        if (peek() == '$') {
            hex = true;
            ++position_;
        } else if (line_.substr(position_, 2) == "0x" || line_.substr(position_, 2) == "0X") {
            hex = true;
            position_ += 2;
        } else if (isDigit(peek())) {
            // Hexadecimal when an H follows the digits, else decimal.
            std::size_t end = position_;
            while (end < line_.size() && isHexDigit(line_[end])) ++end;
            // What stops the run of hexadecimal digits decides: 12H is 18 and 12 is 12. In 1F
            // without an H only the 1 is taken, and the F is refused below.
            hex = hSuffix = end < line_.size() && (line_[end] == 'h' || line_[end] == 'H');
        } else {
            fail("expected a value, found " + whatIsHere());
        }
        const std::size_t digitsStart = position_;
        long value = 0;
        while (position_ < line_.size() && (hex ? isHexDigit(line_[position_]) : isDigit(line_[position_]))) {
            // The cap keeps a long run of digits from overflowing: a step gives at most 100000 *
            // 16 + 15, and a capped value still counts as above 255.
            value = std::min(value * (hex ? 16 : 10) + hexValue(line_[position_]), 100000L);
            ++position_;
        }
        if (position_ == digitsStart) fail("expected a digit, found " + whatIsHere());
        if (hSuffix) ++position_;
        // Refuses what is stuck to the value, such as the H of $1FH: an H is a suffix only after
        // digits without a prefix.
        if (position_ < line_.size() && std::isalnum(static_cast<unsigned char>(line_[position_])))
            fail("unexpected " + shown(line_[position_]) + " in a value");
        if (value > 255)
            failAt(start,
                   "the value " + std::string(line_.substr(start, position_ - start)) + " is above 255");
        return static_cast<std::uint8_t>(value);
    }

private:
    std::string_view line_;
    int number_;
    std::size_t position_ = 0;
};

// Only the word is put in lower case, so an entry of dataDirectives must be in lower case to be
// found.
bool isDataDirective(std::string_view word) {
    const std::string lower = lowerCase(word);
    return std::find(dataDirectives.begin(), dataDirectives.end(), lower) != dataDirectives.end();
}

// An equals sign anywhere in the word is enough, so that "size=12" without blanks counts too.
bool isEquate(std::string_view word) {
    const std::string lower = lowerCase(word);
    return lower == "equ" || lower == ".equ" || lower == "=" || word.find('=') != std::string_view::npos;
}

// The colon at the end is optional. Words that begin with a dot are no labels, so an unknown
// directive such as .org is reported and not passed over.
bool isLabel(std::string_view word) {
    if (!word.empty() && word.back() == ':') word.remove_suffix(1);
    if (word.empty() || isDigit(word[0]) || word[0] == '.') return false;
    return std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '@';
    });
}

// Calls body(line, number) for each line of the text, without its LF or CR LF end, numbered from
// 1; gives the number of lines.
template <typename Body>
int forEachLine(std::string_view text, Body&& body) {
    int number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        // Without another LF, find() gives npos and min() makes it the text's length, so a last
        // line with no line end is read too. A final LF adds no empty line.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        body(line, ++number);
    }
    return number;
}

}  // namespace

namespace {

// The values, and the number of the last line.
int assemblyValues(std::string_view text, std::vector<std::uint8_t>& values) {
    return forEachLine(text, [&](std::string_view line, int number) {
        LineReader reader(line, number);
        reader.skipBlanks();
        // A return in here ends this line only; the reading goes on with the next.
        if (reader.atEnd()) return;
        std::size_t at = reader.position();
        // After skipBlanks() and atEnd() the word has at least one character, which word[0] in the
        // messages relies on.
        std::string_view word = reader.word();
        if (!isDataDirective(word)) {
            // A constant, or a label before the directive or alone on its line.
            if (isEquate(word)) return;
            if (!isLabel(word))
                reader.failAt(at, "expected a label or a data directive, found " + shown(word[0]));
            reader.skipBlanks();
            if (reader.atEnd()) return;
            at = reader.position();
            word = reader.word();
            // For "WIDTH equ 12" the rest of the line is left unread, so the 12 does not end up
            // among the picture's bytes.
            if (isEquate(word)) return;
            if (!isDataDirective(word))
                reader.failAt(
                    at, "expected a data directive (.byte, .byt, !byte, dc.b, db, .db or defb), found " +
                            shown(word[0]));
        }
        // A comma stands before every value but the first. A directive without values, or a comma
        // at the end of the line, fails in value().
        for (bool first = true;; first = false) {
            reader.skipBlanks();
            if (!first) {
                if (reader.atEnd()) break;
                if (reader.peek() != ',') reader.fail("expected \",\", found " + reader.whatIsHere());
                reader.take(',');
                reader.skipBlanks();
            }
            values.push_back(reader.value());
        }
    });
}

}  // namespace

// Any number of values will do here, even none; readAssembly() is the one that asks for whole
// pictures.
std::vector<std::uint8_t> readAssemblyValues(std::string_view text) {
    std::vector<std::uint8_t> values;
    assemblyValues(text, values);
    return values;
}

ArrayFile readAssembly(std::string_view text) {
    std::vector<std::uint8_t> values;
    const int lineNumber = assemblyValues(text, values);
    // Counted over the whole text, so a picture may be spread over its lines in any way. No values
    // at all would leave a remainder of 0 and need their own test.
    if (values.empty() || values.size() % bitmapSize != 0)
        throw ConvertError("line " + std::to_string(lineNumber) + ": the data holds " +
                           std::to_string(values.size()) + " bytes, not a whole number of " +
                           std::to_string(bitmapSize) + "-byte pictures");
    ArrayFile file;
    file.layout = layoutNamedInText(text);
    for (std::size_t offset = 0; offset < values.size(); offset += bitmapSize) {
        Bitmap frame{};
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(offset), bitmapSize, frame.begin());
        file.frames.push_back(frame);
    }
    return file;
}

Bitmap readListing(std::string_view text) {
    Bitmap bitmap{};
    // Counts rows of data, not lines: blank lines and comments do not add to it.
    int rows = 0;
    const int lineNumber = forEachLine(text, [&](std::string_view line, int number) {
        LineReader reader(line, number);
        reader.skipBlanks();
        if (reader.atEnd()) return;
        // Tested before the row is read, which keeps the index into bitmap below within its size.
        if (rows == pictureHeight) reader.fail("more than " + std::to_string(pictureHeight) + " rows");
        reader.directive();
        for (int k = 0; k < bytesPerRow; ++k) {
            reader.skipBlanks();
            if (k > 0) {
                // Asked before the comma, so that a short row is reported with the number of its
                // values.
                if (reader.atEnd())
                    reader.fail("the row ends after " + std::to_string(k) + " of its " +
                                std::to_string(bytesPerRow) + " values");
                if (reader.peek() != ',') reader.fail("expected \",\", found " + reader.whatIsHere());
                reader.take(',');
                reader.skipBlanks();
            }
            // With 12 bytes a row, value 3 of row 2 (both from 0) goes to byte 2 * 12 + 3 = 27.
            bitmap[static_cast<std::size_t>(rows * bytesPerRow + k)] = reader.value();
        }
        reader.skipBlanks();
        if (reader.peek() == ',')
            reader.fail("more than " + std::to_string(bytesPerRow) + " values in the row");
        if (!reader.atEnd()) reader.fail("unexpected " + reader.whatIsHere() + " after the last value");
        ++rows;
    });
    // Surplus rows have already failed inside the loop, so only too few are left to find.
    if (rows < pictureHeight) {
        // The line after the last one is where a row was still expected.
        throw ConvertError("line " + std::to_string(lineNumber + 1) + ": the listing ends after " +
                           std::to_string(rows) + " rows, it needs " + std::to_string(pictureHeight));
    }
    return bitmap;
}

}  // namespace nubrix::convert
