#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevlane {

// One gitignore pattern piece that matches a single name (no "/"): `*` any run of characters,
// `?` one character, `[...]` one character of a set (ranges, `!` or `^` to negate, `[:alpha:]`
// and the other ASCII classes), `\` takes the next character as it is. A character is a UTF-8
// sequence, or a single byte where the bytes are not valid UTF-8, so `?` matches "é" as the
// server-script page's pattern does (git takes bytes: docs/compatibility.md says why not here).
// A pattern that git's matcher gives up on matches nothing: one ending with a lone `\`, a `[`
// never closed, an unknown `[:class:]`.
class NameGlob {
public:
    explicit NameGlob(std::string_view text);
    // A glob that matches no name.
    static NameGlob nothing();
    // Where the "[...]" set that starts at `text[at]` ends (just past its "]"), read as the
    // constructor reads it; npos when git's matcher would give up on it.
    static std::size_t setEnd(std::string_view text, std::size_t at);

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
    // The character at `at` (a backslash takes the next one as it is), moving past it; none
    // when a lone backslash ends the text.
    std::optional<char32_t> literalAt(std::string_view text, std::size_t& at);
    // Reads the set whose "[" is at `at`; returns where the text goes on.
    std::size_t readSet(std::string_view text, std::size_t at);

    std::vector<Token> tokens_;
    bool never_ = false;
};

} // namespace brevlane
