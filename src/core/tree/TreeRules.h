#pragma once

#include "core/platform/Entry.h"
#include "core/platform/Failure.h"
#include "core/settings/PublishingRules.h"
#include "core/tree/IgnorePattern.h"

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevlane {

class FileSystem;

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

// The publishing rules of one tree: the run's own (hidden names, excludes) and the ignore
// files met so far, by folder. A folder's ignore file is learnt when the folder is listed,
// which every reader does before it enters the folder's subfolders, so the rules of a folder
// are whole once its parent's are. Its calls may come from several threads at once.
class TreeRules {
public:
    // `start` is the top of the tree, a path ending with "/".
    TreeRules(FileSystem& fs, const PublishingRules& rules, std::string start);

    // Reads the ignore file of `folder` when its listing `entries` shows one that is not known
    // yet. An ignore file that is not a regular file or cannot be read is a failure naming it.
    std::expected<void, Failure> learn(const std::string& folder, const FolderEntries& entries);
    // The same from a listing of names only.
    std::expected<void, Failure> learn(const std::string& folder, bool listed);

    // The rules in force in `folder` (a path in the tree ending with "/").
    FolderRules rulesFor(const std::string& folder) const;

    // An ignore file with the folder it applies from, at `below` under it ("" for that folder
    // itself, else names each ending with "/").
    struct Layer {
        FolderRules::Patterns patterns;
        std::string below;
    };
    // The rules in force in a folder at `belowStart` under the start folder, given the ignore
    // files of it and the folders above it, from the top down: for holders of their own map.
    FolderRules rulesWith(const std::vector<Layer>& files, std::string_view belowStart) const;
    // Whether an exclude is anchored, so that it depends on where in the tree a folder is.
    bool anchoredExcludes() const;

    // The patterns of the ignore file of `folder` when its listing `entries` shows one, else
    // none; a failure names the file.
    std::expected<FolderRules::Patterns, Failure> readFor(const std::string& folder,
                                                          const FolderEntries& entries);

    // Learns the folder's ignore file from its listing (a failure is noted) and drops what the
    // rules leave out: hidden and ignored entries are not listed, entered or counted.
    void publishable(const std::string& folder, FolderEntries& entries,
                     const FolderRules::LeftOut& leftOutFolder = nullptr);

    // Keeps the failure with the first path, so the one told of does not depend on threads.
    void noteFailure(const Failure& failure);
    std::optional<Failure> failure() const;

private:
    std::expected<FolderRules::Patterns, Failure> read(const std::string& folder,
                                                       const Entry* entry);

    FileSystem& fs_;
    const std::string start_;
    FolderRules::Patterns hidden_;   // empty when hidden names are listed
    FolderRules::Patterns excludes_; // anchored at the start folder
    mutable std::mutex mutex_;
    std::map<std::string, FolderRules::Patterns, std::less<>> files_;
    std::optional<Failure> failure_;
};

// Whether two ignore files hold the same patterns (none counting as an empty file).
bool samePatterns(const FolderRules::Patterns& a, const FolderRules::Patterns& b);

// The failure of an ignore file for messages: "cannot read the ignore file PATH: REASON".
std::string ignoreFileMessage(const Failure& failure);

} // namespace brevlane
