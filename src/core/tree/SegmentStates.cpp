/*
 * Matches a pattern against a path one name at a time, without backtracking, by keeping all the
 * segments that could come next as a set of flags. Each step builds a new set from the old one,
 * then extends it past a "**" that may take no name.
 */
#include "core/tree/SegmentStates.h"

namespace brevlane {

SegmentStates::SegmentStates(const IgnorePattern& pattern)
    : pattern_(pattern), live_(pattern.segments.size() + 1, false) {
    live_[0] = true;
    close();
}

void SegmentStates::close() {
    const auto& segments = pattern_.segments;
    // A "**" that is not last may take no name at all.
    for (std::size_t i = 0; i + 1 < segments.size(); ++i)
        if (live_[i] && segments[i].anyFolders) live_[i + 1] = true;
}

void SegmentStates::advance(std::string_view name) {
    const auto& segments = pattern_.segments;
    std::vector<bool> next(live_.size(), false);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (!live_[i]) continue;
        if (segments[i].anyFolders) {
            next[i] = true;
            if (i + 1 == segments.size()) next[i + 1] = true;
        } else if (segments[i].glob.matches(name)) {
            next[i + 1] = true;
        }
    }
    live_ = std::move(next);
    close();
}

// The globs point into the pattern, which must outlive them.
SegmentStates::LastName SegmentStates::lastName() const {
    LastName last;
    const auto& segments = pattern_.segments;
    const std::size_t end = segments.size() - 1;
    if (!live_[end]) return last;
    if (segments[end].anyFolders)
        last.any = true;
    else
        last.globs.push_back(&segments[end].glob);
    return last;
}

} // namespace brevlane
