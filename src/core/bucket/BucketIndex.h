#pragma once

#include "core/bucket/BucketObjects.h"
#include "core/bucket/HeldFiles.h"

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brevlane {

// One "folder" of a bucket: a key prefix ending with "/".
struct IndexedFolder {
    HeldFiles files;
    std::set<std::string> subfolders; // leaf names
    // The newest LastModified below it, at any depth, the run's own files left out; 0 when
    // nothing else lies below it.
    std::int64_t newest = 0;
    // The newest LastModified of the run's own files below it, for a folder holding nothing
    // else.
    std::int64_t newestOwn = 0;
    // Its keys were let go but the kept leaves: they are listed again from the store when
    // the folder is read.
    bool keysDropped = false;
};

// How much of a listing the index holds.
struct IndexBounds {
    // The most keys held at once, the kept leaves not counted. Past it, a folder's keys are
    // let go as they come, and a folder's once it is read; its dates and subfolders stay, and
    // its keys are listed again when it is read. Default: no bound.
    std::size_t keysHeld = std::numeric_limits<std::size_t>::max();
    // Leaves held in every folder whatever the bound, besides the run's own files: the
    // ignore files, read ahead of the run. Default: none.
    std::set<std::string> kept;
};

// A folder as the index holds it when it is read.
struct FolderKeys {
    std::vector<std::pair<std::string, std::int64_t>> subfolders; // leaf name and date
    std::vector<std::pair<std::string, IndexedObject>> files;     // by leaf name
    // Its other keys were let go: they are to be listed again, but the kept leaves.
    bool listAgain = false;
};

// The keys of a bucket below a prefix as a tree of folders: every prefix up to a "/" is a
// folder, whether or not a folder-marker key (one ending in "/") exists, and a marker is no
// file. A key with an empty segment ("x//y", a leading "/") or a "." or ".." segment cannot be
// linked from a page: it is left out and kept in `leftOut`. So is a key whose folder's page
// key (the prefix, the folder's path and the longest own leaf) would be longer than S3 takes:
// that page could never be written, and a link to it would lead nowhere. Paths here are
// relative to the prefix: "" is its top, "docs/" a folder below it.
class BucketIndex {
public:
    // `prefix` is "" or ends with "/"; `ownLeaves` are the file names the run writes (its page
    // and listing), which count in no folder's date, and which are always held.
    BucketIndex(std::string prefix, std::set<std::string> ownLeaves, IndexBounds bounds = {});

    // A key of the listing; keys outside the prefix are ignored.
    void add(const ListedObject& object);

    const IndexedFolder* folder(const std::string& path) const;
    // The folder's entries, or nothing when it is not in the index. Once the index has let
    // any keys go, this lets go of the folder's own but the kept leaves: the scan has them.
    std::optional<FolderKeys> read(const std::string& path);
    std::optional<IndexedObject> file(const std::string& folderPath, const std::string& leaf) const;
    // The date a folder shows: its newest date, else its own files' newest.
    std::int64_t dateOf(const std::string& folderPath) const;

    // A file written into a folder that is in the index.
    void wrote(const std::string& folderPath, const std::string& leaf, const IndexedObject& object);

    // Keys left out, as listed (with the prefix), in listing order.
    const std::vector<std::string>& leftOut() const { return leftOut_; }
    // Every ".brevlaneignore" object, as folder path and leaf, for reading ahead.
    std::vector<std::string> filesNamed(const std::string& leaf) const;
    const std::string& prefix() const { return prefix_; }

    // Whether a leaf is held in every folder whatever the bound.
    bool keeps(const std::string& leaf) const;
    // Whether keys were let go: then folders are listed again when read.
    bool bounded() const { return bounded_; }
    // Keys held now, the kept leaves not counted.
    std::size_t keysHeld() const { return held_; }

private:
    IndexedFolder& folderFor(const std::string& path);
    void dated(const std::string& folderPath, std::int64_t date, bool own);
    void hold(IndexedFolder& folder, const std::string& leaf, const IndexedObject& object);
    void drop(IndexedFolder& folder);
    void passed(const std::string& folderPath);

    std::string prefix_;
    std::set<std::string> ownLeaves_;
    std::size_t longestOwnLeaf_ = 0; // a folder's path must leave room for its page's key
    IndexBounds bounds_;
    std::map<std::string, IndexedFolder> folders_;
    std::vector<std::string> leftOut_;
    std::size_t held_ = 0; // keys held, the kept leaves not counted
    // The folders of the last key and those above it that got keys: any other has them all.
    std::vector<std::string> open_;
    bool bounded_ = false; // some keys were let go
};

// Whether a key (relative to the prefix) holds a segment that no relative link can reach:
// an empty one before the last (a final "/" marks a folder), ".", or "..".
bool unlinkableKey(const std::string& relativeKey);

} // namespace brevlane
