#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brevlane {

// One gitignore pattern piece that matches a single name (no "/"): `*` any run of characters,
// `?` one character, `[...]` one character of a set (ranges, `!` or `^` to negate, `[:alpha:]`
// and the other ASCII classes), `\` takes the next character as it is. A character is a UTF-8
// sequence, or a single byte where the bytes are not valid UTF-8, so `?` matches "é" as the
// server-script page's pattern does.
class NameGlob {
public:
    explicit NameGlob(std::string_view text);

    bool matches(std::string_view name) const;

    // The same test as a VBScript RegExp pattern (ECMAScript syntax) over the whole name, in
    // ASCII only: every character but a letter or digit is written as \xHH or \uHHHH, so the
    // text holds no quote, no "%>" and nothing the page's code page could change.
    std::string regex() const;

private:
    struct Range {
        char32_t low;
        char32_t high;
    };
    struct Token {
        enum class Kind : std::uint8_t { Char, AnyChar, Star, Set };
        explicit Token(Kind k, char32_t c = 0) : kind(k), ch(c) {}
        Kind kind;
        char32_t ch = 0;      // Char
        bool negated = false; // Set
        std::vector<Range> ranges;
    };

    bool matchesAt(const Token& token, char32_t ch) const;

    std::vector<Token> tokens_;
};

} // namespace brevlane
