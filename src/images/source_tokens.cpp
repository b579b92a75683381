/*
 * Cuts source text into tokens on demand: words and numbers, strings, and single characters, with
 * the spaces and comments between them dropped. next() records where its token starts and errors
 * are placed there, so a token has to be checked before the following one is read. An empty token
 * means the end of the text.
 */
#include "images/source_tokens.h"

#include <algorithm>
#include <cctype>

#include "images/convert_error.h"

namespace nubrix::convert {
namespace {

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

}  // namespace

void SourceTokens::fail(const std::string& reason) const {
    int line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < tokenStart_ && i < text_.size(); ++i) {
        if (text_[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    throw ConvertError("line " + std::to_string(line) + ", column " +
                       std::to_string(tokenStart_ - lineStart + 1) + ": " + reason);
}

std::string_view SourceTokens::next() {
    skipSpace();
    tokenStart_ = position_;
    if (position_ == text_.size()) return {};
    if (text_[position_] == '#' || isWordChar(text_[position_])) {
        ++position_;
        while (position_ < text_.size() && isWordChar(text_[position_])) ++position_;
    } else if (text_[position_] == '"') {
        // A string is one token, whatever it holds ("/*" or a brace).
        for (++position_; position_ < text_.size() && text_[position_] != '"'; ++position_) {
            // Steps over the escaped character, so that \" does not close the string. A backslash
            // ending the text carries the position past its size, hence the >= below.
            if (text_[position_] == '\\') ++position_;
        }
        if (position_ >= text_.size()) fail("a string that never ends");
        ++position_;
    } else {
        ++position_;
    }
    return text_.substr(tokenStart_, position_ - tokenStart_);
}

std::string SourceTokens::describe(std::string_view token) const {
    if (token.empty()) return "the end of the file";
    if (token[0] == '"') return "a string";
    const auto code = static_cast<unsigned char>(token[0]);
    if (code < 33 || code >= 127) return "a byte that source text does not hold";
    std::string quoted = "\"";
    quoted += token.substr(0, 20);
    quoted += '"';
    return quoted;
}

long long SourceTokens::number(std::string_view token, long long limit, std::string_view what) const {
    // A bare 0x is too short to count as hex, so its x is refused as a digit.
    const bool hex = token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X');
    const std::string_view digits = hex ? token.substr(2) : token;
    const auto refuse = [&] { fail("expected " + std::string(what) + ", found " + describe(token)); };
    if (digits.empty()) refuse();
    long long value = 0;
    for (const char c : digits) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && std::isxdigit(static_cast<unsigned char>(c))) {
            digit = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        } else {
            refuse();
        }
        // Held at limit + 1, which keeps a long number from growing until it overflows, yet still
        // too large: with limit 255, 9999 goes 9, 99, 256, 256.
        value = std::min(value * (hex ? 16 : 10) + digit, limit + 1);
    }
    if (value > limit) fail("the value " + std::string(token) + " is above " + std::to_string(limit));
    return value;
}

void SourceTokens::skipSpace() {
    while (position_ < text_.size()) {
        const char c = text_[position_];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++position_;
        } else if (text_.substr(position_, 2) == "/*") {
            const std::size_t end = text_.find("*/", position_ + 2);
            if (end == std::string_view::npos) {
                // next() sets the start only after this returns; without this the error would
                // point at the previous token.
                tokenStart_ = position_;
                fail("a comment that never ends");
            }
            position_ = end + 2;
        } else if ((c == '#' && hash_ == Hash::comment) || text_.substr(position_, 2) == "//") {
            while (position_ < text_.size() && text_[position_] != '\n') ++position_;
        } else {
            break;
        }
    }
}

}  // namespace nubrix::convert
