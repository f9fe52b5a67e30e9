#include "core/watch/WatchSession.h"

#include "core/generate/JsonListing.h"
#include "core/generate/ScriptPage.h"
#include "core/generate/ShownTime.h"
#include "core/generate/StaticPage.h"
#include "core/generate/WaysUp.h"
#include "core/platform/TemporaryName.h"
#include "core/platform/TreeScope.h"

#include <algorithm>
#include <tuple>
#include <cerrno>
#include <ctime>
#include <sys/inotify.h>
#include <unistd.h>

namespace brevlane {

namespace {

// A few rounds reach the fixed point of a page that lists its own size (its length can gain a
// digit once); the cap only guards against a file system that reports sizes oddly.
constexpr int roundsPerPage = 4;
constexpr int roundsPerUpdate = 4;

bool sameDay(std::int64_t a, std::int64_t b) {
    const LocalDateTime x = toLocal(a);
    const LocalDateTime y = toLocal(b);
    return x.year == y.year && x.month == y.month && x.day == y.day;
}

// Whether two listings of the same name give the same page cells, and the same listing entry
// when `exact` (a JSON listing holds both times to the second).
bool sameCells(const Entry& a, const Entry& b, DateShown date, bool exact) {
    const bool sameTimes = exact ? a.created == b.created && a.modified == b.modified
                                 : sameDay(shownTime(a, date), shownTime(b, date));
    return a.kind == b.kind && a.isLink == b.isLink &&
           a.unreadable.has_value() == b.unreadable.has_value() && a.size == b.size && sameTimes;
}

enum class Depth { ShallowFirst, DeepFirst };

// The folders by depth, those of one depth by path: the same order on every run with the same
// changes, never the order of their addresses.
std::vector<WatchedFolder*> inTreeOrder(const WatchTree& tree, const auto& folders, Depth depth) {
    struct Key {
        int depth;
        std::string path;
        WatchedFolder* folder;
    };
    std::vector<Key> keys;
    keys.reserve(folders.size());
    for (const auto& item : folders) {
        WatchedFolder* folder = nullptr;
        if constexpr (requires { item.first; })
            folder = item.first;
        else
            folder = item;
        const int level = tree.depthOf(*folder);
        keys.push_back({depth == Depth::DeepFirst ? -level : level, tree.pathOf(*folder), folder});
    }
    std::ranges::sort(keys, [](const Key& a, const Key& b) {
        return std::tie(a.depth, a.path) < std::tie(b.depth, b.path);
    });
    std::vector<WatchedFolder*> list;
    list.reserve(keys.size());
    for (const Key& key : keys)
        list.push_back(key.folder);
    return list;
}

} // namespace

WatchSession::WatchSession(FileSystem& fs, FolderWatcher& watcher, const Clock& clock,
                           WatchView& view, const PageSettings& page, const RunSettings& run,
                           std::string start, PublishOptions publish)
    : fs_(fs), watcher_(watcher), clock_(clock), view_(view), page_(page), base_(run.FileName),
      kind_(run.CodeSelect.text()), static_(run.CodeSelect.isStatic()), leaf_(base_ + "." + kind_),
      rules_(fs, run.rules, start), publish_(publish), jsonLeaf_(base_ + ".json"),
      trail_(page.htmlStart.find(trailMark) != std::string::npos ||
             page.htmlEnd.find(trailMark) != std::string::npos),
      times_(wantsTimes(page)), tree_(std::move(start)),
      forgetting_([this](WatchedFolder& folder) { forget(folder); }),
      totalChanged_([this](WatchedFolder& folder) { totalChanged(folder); }) {}

std::int64_t WatchSession::nowSeconds() const {
    return toSeconds(clock_.now());
}

bool WatchSession::isOwnTemporary(const std::string& name) const {
    return fs_.isOwnTemporary(name);
}

void WatchSession::forget(WatchedFolder& folder) {
    listingDirty_.erase(&folder);
    entriesDirty_.erase(&folder);
    pageDirty_.erase(&folder);
    std::erase_if(pendingMoves_, [&](const auto& move) { return move.second.from == &folder; });
    if (folder.watch >= 0) watcher_.removeWatch(folder.watch);
}

void WatchSession::totalChanged(WatchedFolder& folder) {
    // A folder's total shows only in its parent's size cell, on a static page or a listing.
    if ((static_ || publish_.json) && page_.cFileSize && folder.parent != nullptr)
        pageDirty_.insert(folder.parent);
}

std::expected<UpdateResult, WatchFailure> WatchSession::start(const StopAsked& stopAsked) {
    const TreeScope scope(fs_, tree_.pathOf(tree_.root()));
    scan(tree_.root());
    if (limitReached_)
        return std::unexpected(
            WatchFailure{WatchFailure::Kind::WatchLimit, tree_.watchCount(), tree_.folderCount()});
    telling_ = false;
    auto result = writePages(stopAsked);
    telling_ = true;
    return result;
}

void WatchSession::RunTap::beforeRead(const std::string& path) {
    auto watch = session_.addWatch(path);
    const std::lock_guard lock(mutex);
    watches.insert_or_assign(path, watch);
}

void WatchSession::RunTap::folderRead(const Folder& folder) {
    const std::lock_guard lock(mutex);
    folders.insert_or_assign(folder.path, std::move(folder.entries));
}

std::expected<UpdateResult, WatchFailure> WatchSession::adoptRun() {
    const TreeScope scope(fs_, tree_.pathOf(tree_.root()));
    const std::lock_guard lock(tap_.mutex);
    std::vector<WatchedFolder*> pending{&tree_.root()};
    while (!pending.empty()) {
        WatchedFolder& folder = *pending.back();
        pending.pop_back();
        const std::string path = tree_.pathOf(folder);
        const auto read = tap_.folders.find(path);
        if (read == tap_.folders.end()) {
            // Not read by the run (it could not be): read and watched here, with what is below.
            scan(folder);
            continue;
        }
        if (const auto watch = tap_.watches.find(path); watch != tap_.watches.end()) {
            if (watch->second) {
                tree_.setWatch(folder, *watch->second);
            } else if (watch->second.error() == ENOSPC) {
                limitReached_ = true;
            } else if (watch->second.error() != ENOENT && watch->second.error() != ENOTDIR) {
                view_.folderUnwatched(path, watch->second.error());
            }
        }
        // Its ignore file, which the run's listing leaves out.
        FolderEntries ignoreFile;
        if (auto present = fs_.readEntry(path, std::string(ignoreFileName)); present && *present)
            ignoreFile.push_back(std::move(**present));
        if (auto ignore = rules_.readFor(path, ignoreFile); !ignore) {
            view_.ignoreFileFailed(ignore.error());
        } else {
            folder.ignore = std::move(*ignore);
            folder.ignoreRead = true;
            if (folder.ignore) ignoreFilesSeen_ = true;
        }
        folder.entries = std::move(read->second);
        folder.listed = true;
        setOwnTotals(folder, path);
        for (const Entry& entry : folder.entries)
            if (entry.isRealFolder() && !entry.unreadable)
                pending.push_back(&tree_.addChild(folder, entry.name));
    }
    tap_.folders.clear();
    tap_.watches.clear();
    // The run wrote every page as it stands; a page read again here has none to write.
    pageDirty_.clear();
    telling_ = true;
    if (limitReached_)
        return std::unexpected(
            WatchFailure{WatchFailure::Kind::WatchLimit, tree_.watchCount(), tree_.folderCount()});
    return UpdateResult::Done;
}

void WatchSession::scan(WatchedFolder& top) {
    std::vector<WatchedFolder*> pending{&top};
    while (!pending.empty()) {
        WatchedFolder& folder = *pending.back();
        pending.pop_back();
        // The watch comes before the listing, so nothing that changes after the listing is
        // missed.
        if (!limitReached_) {
            const std::string path = tree_.pathOf(folder);
            auto watch = addWatch(path);
            if (watch) {
                tree_.setWatch(folder, *watch);
            } else if (watch.error() == ENOSPC) {
                // Go on listing, to count the watches the tree needs.
                limitReached_ = true;
            } else if (watch.error() != ENOENT && watch.error() != ENOTDIR) {
                // Gone or no longer a folder: its parent's notice takes care of it.
                view_.folderUnwatched(path, watch.error());
            }
        }
        refresh(folder, pending);
    }
}

std::expected<int, int> WatchSession::addWatch(const std::string& path) {
    // Held open from the tree's top, never through a link, so that the watch lands on the
    // folder listed next and on no other.
    auto held = fs_.openFolder(path);
    if (!held) {
        const Failure& failure = held.error();
        if (failure.kind == FailureKind::PathNotFound) return std::unexpected(ENOENT);
        return std::unexpected(failure.error != 0 ? failure.error : EIO);
    }
    return watcher_.addWatch(path, held->get());
}

void WatchSession::setOwnTotals(WatchedFolder& folder, const std::string& path) {
    if (!folder.listed) return; // its problem is the listing's failure, and it holds nothing
    std::uint64_t own = 0;
    std::optional<Failure> problem;
    for (const Entry& entry : folder.entries) {
        if (entry.unreadable) {
            if (!problem) problem = unreadableFailure(path, entry);
        } else if (entry.isRealFile()) {
            own += entry.size;
        }
    }
    tree_.setOwn(folder, own, std::move(problem), totalChanged_);
}

FolderRules WatchSession::rulesOf(const WatchedFolder& folder) const {
    std::vector<TreeRules::Layer> files;
    std::string below;
    for (const WatchedFolder* at = &folder; at != nullptr; at = at->parent) {
        if (at->ignore) files.push_back({at->ignore, below});
        if (at->parent != nullptr) below.insert(0, at->name + "/");
    }
    std::ranges::reverse(files);
    return rules_.rulesWith(files, below);
}

void WatchSession::relistBelow(WatchedFolder& top, std::vector<WatchedFolder*>& added) {
    std::vector<WatchedFolder*> pending;
    const auto queueChildren = [&](WatchedFolder& folder, std::size_t firstNew) {
        for (auto& [name, child] : folder.children)
            if (std::find(added.begin() + static_cast<std::ptrdiff_t>(firstNew), added.end(),
                          child.get()) == added.end())
                pending.push_back(child.get());
    };
    queueChildren(top, 0);
    while (!pending.empty()) {
        WatchedFolder& folder = *pending.back();
        pending.pop_back();
        const std::size_t firstNew = added.size();
        refresh(folder, added);
        queueChildren(folder, firstNew);
    }
}

void WatchSession::refresh(WatchedFolder& folder, std::vector<WatchedFolder*>& added) {
    const std::string path = tree_.pathOf(folder);
    pageDirty_.insert(&folder);
    auto entries = fs_.readFolder(path);
    bool rulesChanged = false;
    if (entries) {
        auto ignore = rules_.readFor(path, *entries);
        if (!ignore) {
            view_.ignoreFileFailed(ignore.error());
            // Listed without its rules, a folder could show what they keep private.
            if (!folder.ignoreRead) entries = std::unexpected(ignore.error());
        } else {
            rulesChanged = folder.ignoreRead && !samePatterns(folder.ignore, *ignore);
            folder.ignore = std::move(*ignore);
            folder.ignoreRead = true;
            if (folder.ignore) ignoreFilesSeen_ = true;
        }
        if (entries) rulesOf(folder).filter(*entries);
    }
    folder.listed = entries.has_value();
    if (!entries) {
        folder.entries.clear();
        tree_.setOwn(folder, 0, entries.error(), totalChanged_);
    } else {
        folder.entries = std::move(*entries);
        setOwnTotals(folder, path);
    }

    std::unordered_set<std::string_view> present;
    for (const Entry& entry : folder.entries) {
        if (!entry.isRealFolder()) continue;
        present.insert(entry.name);
        if (!folder.children.contains(entry.name))
            added.push_back(&tree_.addChild(folder, entry.name));
    }
    std::vector<std::string> gone;
    for (const auto& [name, child] : folder.children)
        if (!present.contains(name)) gone.push_back(name);
    for (const std::string& name : gone)
        tree_.removeChild(folder, name, forgetting_, totalChanged_);
    if (rulesChanged) relistBelow(folder, added);
}

void WatchSession::refreshEntries(WatchedFolder& folder, const std::set<std::string>& names) {
    const std::string path = tree_.pathOf(folder);
    pageDirty_.insert(&folder);
    for (const std::string& name : names) {
        auto entry = fs_.readEntry(path, name);
        const auto kept = std::ranges::find_if(
            folder.entries, [&](const Entry& listed) { return listed.name == name; });
        if (!entry || !*entry || kept == folder.entries.end() ||
            (*entry)->isRealFolder() != kept->isRealFolder()) {
            // Gone or come meanwhile, or turned into a folder or out of one: the notice that
            // says so follows; listing the folder now gives the same.
            std::vector<WatchedFolder*> added;
            refresh(folder, added);
            for (WatchedFolder* child : added)
                scan(*child);
            return;
        }
        *kept = std::move(**entry);
    }
    setOwnTotals(folder, path);
}

void WatchSession::relistAsNew(WatchedFolder& folder) {
    WatchedFolder& parent = *folder.parent;
    listingDirty_.insert(&parent);
    entriesDirty_.erase(&parent);
    tree_.removeChild(parent, std::string(folder.name), forgetting_, totalChanged_);
}

void WatchSession::rewatchUnwatched(WatchedFolder& top) {
    // A folder that gave its watch to the same folder seen elsewhere is out of date where it
    // is; moved back into place it would stay unwatched.
    if (limitReached_) return; // watching it again would fail the same way
    std::vector<WatchedFolder*> unwatched;
    std::vector<WatchedFolder*> pending{&top};
    while (!pending.empty()) {
        WatchedFolder* folder = pending.back();
        pending.pop_back();
        if (folder->watch < 0) {
            unwatched.push_back(folder);
            continue;
        }
        for (auto& [name, child] : folder->children)
            pending.push_back(child.get());
    }
    for (WatchedFolder* folder : unwatched)
        relistAsNew(*folder);
}

bool WatchSession::take(const WatchEvent& event) {
    if (event.mask & IN_Q_OVERFLOW) {
        overflow_ = true;
        return true;
    }
    WatchedFolder* folder = tree_.byWatch(event.watch);
    if (folder == nullptr) return false; // a watch already taken off
    if (event.mask & IN_IGNORED) {
        const bool top = tree_.isRoot(*folder);
        tree_.dropWatch(event.watch);
        if (top) startGone_ = true;
        return top;
    }
    if (event.name.empty()) {
        // About the folder itself. Its parent hears of a move or removal by name; only the top
        // folder has no parent in the tree.
        if (tree_.isRoot(*folder) && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))) {
            startGone_ = true;
            return true;
        }
        // What was mounted here went, and its watches with it; its parent hears nothing. The
        // folder beneath is new to the tree.
        if (event.mask & IN_UNMOUNT) {
            relistAsNew(*folder);
            return true;
        }
        // New permissions may let a folder be read that could not be, or the reverse.
        if (event.mask & IN_ATTRIB) {
            listingDirty_.insert(folder);
            entriesDirty_.erase(folder);
            return true;
        }
        return false;
    }
    if (isOwnTemporary(event.name)) {
        if (event.mask & IN_MOVED_FROM) ownRenames_.insert(event.cookie);
        return false;
    }
    if ((event.mask & IN_MOVED_TO) &&
        (event.name == leaf_ || (publish_.json && event.name == jsonLeaf_)) &&
        ownRenames_.erase(event.cookie) > 0)
        return false;

    if (event.name == leaf_) folder->pageTouched = true;
    // A file written to or with new metadata changes its own entry only, unless it is another
    // run's temporary, which listings leave out, or an ignore file, which is read anew with its
    // folder's listing.
    const bool entryOnly = (event.mask & (IN_MODIFY | IN_ATTRIB)) &&
                           !(event.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) &&
                           !isTemporaryName(event.name) && event.name != ignoreFileName;
    if (entryOnly && !listingDirty_.contains(folder)) {
        entriesDirty_[folder].insert(event.name);
        return true;
    }
    listingDirty_.insert(folder);
    entriesDirty_.erase(folder);
    if (event.mask & IN_ISDIR) {
        if (event.mask & IN_MOVED_FROM) {
            pendingMoves_[event.cookie] = MoveStart{folder, event.name};
        } else if (event.mask & IN_MOVED_TO) {
            // A folder renamed or moved inside the tree keeps its state and its watches.
            const auto move = pendingMoves_.find(event.cookie);
            if (move != pendingMoves_.end()) {
                const MoveStart from = move->second;
                pendingMoves_.erase(move);
                if (!tree_.moveChild(*from.from, from.name, *folder, event.name, forgetting_,
                                     totalChanged_)) {
                    // The kept tree has the target inside the folder that moved, which no file
                    // system allows: a folder left it unseen, into one not yet watched. That
                    // part is listed and watched afresh, as after an overflow.
                    relistAsNew(*from.from->children.at(from.name));
                    return true;
                }
                if (const auto moved = folder->children.find(event.name);
                    moved != folder->children.end()) {
                    // The server-script page holds its folder's own name.
                    pageDirty_.insert(moved->second.get());
                    if (trail_) trailChanged(*moved->second);
                    rewatchUnwatched(*moved->second);
                    // Rules that depend on the place apply anew to all that moved.
                    if (ignoreFilesSeen_ || rules_.anchoredExcludes()) {
                        std::vector<WatchedFolder*> pending{moved->second.get()};
                        while (!pending.empty()) {
                            WatchedFolder* below = pending.back();
                            pending.pop_back();
                            listingDirty_.insert(below);
                            entriesDirty_.erase(below);
                            for (auto& [childName, child] : below->children)
                                pending.push_back(child.get());
                        }
                    }
                }
            }
        }
    }
    return true;
}

