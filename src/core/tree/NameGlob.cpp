#include "core/tree/NameGlob.h"

#include "core/platform/Utf8Sequence.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace brevlane {

namespace {

struct Decoded {
    char32_t ch;
    std::size_t length;
};

// The character at `at`: a whole UTF-8 sequence, or one byte that is not part of one (as
// U+DC00 plus the byte, the way file names that are not UTF-8 are carried elsewhere).
Decoded decodeAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    const std::size_t length = utf8SequenceLength(text.substr(at));
    if (length == 0) return {0xDC00u + lead, 1};
    char32_t ch = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i)
        ch = (ch << 6) | (byte(at + i) & 0x3Fu);
    return {ch, length};
}

struct NamedClass {
    std::string_view name;
    std::vector<std::pair<char32_t, char32_t>> ranges;
};

const std::vector<NamedClass>& namedClasses() {
    static const std::vector<NamedClass> classes = {
        {"alpha", {{'A', 'Z'}, {'a', 'z'}}},
        {"digit", {{'0', '9'}}},
        {"alnum", {{'0', '9'}, {'A', 'Z'}, {'a', 'z'}}},
        {"upper", {{'A', 'Z'}}},
        {"lower", {{'a', 'z'}}},
        // Git's own: no vertical tab, no form feed.
        {"space", {{0x09, 0x0A}, {0x0D, 0x0D}, {' ', ' '}}},
        {"blank", {{'\t', '\t'}, {' ', ' '}}},
        {"punct", {{0x21, 0x2F}, {0x3A, 0x40}, {0x5B, 0x60}, {0x7B, 0x7E}}},
        {"xdigit", {{'0', '9'}, {'A', 'F'}, {'a', 'f'}}},
        {"cntrl", {{0x00, 0x1F}, {0x7F, 0x7F}}},
        {"print", {{0x20, 0x7E}}},
        {"graph", {{0x21, 0x7E}}},
    };
    return classes;
}

bool isAsciiAlnum(char32_t ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

// One character as regex text that stands for itself, inside or outside a set.
void appendRegexChar(std::string& out, char32_t ch) {
    char buffer[16];
    if (isAsciiAlnum(ch)) {
        out += static_cast<char>(ch);
    } else if (ch < 0x100) {
        std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(ch));
        out += buffer;
    } else if (ch < 0x10000) {
        std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(ch));
        out += buffer;
    } else {
        // VBScript strings are UTF-16: the character is a pair of code units.
        const char32_t v = ch - 0x10000;
        appendRegexChar(out, 0xD800 + (v >> 10));
        appendRegexChar(out, 0xDC00 + (v & 0x3FF));
    }
}

} // namespace

NameGlob::NameGlob(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && !never_) {
        const char c = text[at];
        if (c == '*') {
            // A run of stars is one star within a name.
            if (tokens_.empty() || tokens_.back().kind != Token::Kind::Star)
                tokens_.push_back(Token(Token::Kind::Star));
            ++at;
        } else if (c == '?') {
            tokens_.push_back(Token(Token::Kind::AnyChar));
            ++at;
        } else if (c == '[') {
            at = readSet(text, at);
        } else if (const auto ch = literalAt(text, at)) {
            tokens_.push_back(Token(Token::Kind::Char, *ch));
        }
    }
}

NameGlob NameGlob::nothing() {
    NameGlob glob{""};
    glob.never_ = true;
    return glob;
}

std::size_t NameGlob::setEnd(std::string_view text, std::size_t at) {
    NameGlob probe{""};
    const std::size_t end = probe.readSet(text, at);
    return probe.never_ ? std::string_view::npos : end;
}

std::optional<char32_t> NameGlob::literalAt(std::string_view text, std::size_t& at) {
    if (text[at] == '\\') {
        // Git's matcher gives up on a pattern that ends with a lone backslash.
        if (at + 1 == text.size()) {
            never_ = true;
            return std::nullopt;
        }
        ++at;
    }
    const Decoded d = decodeAt(text, at);
    at += d.length;
    return d.ch;
}

