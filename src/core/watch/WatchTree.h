#pragma once

#include "core/watch/WatchedFolder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace brevlane {

// The watched folders as a tree, their watches, and the byte totals that go up through it.
// Folders are held by their parents, so a folder moved inside the tree keeps its state and
// its watch and only changes its place; paths are made from the chain of names when needed.
class WatchTree {
public:
    // Called for each folder whose subtree total (or problem count) changed.
    using TotalChanged = std::function<void(WatchedFolder&)>;
    // Called for each folder of a subtree just before it is forgotten.
    using Forgetting = std::function<void(WatchedFolder&)>;

    // `rootPath` ends with "/".
    explicit WatchTree(std::string rootPath);

    WatchedFolder& root() { return root_; }
    const WatchedFolder& root() const { return root_; }
    bool isRoot(const WatchedFolder& folder) const { return &folder == &root_; }
    // The folder's path, ending with "/".
    std::string pathOf(const WatchedFolder& folder) const;
    std::size_t folderCount() const { return folderCount_; }
    std::size_t watchCount() const { return byWatch_.size(); }

    WatchedFolder* byWatch(int watch) const;
    // Gives the folder the watch. The system keeps one watch per folder, so a watch another
    // folder of the tree holds means that folder is this one, moved here unseen: the other
    // gives the watch up, so forgetting it later takes no watch off.
    void setWatch(WatchedFolder& folder, int watch);
    // The watch went away by itself (its folder was deleted).
    void dropWatch(int watch);

    WatchedFolder& addChild(WatchedFolder& parent, const std::string& name);
    // Forgets the subfolder `name` of `parent` and everything below it; its bytes leave the
    // totals above it.
    void removeChild(WatchedFolder& parent, const std::string& name, const Forgetting& forgetting,
                     const TotalChanged& changed);
    // Whether `folder` is `top` or lies below it.
    bool isWithin(const WatchedFolder& folder, const WatchedFolder& top) const;
    // Moves a subfolder with its subtree to `newName` in `to`, replacing a subfolder of that
    // name there. Nothing happens when `from` has no subfolder `name`. A move into the moving
    // folder itself or below it is refused, and false returned: no folder is ever made its own
    // descendant.
    bool moveChild(WatchedFolder& from, const std::string& name, WatchedFolder& to,
                   const std::string& newName, const Forgetting& forgetting,
                   const TotalChanged& changed);
    // Sets the folder's own bytes, newest time and problem; the totals above it follow.
    void setOwn(WatchedFolder& folder, std::uint64_t ownBytes, std::int64_t ownNewest,
                std::optional<Failure> problem, const TotalChanged& changed);

    // The first problem met when adding up the folder's size, in the order a run adds it up.
    std::optional<Failure> firstProblem(const WatchedFolder& folder) const;

    // Every folder, parents before their subfolders.
    void forEach(const std::function<void(WatchedFolder&)>& visit) { forEachBelow(root_, visit); }
    // `top` and every folder below it, parents before their subfolders; no recursion, so a
    // deep subtree needs no stack.
    static void forEachBelow(WatchedFolder& top, const std::function<void(WatchedFolder&)>& visit);

private:
    // The newest of the folder's own time and its subfolders' subtree times.
    static std::int64_t newestOf(const WatchedFolder& folder);
    // The folder's newest time anew from its own and its subfolders', and then up the tree.
    static void renewNewest(WatchedFolder& folder, const TotalChanged& changed);
    // A subfolder of `up` went from newest time `was` to `now`; the folders above follow.
    static void carryNewest(WatchedFolder* up, std::int64_t was, std::int64_t now,
                            const TotalChanged& changed);
    // Adds `bytes` and `problems` (both modulo 2^64, so they may take away) to the folder and
    // every folder above it.
    void addUp(WatchedFolder* folder, std::uint64_t bytes, std::size_t problems,
               const TotalChanged& changed);

    std::string rootPath_;
    WatchedFolder root_;
    std::size_t folderCount_ = 1;
    std::unordered_map<int, WatchedFolder*> byWatch_;
};

} // namespace brevlane
