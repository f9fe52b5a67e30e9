#pragma once

#include "core/platform/FileSystem.h"
#include "core/tree/FolderRules.h"
#include "core/settings/PublishingRules.h"

#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace brevlane {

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
