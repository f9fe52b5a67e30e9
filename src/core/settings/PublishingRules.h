#pragma once

#include <string>
#include <vector>

namespace brevlane {

// What a run leaves off its pages besides the ignore files of the tree; an input of the run,
// never stored in a project set.
struct PublishingRules {
    bool showHidden = false;           // list names that start with "." too
    std::vector<std::string> excludes; // gitignore patterns from the start folder, in order

    friend bool operator==(const PublishingRules&, const PublishingRules&) = default;
};

} // namespace brevlane
