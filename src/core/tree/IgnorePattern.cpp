#include "core/tree/IgnorePattern.h"

#include "core/tree/SegmentStates.h"

namespace brevlane {

namespace {

// Trailing blanks go unless the last is escaped with a backslash.
std::string_view trimTrailingBlanks(std::string_view line) {
    while (!line.empty() && line.back() == ' ') {
        std::size_t backslashes = 0;
        for (std::size_t i = line.size() - 1; i-- > 0 && line[i] == '\\';)
            ++backslashes;
        if (backslashes % 2 == 1) break;
        line.remove_suffix(1);
    }
    return line;
}

} // namespace

std::optional<IgnorePattern> IgnorePattern::parse(std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = trimTrailingBlanks(line);
    if (line.empty() || line.front() == '#') return std::nullopt;
    IgnorePattern pattern;
    pattern.text = std::string(line);
    if (line.front() == '!') {
        pattern.negated = true;
        line.remove_prefix(1);
    }
    if (line.ends_with('/')) {
        pattern.foldersOnly = true;
        line.remove_suffix(1);
    }
    pattern.anchored = line.find('/') != std::string_view::npos;
    if (line.starts_with('/')) line.remove_prefix(1);
    if (line.empty()) return std::nullopt;
    if (!pattern.anchored) {
        pattern.segments.push_back(Segment{false, NameGlob(line)});
        return pattern;
    }
    std::size_t start = 0;
    while (start <= line.size()) {
        const auto slash = std::min(line.find('/', start), line.size());
        const std::string_view piece = line.substr(start, slash - start);
        start = slash + 1;
        if (piece.empty()) continue; // "a//b" is "a/b"
        if (piece == "**") {
            // "**/**" is one "**".
            if (!pattern.segments.empty() && pattern.segments.back().anyFolders) continue;
            pattern.segments.push_back(Segment{true, NameGlob("")});
        } else {
            pattern.segments.push_back(Segment{false, NameGlob(piece)});
        }
    }
    if (pattern.segments.empty()) return std::nullopt;
    return pattern;
}

bool IgnorePattern::matchesPath(std::string_view path) const {
    if (!anchored) {
        const auto slash = path.rfind('/');
        return segments.front().glob.matches(
            slash == std::string_view::npos ? path : path.substr(slash + 1));
    }
    SegmentStates states(*this);
    std::size_t start = 0;
    while (true) {
        const auto slash = path.find('/', start);
        states.advance(path.substr(start, slash == std::string_view::npos ? std::string_view::npos
                                                                          : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return states.accepted();
}

std::vector<IgnorePattern> parseIgnoreText(std::string_view text) {
    std::vector<IgnorePattern> patterns;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = std::min(text.find('\n', start), text.size());
        if (auto pattern = IgnorePattern::parse(text.substr(start, end - start)))
            patterns.push_back(std::move(*pattern));
        start = end + 1;
    }
    return patterns;
}

} // namespace brevlane