std::expected<UpdateResult, WatchFailure> WatchSession::update(const StopAsked& stopAsked) {
    const TreeScope scope(fs_, tree_.pathOf(tree_.root()));
    // Halves of renames not met by now went out of the tree; the listings show it.
    pendingMoves_.clear();
    ownRenames_.clear();
    if (startGone_)
        return std::unexpected(WatchFailure{WatchFailure::Kind::StartFolderGone, tree_.watchCount(),
                                            tree_.folderCount()});
    if (overflow_) {
        // Notices were lost: list everything again, as a full run would. A folder moved
        // meanwhile is watched under its new place, by the watch it had (see setWatch).
        overflow_ = false;
        entriesDirty_.clear();
        tree_.forEach([&](WatchedFolder& folder) {
            listingDirty_.insert(&folder);
            folder.pageTouched = true;
        });
    }
    // Parents first, so a subfolder that went is forgotten before it would be listed.
    for (WatchedFolder* folder : inTreeOrder(tree_, listingDirty_, Depth::ShallowFirst)) {
        if (listingDirty_.erase(folder) == 0) continue; // forgotten meanwhile
        std::vector<WatchedFolder*> added;
        refresh(*folder, added);
        for (WatchedFolder* child : added)
            scan(*child);
    }
    // One at a time: reading a folder again may forget folders still waiting here.
    for (WatchedFolder* folder : inTreeOrder(tree_, entriesDirty_, Depth::ShallowFirst)) {
        auto next = entriesDirty_.extract(folder);
        if (next.empty()) continue; // forgotten meanwhile
        refreshEntries(*next.key(), next.mapped());
    }
    if (limitReached_) {
        // What was listed is written before watching ends: the pages stay as a full run finds
        // them, as far as the listings go.
        (void)writePages(stopAsked);
        return std::unexpected(
            WatchFailure{WatchFailure::Kind::WatchLimit, tree_.watchCount(), tree_.folderCount()});
    }
    return writePages(stopAsked);
}

