#pragma once

#include "core/platform/Entry.h"
#include "core/tree/IgnorePattern.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace brevlane {

// The name of the ignore files a tree may hold, one per folder.
inline constexpr std::string_view ignoreFileName = ".brevlaneignore";

// The rules in force in one folder, each reduced to a test of an entry's name: the built-in
// rule for hidden names first, then the ignore files from the start folder down, then the
// excludes of the run. The last rule that matches decides. An ignore file itself is always
// left out: it names what is meant to stay private.
class FolderRules {
public:
    struct Rule {
        bool negated = false;
        bool foldersOnly = false;
        bool anyName = false;               // a trailing "**" reached: every name matches
        std::vector<const NameGlob*> names; // else a name matching one of these
    };
    using Patterns = std::shared_ptr<const std::vector<IgnorePattern>>;

    // Adds `patterns` as rules for entries of a folder that lies at `below` under their own
    // folder ("" for that folder itself, else names each ending with "/"). An anchored pattern
    // that cannot match there is left out.
    void add(const Patterns& patterns, std::string_view below);

    bool excluded(std::string_view name, bool isFolder) const;
    // Called with the name of each real folder `filter` drops.
    using LeftOut = std::function<void(const std::string& name)>;
    // Drops every excluded entry, keeping the order of the rest.
    void filter(FolderEntries& entries, const LeftOut& leftOutFolder = nullptr) const;

    const std::vector<Rule>& rules() const { return rules_; }

private:
    std::vector<Rule> rules_;
    std::vector<Patterns> sources_; // what the name tests point into
};

} // namespace brevlane
