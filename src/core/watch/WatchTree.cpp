#include "core/watch/WatchTree.h"

#include "core/platform/Entry.h"
#include "core/platform/PathFromNames.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace brevlane {

WatchTree::WatchTree(std::string rootPath) : rootPath_(std::move(rootPath)) {}

std::string WatchTree::pathOf(const WatchedFolder& folder) const {
    std::vector<const std::string*> names;
    for (const WatchedFolder* at = &folder; at->parent != nullptr; at = at->parent)
        names.push_back(&at->name);
    return pathFromNames(rootPath_, names);
}

WatchedFolder* WatchTree::byWatch(int watch) const {
    const auto found = byWatch_.find(watch);
    return found == byWatch_.end() ? nullptr : found->second;
}

void WatchTree::setWatch(WatchedFolder& folder, int watch) {
    if (folder.watch >= 0) byWatch_.erase(folder.watch);
    folder.watch = watch;
    if (watch < 0) return;
    WatchedFolder*& holder = byWatch_[watch];
    if (holder != nullptr && holder != &folder) holder->watch = -1;
    holder = &folder;
}

bool WatchTree::isWithin(const WatchedFolder& folder, const WatchedFolder& top) const {
    for (const WatchedFolder* at = &folder; at != nullptr; at = at->parent)
        if (at == &top) return true;
    return false;
}

void WatchTree::dropWatch(int watch) {
    const auto found = byWatch_.find(watch);
    if (found == byWatch_.end()) return;
    found->second->watch = -1;
    byWatch_.erase(found);
}

WatchedFolder& WatchTree::addChild(WatchedFolder& parent, const std::string& name) {
    auto folder = std::make_unique<WatchedFolder>();
    folder->name = name;
    folder->parent = &parent;
    WatchedFolder& added = *folder;
    parent.children.insert_or_assign(name, std::move(folder));
    ++folderCount_;
    return added;
}

void WatchTree::removeChild(WatchedFolder& parent, const std::string& name,
                            const Forgetting& forgetting, const TotalChanged& changed) {
    const auto found = parent.children.find(name);
    if (found == parent.children.end()) return;
    WatchedFolder& gone = *found->second;
    addUp(&parent, 0 - gone.subtreeBytes, 0 - gone.problemsBelow, changed);
    const std::int64_t goneNewest = gone.subtreeNewest;
    forEachBelow(gone, [&](WatchedFolder& folder) {
        forgetting(folder);
        if (folder.watch >= 0) byWatch_.erase(folder.watch);
        --folderCount_;
    });
    // Freed from the leaves up, so a deep subtree is not torn down by recursion.
    std::vector<std::unique_ptr<WatchedFolder>> owned;
    owned.push_back(std::move(found->second));
    parent.children.erase(found);
    for (std::size_t i = 0; i < owned.size(); ++i)
        for (auto& [childName, child] : owned[i]->children)
            owned.push_back(std::move(child));
    while (!owned.empty())
        owned.pop_back();
    carryNewest(&parent, goneNewest, TreeScan::noTime, changed);
}

bool WatchTree::moveChild(WatchedFolder& from, const std::string& name, WatchedFolder& to,
                          const std::string& newName, const Forgetting& forgetting,
                          const TotalChanged& changed) {
    const auto found = from.children.find(name);
    if (found == from.children.end()) return true;
    // Checked before anything is unlinked: a loop in the parents would never end a walk up.
    if (isWithin(to, *found->second)) return false;
    std::unique_ptr<WatchedFolder> moving = std::move(found->second);
    from.children.erase(found);
    addUp(&from, 0 - moving->subtreeBytes, 0 - moving->problemsBelow, changed);
    carryNewest(&from, moving->subtreeNewest, TreeScan::noTime, changed);
    if (to.children.contains(newName)) removeChild(to, newName, forgetting, changed);
    moving->name = newName;
    moving->parent = &to;
    WatchedFolder& moved = *moving;
    to.children.emplace(newName, std::move(moving));
    addUp(&to, moved.subtreeBytes, moved.problemsBelow, changed);
    carryNewest(&to, TreeScan::noTime, moved.subtreeNewest, changed);
    return true;
}