std::expected<UpdateResult, WatchFailure> WatchSession::writePages(const StopAsked& stopAsked) {
    // Deepest first, so each parent is built with its subfolders' final totals.
    for (int round = 0; round < roundsPerUpdate && !pageDirty_.empty(); ++round) {
        for (WatchedFolder* folder : inTreeOrder(tree_, pageDirty_, Depth::DeepFirst)) {
            if (pageDirty_.erase(folder) == 0) continue;
            if (stopAsked && stopAsked()) return UpdateResult::Stopped;
            writePage(*folder);
            if (publish_.json) writeListing(*folder);
        }
    }
    return UpdateResult::Done;
}

std::expected<std::string, Failure> WatchSession::pageText(WatchedFolder& folder,
                                                           const std::string& path) {
    const auto adjusted =
        withWaysUp(page_, tree_.pathOf(tree_.root()), path, base_, kind_, publish_);
    const PageSettings& page = adjusted ? *adjusted : page_;
    if (!static_) {
        const FolderRules rules = rulesOf(folder);
        return scriptPageText(page, path, base_, kind_, page_.cFileSize, page_.cDateFileCreated,
                              publish_.date, &rules);
    }
    if (!folder.listed) return std::unexpected(folder.problem.value_or(Failure{}));
    return staticPageText(page, folder.entries, path, base_, kind_, page_.cFileSize,
                          page_.cDateFileCreated, subfolderSize(folder, path),
                          DateCells{publish_.date, times_, {leaf_, jsonLeaf_}});
}

