#pragma once
// Source text (C, Python, Rust, XBM) as tokens: words (identifiers and numbers) and single
// characters, with blanks and comments between them skipped. Errors name the line and column of
// the token at hand.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nubrix::convert {

class SourceTokens {
public:
    // What a "#" starts: a comment to the end of the line (Python), or a word such as "#define"
    // (C's preprocessor, as XBM files use it).
    enum class Hash : std::uint8_t { comment, word };

    SourceTokens(std::string_view text, Hash hash) : text_(text), hash_(hash) {}

    [[noreturn]] void fail(const std::string& reason) const;
    // The next token, or an empty view at the end of the text.
    std::string_view next();
    // The token as an error names it.
    std::string describe(std::string_view token) const;
    // A decimal or 0x hexadecimal constant from 0 to `limit`; anything else fails with
    // "expected WHAT, found ...".
    long long number(std::string_view token, long long limit, std::string_view what) const;

private:
    void skipSpace();

    std::string_view text_;
    Hash hash_;
    std::size_t position_ = 0;
    std::size_t tokenStart_ = 0;
};

}  // namespace nubrix::convert
