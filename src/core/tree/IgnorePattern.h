#pragma once

#include "core/tree/NameGlob.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevlane {

// One line of an ignore file in gitignore syntax, parsed. A pattern with a "/" at its start or
// in its middle is anchored: it matches the path from the file's folder, name by name, where a
// whole "**" name stands for any number of folders ("a/**/b", "**/b") or, at the end, for
// everything inside ("a/**"). Any other pattern matches an entry's own name at any depth.
struct IgnorePattern {
    struct Segment {
        bool anyFolders = false; // a whole "**"
        NameGlob glob{""};
    };

    std::string text;         // the line as written, for messages
    bool negated = false;     // "!": re-includes what an earlier rule left out
    bool foldersOnly = false; // a trailing "/"
    bool anchored = false;
    std::vector<Segment> segments; // one, the name pattern, when not anchored

    // Nothing for a blank line, a comment or a line with no pattern left ("!", "/").
    static std::optional<IgnorePattern> parse(std::string_view line);

    // Whether the entry at `path` (below the rule's folder, names joined by "/") matches,
    // folders-only aside.
    bool matchesPath(std::string_view path) const;
};

// Every pattern of an ignore file's text, in order; lines end with LF or CR LF.
std::vector<IgnorePattern> parseIgnoreText(std::string_view text);

} // namespace brevlane