SubfolderSize WatchSession::subfolderSize(WatchedFolder& folder, const std::string& path) {
    return [this, &folder, path](const Entry& entry) -> std::expected<std::uint64_t, Failure> {
        const auto child = folder.children.find(entry.name);
        if (child == folder.children.end())
            return std::unexpected(
                Failure{FailureKind::PathNotFound, path + entry.name + "/", ENOENT});
        if (child->second->problemsBelow > 0)
            if (auto problem = tree_.firstProblem(*child->second)) return std::unexpected(*problem);
        return child->second->subtreeBytes;
    };
}

void WatchSession::trailChanged(WatchedFolder& top) {
    std::vector<WatchedFolder*> pending{&top};
    while (!pending.empty()) {
        WatchedFolder* folder = pending.back();
        pending.pop_back();
        pageDirty_.insert(folder);
        for (auto& [name, child] : folder->children)
            pending.push_back(child.get());
    }
}

void WatchSession::writeListing(WatchedFolder& folder) {
    if (!folder.listed) return; // its page's failure has been told
    const std::string path = tree_.pathOf(folder);
    const std::string& start = tree_.pathOf(tree_.root());
    auto text = jsonListingText(page_, folder.entries, path,
                                path.substr(std::min(path.size(), start.size())), base_, kind_,
                                jsonLeaf_, subfolderSize(folder, path));
    if (!text) {
        view_.pageFailed(path + jsonLeaf_, text.error());
        return;
    }
    if (auto replaced = fs_.replaceFile(path, jsonLeaf_, *text, ReplaceMode::KeepIfSame);
        !replaced) {
        view_.pageFailed(path + jsonLeaf_, replaced.error());
        return;
    }
    const auto before = std::ranges::find_if(
        folder.entries, [&](const Entry& entry) { return entry.name == jsonLeaf_; });
    auto actual = fs_.readEntry(path, jsonLeaf_);
    if (!actual || !*actual) return;
    const Entry& now = **actual;
    const bool rewritten = before == folder.entries.end() || before->created != now.created ||
                           before->modified != now.modified || before->size != now.size;
    if (notePageEntry(folder, now)) pageDirty_.insert(&folder);
    if (rewritten && telling_) view_.pageUpdated(path + jsonLeaf_);
}

