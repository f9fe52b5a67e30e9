/*
 * Builds a tree of folders from a bucket's listed keys and answers questions about it. add()
 * strips the prefix, leaves out keys no page could link to, makes the folders on the way down,
 * holds the file within the bound and carries its date up to the top. Once the bound has been
 * passed, read() also lets go of what it hands out, so a folder read twice must be listed again.
 * The folders_ map, keyed by path relative to the prefix, is shared by all of this, and no lock
 * guards it.
 */
#include "core/bucket/BucketIndex.h"

#include <algorithm>

namespace brevlane {

// Walks the key segment by segment. The loop runs while start <= size so that the empty piece
// after a final "/" is looked at too: "docs/" gives "docs", then "" at start 5, which is allowed,
// while "x//y" gives "" at start 2 and is refused. An empty key is refused as well.
bool unlinkableKey(const std::string& relativeKey) {
    std::size_t start = 0;
    while (start <= relativeKey.size()) {
        const std::size_t slash = std::min(relativeKey.find('/', start), relativeKey.size());
        const std::string_view segment(relativeKey.data() + start, slash - start);
        const bool last = slash == relativeKey.size();
        // The empty segment after a final "/" is the folder marker's, and fine.
        if (segment.empty() && !(last && start > 0)) return true;
        if (segment == "." || segment == "..") return true;
        start = slash + 1;
    }
    return false;
}

namespace {

// The folder above a folder's path ("docs/api/" -> "docs/"), "" above a top-level one.
std::string parentOf(const std::string& path) {
    // Searching from size - 2 steps over the path's own final "/", which would otherwise be found
    // first.
    const std::size_t slash = path.rfind('/', path.size() - 2);
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

} // namespace

BucketIndex::BucketIndex(std::string prefix, std::set<std::string> ownLeaves, IndexBounds bounds)
    : prefix_(std::move(prefix)), ownLeaves_(std::move(ownLeaves)), bounds_(std::move(bounds)) {
    // The top must exist from the start: folderFor() ends its recursion there, and dated() looks
    // it up with at().
    folders_[""];
    for (const std::string& leaf : ownLeaves_)
        longestOwnLeaf_ = std::max(longestOwnLeaf_, leaf.size());
}

// Finds or makes a folder. For "docs/api/" the parent is "docs/", so the leaf is the 3 characters
// from 5, "api". The references stay good through the recursion because a std::map does not move
// its entries.
IndexedFolder& BucketIndex::folderFor(const std::string& path) {
    auto found = folders_.find(path);
    if (found != folders_.end()) return found->second;
    // Its parent first, so that every folder is a subfolder of the one above.
    const std::string parent = parentOf(path);
    const std::string leaf = path.substr(parent.size(), path.size() - parent.size() - 1);
    folderFor(parent).subfolders.insert(leaf);
    return folders_[path];
}

// Raises the date of the folder and of each one above it, ending after "". The folders must exist
// already, since at() throws for a missing one; add() calls folderFor() first for that reason.
void BucketIndex::dated(const std::string& folderPath, std::int64_t date, bool own) {
    for (std::string path = folderPath;;) {
        IndexedFolder& folder = folders_.at(path);
        std::int64_t& newest = own ? folder.newestOwn : folder.newest;
        newest = std::max(newest, date);
        if (path.empty()) return;
        path = parentOf(path);
    }
}

void BucketIndex::add(const ListedObject& object) {
    if (!object.key.starts_with(prefix_)) return;
    const std::string key = object.key.substr(prefix_.size());
    if (key.empty()) return; // the top's own folder marker
    const std::size_t slash = key.rfind('/');
    const std::string folderPath = slash == std::string::npos ? "" : key.substr(0, slash + 1);
    // With a prefix of 5 bytes, a folder path of 1,010 and a longest own leaf of 10, the page's
    // key would take 1,025 bytes, so the key is left out. This comes before folderFor(), so such a
    // key makes no folder.
    if (unlinkableKey(key) || prefix_.size() + folderPath.size() + longestOwnLeaf_ > maxKeyBytes) {
        leftOut_.push_back(object.key);
        return;
    }
    folderFor(folderPath);
    // Without a "/", slash is npos and slash + 1 wraps to 0, which cannot equal the size of a key
    // that is not empty: a file at the top is never taken for a marker.
    if (slash + 1 == key.size()) { // a folder marker: the folder, and its date
        dated(folderPath, object.lastModified, false);
        return;
    }
    const std::string leaf = key.substr(folderPath.size());
    passed(folderPath);
    hold(folders_.at(folderPath), leaf, {object.size, object.lastModified, object.etag});
    dated(folderPath, object.lastModified, ownLeaves_.contains(leaf));
}

// Keys come in byte order: a folder that is neither this key's nor above it gets no more.
void BucketIndex::passed(const std::string& folderPath) {
    // After "docs/a" and "docs/api/b", open_ is "docs/", "docs/api/". The key "docs/z" closes
    // "docs/api/" and finds "docs/" still open. The top's path "" is a prefix of any path, so once
    // open it stays open.
    while (!open_.empty() && !folderPath.starts_with(open_.back())) {
        if (const auto found = folders_.find(open_.back()); found != folders_.end())
            found->second.files.shrink();
        open_.pop_back();
    }
    if (open_.empty() || open_.back() != folderPath) open_.push_back(folderPath);
}

bool BucketIndex::keeps(const std::string& leaf) const {
    return ownLeaves_.contains(leaf) || bounds_.kept.contains(leaf);
}

void BucketIndex::hold(IndexedFolder& folder, const std::string& leaf,
                       const IndexedObject& object) {
    // Kept leaves go in before the bound is looked at and are left out of held_, just as drop()
    // spares them.
    if (keeps(leaf)) {
        folder.files.put(leaf, object);
        return;
    }
    if (folder.keysDropped) return;
    // With a bound of 3, two keys held in "a/" and one in "b/", a second key for "b/" drops that
    // folder's one key and is not held itself. held_ falls to 2, so a later folder can hold keys
    // again.
    if (held_ >= bounds_.keysHeld) {
        // Part of a folder is no use to its page: all of it is listed again.
        drop(folder);
        return;
    }
    if (folder.files.put(leaf, object)) ++held_;
}

void BucketIndex::drop(IndexedFolder& folder) {
    // held_ goes down by the number dropIf() returns, so the count stays true when a folder is
    // dropped a second time.
    held_ -= folder.files.dropIf([&](const std::string& leaf) { return !keeps(leaf); });
    folder.keysDropped = true;
    bounded_ = true;
}

std::optional<FolderKeys> BucketIndex::read(const std::string& path) {
    const auto found = folders_.find(path);
    if (found == folders_.end()) return std::nullopt;
    IndexedFolder& folder = found->second;
    FolderKeys keys;
    // Taken before the drop below, which sets keysDropped: the first read of a whole folder must
    // not ask for another listing.
    keys.listAgain = folder.keysDropped;
    keys.subfolders.reserve(folder.subfolders.size());
    for (const std::string& name : folder.subfolders)
        keys.subfolders.emplace_back(name, dateOf(path + name + "/"));
    keys.files.reserve(folder.files.size());
    for (const auto& [name, held] : folder.files)
        keys.files.emplace_back(name, folder.files.object(held));
    // Read again, the folder is listed from the store: the scan holds what it read.
    if (bounded_) drop(folder);
    return keys;
}

const IndexedFolder* BucketIndex::folder(const std::string& path) const {
    const auto found = folders_.find(path);
    return found == folders_.end() ? nullptr : &found->second;
}

// Nothing is returned for an unknown folder or a leaf not held. After a drop, that does not mean
// the bucket lacks the file.
std::optional<IndexedObject> BucketIndex::file(const std::string& folderPath,
                                               const std::string& leaf) const {
    const IndexedFolder* folder = this->folder(folderPath);
    if (folder == nullptr) return std::nullopt;
    const HeldObject* found = folder->files.find(leaf);
    if (found == nullptr) return std::nullopt;
    return folder->files.object(*found);
}

std::int64_t BucketIndex::dateOf(const std::string& folderPath) const {
    const IndexedFolder* folder = this->folder(folderPath);
    if (folder == nullptr) return 0;
    return folder->newest != 0 ? folder->newest : folder->newestOwn;
}

// Makes no folder: a path not in the index is ignored. The write goes through hold(), so it counts
// against the bound and can itself cause the folder's keys to be dropped.
void BucketIndex::wrote(const std::string& folderPath, const std::string& leaf,
                        const IndexedObject& object) {
    const auto found = folders_.find(folderPath);
    if (found == folders_.end()) return;
    hold(found->second, leaf, object);
    dated(folderPath, object.lastModified, ownLeaves_.contains(leaf));
}

// Looks through the held files of every folder, in path order. Leaves that were let go are not
// found, so the result is sure to be complete only for leaves that keeps() accepts.
std::vector<std::string> BucketIndex::filesNamed(const std::string& leaf) const {
    std::vector<std::string> found;
    for (const auto& [path, folder] : folders_)
        if (folder.files.contains(leaf)) found.push_back(path + leaf);
    return found;
}

} // namespace brevlane
