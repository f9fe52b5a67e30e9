#include "core/watch/DirtyFolders.h"

#include "core/platform/Entry.h"

#include <algorithm>

namespace brevlane {

void DirtyFolders::forget(WatchedFolder& folder) {
    listings_.erase(&folder);
    pages_.erase(&folder);
}

std::vector<WatchedFolder*> DirtyFolders::listingsInOrder() const {
    std::vector<WatchedFolder*> folders(listings_.begin(), listings_.end());
    return inTreeOrder(std::move(folders), Depth::ShallowFirst);
}

std::vector<WatchedFolder*> DirtyFolders::pagesInOrder(Depth depth) const {
    std::vector<WatchedFolder*> folders(pages_.begin(), pages_.end());
    return inTreeOrder(std::move(folders), depth);
}

std::vector<WatchedFolder*> DirtyFolders::inTreeOrder(std::vector<WatchedFolder*> folders,
                                                      Depth depth) const {
    // Each folder's names from the top: a walk meets folders in the order of these chains,
    // each level in listing order.
    struct Key {
        std::vector<const std::string*> names;
        WatchedFolder* folder;
    };
    std::vector<Key> keys;
    keys.reserve(folders.size());
    for (WatchedFolder* folder : folders) {
        Key key{{}, folder};
        for (const WatchedFolder* at = folder; !tree_.isRoot(*at); at = at->parent)
            key.names.push_back(&at->name);
        std::ranges::reverse(key.names);
        keys.push_back(std::move(key));
    }
    const bool deepFirst = depth == Depth::DeepFirst;
    std::ranges::sort(keys, [&](const Key& a, const Key& b) {
        if (a.names.size() != b.names.size())
            return deepFirst ? a.names.size() > b.names.size() : a.names.size() < b.names.size();
        for (std::size_t i = 0; i < a.names.size(); ++i) {
            if (*a.names[i] == *b.names[i]) continue;
            return listsBefore(*a.names[i], *b.names[i]);
        }
        return false;
    });
    for (std::size_t i = 0; i < keys.size(); ++i)
        folders[i] = keys[i].folder;
    return folders;
}

} // namespace brevlane