void WatchTree::setOwn(WatchedFolder& folder, std::uint64_t ownBytes, std::int64_t ownNewest,
                       std::optional<Failure> problem, const TotalChanged& changed) {
    const std::uint64_t bytes = ownBytes - folder.ownBytes;
    const std::size_t problems =
        std::size_t(problem.has_value()) - std::size_t(folder.problem.has_value());
    folder.ownBytes = ownBytes;
    folder.problem = std::move(problem);
    addUp(&folder, bytes, problems, changed);
    if (ownNewest == folder.ownNewest) return;
    folder.ownNewest = ownNewest;
    renewNewest(folder, changed);
}

std::int64_t WatchTree::newestOf(const WatchedFolder& folder) {
    std::int64_t newest = folder.ownNewest;
    for (const auto& [name, child] : folder.children)
        newest = std::max(newest, child->subtreeNewest);
    return newest;
}

void WatchTree::renewNewest(WatchedFolder& folder, const TotalChanged& changed) {
    const std::int64_t newest = newestOf(folder);
    const std::int64_t was = std::exchange(folder.subtreeNewest, newest);
    if (was == newest) return;
    changed(folder);
    carryNewest(folder.parent, was, newest, changed);
}

void WatchTree::carryNewest(WatchedFolder* up, std::int64_t was, std::int64_t now,
                            const TotalChanged& changed) {
    // Only a subfolder that was the newest and fell has its parent look at all its subfolders
    // again: a folder of many subfolders is not gone through for each of them.
    for (; up != nullptr && was != now; up = up->parent) {
        const std::int64_t upWas = up->subtreeNewest;
        std::int64_t upNow = upWas;
        if (now >= upWas) {
            upNow = now;
        } else if (was >= upWas) {
            upNow = newestOf(*up);
        }
        if (upNow == upWas) return;
        up->subtreeNewest = upNow;
        changed(*up);
        was = upWas;
        now = upNow;
    }
}

void WatchTree::addUp(WatchedFolder* folder, std::uint64_t bytes, std::size_t problems,
                      const TotalChanged& changed) {
    if (bytes == 0 && problems == 0) return;
    for (; folder != nullptr; folder = folder->parent) {
        folder->subtreeBytes += bytes;
        folder->problemsBelow += problems;
        changed(*folder);
    }
}

std::optional<Failure> WatchTree::firstProblem(const WatchedFolder& folder) const {
    // A folder's problems, in the order a run adds its size up: its entries in listing order,
    // each subfolder's own problems where the subfolder lists.
    struct Step {
        const WatchedFolder* folder;
        std::vector<const WatchedFolder*> below; // subfolders with a problem, in listing order
        std::size_t next = 0;
    };
    const auto stepInto = [](const WatchedFolder& at) {
        Step step{&at, {}, 0};
        for (const auto& [name, child] : at.children)
            if (child->problemsBelow > 0) step.below.push_back(child.get());
        std::ranges::sort(step.below, [](const WatchedFolder* a, const WatchedFolder* b) {
            return listsBefore(a->name, b->name);
        });
        return step;
    };
    if (folder.problemsBelow == 0) return std::nullopt;
    std::vector<Step> steps{stepInto(folder)};
    while (!steps.empty()) {
        Step& step = steps.back();
        const WatchedFolder& at = *step.folder;
        if (!at.listed && at.problem) return at.problem;
        const WatchedFolder* child =
            step.next < step.below.size() ? step.below[step.next] : nullptr;
        // An unreadable entry listed before the next subfolder with a problem (or that very
        // subfolder's entry) is met first.
        if (at.firstUnreadable &&
            (child == nullptr || !listsBefore(child->name, at.firstUnreadable->name)))
            return unreadableFailure(pathOf(at), *at.firstUnreadable);
        if (child == nullptr) {
            steps.pop_back();
            continue;
        }
        ++step.next;
        steps.push_back(stepInto(*child));
    }
    return std::nullopt;
}

void WatchTree::forEachBelow(WatchedFolder& top, const std::function<void(WatchedFolder&)>& visit) {
    std::vector<WatchedFolder*> pending{&top};
    while (!pending.empty()) {
        WatchedFolder* folder = pending.back();
        pending.pop_back();
        visit(*folder);
        for (auto& [name, child] : folder->children)
            pending.push_back(child.get());
    }
}

} // namespace brevlane
