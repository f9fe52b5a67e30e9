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

// A name of two or more stars and nothing else: git's "**" (a third star changes nothing).
bool anyFolders(std::string_view piece) {
    return piece.size() >= 2 && piece.find_first_not_of('*') == std::string_view::npos;
}

// The names of an anchored pattern, split where git's matcher meets a "/": not inside a "[...]"
// set (which may hold one, though no name does), and at an escaped "\/" as well.
std::vector<std::string_view> namesOf(std::string_view line) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < line.size()) {
        const bool escapedSlash = line[at] == '\\' && at + 1 < line.size() && line[at + 1] == '/';
        if (line[at] == '/' || escapedSlash) {
            names.push_back(line.substr(start, at - start));
            at += escapedSlash ? 2 : 1;
            start = at;
        } else if (line[at] == '\\') {
            at += 2;
        } else if (line[at] == '[') {
            // A set that never closes matches nothing, wherever the names are split.
            const auto end = NameGlob::setEnd(line, at);
            at = end == std::string_view::npos ? at + 1 : end;
        } else {
            ++at;
        }
    }
    names.push_back(line.substr(start));
    return names;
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
    for (const std::string_view name : namesOf(line)) {
        if (anyFolders(name)) {
            // "**/**" is one "**".
            if (!pattern.segments.empty() && pattern.segments.back().anyFolders) continue;
            pattern.segments.push_back(Segment{true, NameGlob("")});
        } else if (name.empty()) {
            // "a//b" and "\/a" ask for an empty name.
            pattern.segments.push_back(Segment{false, NameGlob::nothing()});
        } else {
            pattern.segments.push_back(Segment{false, NameGlob(name)});
        }
    }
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
    // Editors that save UTF-8 with a byte-order mark would otherwise cost the first rule; git
    // drops it too.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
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
