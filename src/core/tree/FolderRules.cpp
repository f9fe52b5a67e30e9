/*
 * Reduces ignore patterns to name tests for one folder and applies them to its entries. `add`
 * walks an anchored pattern down the path to that folder once, so that `excluded` needs only the
 * entry's name and kind. Later calls to `add` outrank earlier ones, so sources must come in order
 * of rising precedence.
 */
#include "core/tree/FolderRules.h"

#include "core/tree/SegmentStates.h"

#include <algorithm>

namespace brevlane {

void FolderRules::add(const Patterns& patterns, std::string_view below) {
    if (!patterns || patterns->empty()) return;
    sources_.push_back(patterns);
    for (const IgnorePattern& pattern : *patterns) {
        Rule rule{pattern.negated, pattern.foldersOnly, false, {}};
        if (!pattern.anchored) {
            rule.names.push_back(&pattern.segments.front().glob);
        } else {
            SegmentStates states(pattern);
            std::size_t start = 0;
            while (start < below.size()) {
                const auto slash = below.find('/', start);
                // For "a/b/" this feeds "a", then "b". The closing slash is required: without it
                // `slash` is npos and `start` wraps to 0.
                states.advance(below.substr(start, slash - start));
                start = slash + 1;
            }
            SegmentStates::LastName last = states.lastName();
            if (!last.any && last.globs.empty()) continue;
            rule.anyName = last.any;
            rule.names = std::move(last.globs);
        }
        rules_.push_back(std::move(rule));
    }
}

bool FolderRules::excluded(std::string_view name, bool isFolder) const {
    // Tested before the rules, so no negated pattern can bring an ignore file back.
    if (name == ignoreFileName) return true;
    // With "*.log" added before "!keep.log", keep.log meets the negated rule first and stays
    // listed.
    for (auto rule = rules_.rbegin(); rule != rules_.rend(); ++rule) {
        if (rule->foldersOnly && !isFolder) continue;
        const bool matches =
            rule->anyName || std::ranges::any_of(rule->names, [&](const NameGlob* glob) {
                return glob->matches(name);
            });
        if (matches) return !rule->negated;
    }
    return false;
}

void FolderRules::filter(FolderEntries& entries, const LeftOut& leftOutFolder) const {
    // As in git, a symbolic link is no folder for a rule ending in "/", whatever it leads to.
    std::erase_if(entries, [&](const Entry& entry) {
        const bool out = excluded(entry.name, entry.isRealFolder());
        if (out && leftOutFolder && entry.isRealFolder()) leftOutFolder(entry.name);
        return out;
    });
}

} // namespace brevlane