std::size_t NameGlob::readSet(std::string_view text, std::size_t at) {
    Token set{Token::Kind::Set};
    std::size_t i = at + 1;
    if (i < text.size() && (text[i] == '!' || text[i] == '^')) {
        set.negated = true;
        ++i;
    }
    bool first = true;
    while (i < text.size() && !never_) {
        if (text[i] == ']' && !first) {
            tokens_.push_back(std::move(set));
            return i + 1;
        }
        first = false;
        if (text.substr(i).starts_with("[:")) {
            // As git reads it: a class runs to the first "]", which must follow a ":".
            const auto close = text.find(']', i + 2);
            if (close != std::string_view::npos && close >= i + 3 && text[close - 1] == ':') {
                const std::string_view name = text.substr(i + 2, close - i - 3);
                const auto named = std::ranges::find(namedClasses(), name, &NamedClass::name);
                if (named == namedClasses().end()) break; // git matches nothing then
                for (const auto& [low, high] : named->ranges)
                    set.ranges.push_back({low, high});
                i = close + 1;
                continue;
            }
        }
        const auto low = literalAt(text, i);
        if (!low) break;
        auto high = low;
        if (i + 1 < text.size() && text[i] == '-' && text[i + 1] != ']') {
            ++i;
            high = literalAt(text, i);
            if (!high) break;
        }
        if (*low <= *high) set.ranges.push_back({*low, *high});
    }
    // Never closed, or unreadable inside: git's matcher gives up on the whole pattern.
    never_ = true;
    return text.size();
}

bool NameGlob::matchesAt(const Token& token, char32_t ch) const {
    switch (token.kind) {
    case Token::Kind::Char:
        return token.ch == ch;
    case Token::Kind::AnyChar:
        return true;
    case Token::Kind::Set: {
        bool inside = false;
        for (const Range& range : token.ranges)
            inside = inside || (ch >= range.low && ch <= range.high);
        return inside != token.negated;
    }
    case Token::Kind::Star:
        break;
    }
    return false;
}

bool NameGlob::matches(std::string_view name) const {
    if (never_) return false;
    // Every token but a star takes one character, so going back to the last star and letting it
    // take one more character is enough.
    std::size_t t = 0;
    std::size_t at = 0;
    std::size_t starToken = std::string_view::npos;
    std::size_t starAt = 0;
    while (at < name.size()) {
        if (t < tokens_.size() && tokens_[t].kind == Token::Kind::Star) {
            starToken = t++;
            starAt = at;
            continue;
        }
        const Decoded d = decodeAt(name, at);
        if (t < tokens_.size() && matchesAt(tokens_[t], d.ch)) {
            ++t;
            at += d.length;
            continue;
        }
        if (starToken == std::string_view::npos) return false;
        t = starToken + 1;
        starAt += decodeAt(name, starAt).length;
        at = starAt;
    }
    while (t < tokens_.size() && tokens_[t].kind == Token::Kind::Star)
        ++t;
    return t == tokens_.size();
}

std::string NameGlob::regex() const {
    if (never_) return R"(^[^\s\S]$)";
    std::string out = "^";
    for (const Token& token : tokens_) {
        switch (token.kind) {
        case Token::Kind::Char:
            appendRegexChar(out, token.ch);
            break;
        case Token::Kind::AnyChar:
            out += R"((?:[\uD800-\uDBFF][\uDC00-\uDFFF]|[\s\S]))";
            break;
        case Token::Kind::Star:
            out += R"([\s\S]*)";
            break;
        case Token::Kind::Set:
            if (token.ranges.empty()) {
                out += token.negated ? R"([\s\S])" : R"([^\s\S])";
                break;
            }
            out += token.negated ? "[^" : "[";
            for (const Range& range : token.ranges) {
                appendRegexChar(out, range.low);
                if (range.high != range.low) {
                    out += '-';
                    appendRegexChar(out, range.high);
                }
            }
            out += ']';
            break;
        }
    }
    out += '$';
    return out;
}

} // namespace brevlane