bool WatchSession::notePageEntry(WatchedFolder& folder, const Entry& entry) {
    auto& entries = folder.entries;
    const auto found =
        std::ranges::find_if(entries, [&](const Entry& e) { return e.name == entry.name; });
    bool changed = true;
    if (found != entries.end()) {
        changed = !sameCells(*found, entry, publish_.date, publish_.json || times_);
        *found = entry;
    } else {
        entries.push_back(entry);
        sortForListing(entries);
    }
    if (changed) setOwnTotals(folder, tree_.pathOf(folder));
    return changed;
}

void WatchSession::writePage(WatchedFolder& folder) {
    const std::string path = tree_.pathOf(folder);
    const auto before = std::ranges::find_if(
        folder.entries, [&](const Entry& entry) { return entry.name == leaf_; });
    const std::optional<Entry> listed =
        before == folder.entries.end() ? std::nullopt : std::optional<Entry>(*before);
    const bool known = folder.pageHash.has_value() && !folder.pageTouched;
    // A page the rules leave out does not list itself.
    const bool listsItself = !rulesOf(folder).excluded(leaf_, false);
    const auto restore = [&] {
        if (listed) {
            notePageEntry(folder, *listed);
        } else {
            std::erase_if(folder.entries, [&](const Entry& entry) { return entry.name == leaf_; });
            setOwnTotals(folder, path);
        }
    };

    std::expected<std::string, Failure> text;
    std::size_t hash = 0;
    // A page not known yet may already stand on disk as the listing shows it (a tree a run
    // has just settled, a folder moved in): then it is kept as it is.
    if (!known && listed && listed->isRealFile() && !listed->unreadable) {
        text = pageText(folder, path);
        if (text && text->size() == listed->size) {
            const auto same = fs_.holdsExactly(path, leaf_, *text);
            if (same && *same) {
                folder.pageHash = std::hash<std::string_view>{}(*text);
                folder.pageTouched = false;
                return;
            }
        }
    }
    for (int round = 0; round < roundsPerPage; ++round) {
        text = pageText(folder, path);
        if (!text) {
            restore();
            folder.pageHash.reset();
            view_.pageFailed(path + leaf_, text.error());
            return;
        }
        hash = std::hash<std::string_view>{}(*text);
        if (known && hash == *folder.pageHash) return; // on disk as it is
        if (!listsItself) break;
        // The page as its own folder will list it once written.
        Entry written;
        written.name = leaf_;
        written.size = text->size();
        written.created = nowSeconds() + fileClockOffset_;
        written.modified = written.created;
        if (!notePageEntry(folder, written)) break;
    }

    // A known page that differs needs no comparison with the disk; any other may already be
    // there as it is built.
    bool rewritten = true;
    if (!known) {
        const auto same = fs_.holdsExactly(path, leaf_, *text);
        rewritten = !(same && *same);
    }
    if (rewritten) {
        auto replaced = fs_.replaceFile(path, leaf_, *text, ReplaceMode::Replace);
        if (!replaced) {
            restore();
            folder.pageHash.reset();
            view_.pageFailed(path + leaf_, replaced.error());
            return;
        }
    }
    folder.pageHash = hash;
    folder.pageTouched = false;

    // What the listing shows now: a rewritten page is a new file with its own creation date.
    auto actual = fs_.readEntry(path, leaf_);
    if (actual && *actual) {
        const Entry& now = **actual;
        // The file system dates new files by its own clock, which may not be ours.
        if (rewritten) fileClockOffset_ = now.created - nowSeconds();
        if (listsItself && notePageEntry(folder, now)) pageDirty_.insert(&folder);
        if (rewritten && telling_) view_.pageUpdated(path + leaf_);
    }
}

} // namespace brevlane
