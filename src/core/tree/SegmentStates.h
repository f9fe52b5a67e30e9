#pragma once

#include "core/tree/IgnorePattern.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace brevlane {

// How far an anchored pattern has come along a path, name by name: the set of its segments
// that the next name may meet. A "**" in the middle or at the start takes any number of
// names, none included; a "**" at the end takes one or more.
class SegmentStates {
public:
    explicit SegmentStates(const IgnorePattern& pattern);

    void advance(std::string_view name);
    // The whole pattern has been met by the names so far.
    bool accepted() const { return live_.back(); }

    // What one more name must be for the pattern to match: any name at all, or one of `globs`.
    struct LastName {
        bool any = false;
        std::vector<const NameGlob*> globs;
    };
    LastName lastName() const;

private:
    void close();

    const IgnorePattern& pattern_;
    std::vector<bool> live_; // one for each segment, and the last for "matched"
};

} // namespace brevlane
