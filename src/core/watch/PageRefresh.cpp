#include "core/watch/PageRefresh.h"

#include "core/pages/ShownTime.h"
#include "core/pages/WaysUp.h"
#include "core/run/FolderReading.h"
#include "core/tree/FolderTimes.h"

#include <algorithm>
#include <utility>

namespace brevlane {

namespace {

// What a written file's own listing shows can ask for its folder's page again; the cap only
// guards against a file system that reports sizes or dates oddly.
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

} // namespace

PageRefresh::PageRefresh(FileSystem& fs, WatchView& view, const Clock& clock, WatchTree& tree,
                         DirtyFolders& dirty, FolderReader& reader, const PageSettings& page,
                         const RunSettings& run, PublishOptions publish)
    : fs_(fs), view_(view), clock_(clock), tree_(tree), dirty_(dirty), reader_(reader),
      plan_(PagePlan::of(page, run, publish)),
      trail_(page.htmlStart.find(trailMark) != std::string::npos ||
             page.htmlEnd.find(trailMark) != std::string::npos) {
    plan_.top = tree_.pathOf(tree_.root());
}

std::int64_t PageRefresh::nowSeconds() const {
    return toSeconds(clock_.now());
}

bool PageRefresh::writePages(const StopAsked& stopAsked) {
    // By the file system's clock, which dates the files' changes.
    if (hashing_ != nullptr) hashing_->startRound(nowSeconds() + fileClockOffset_);
    // Deepest first, so each parent is built with its subfolders' final totals.
    for (int round = 0; round < roundsPerUpdate && dirty_.pagesWaiting(); ++round) {
        for (WatchedFolder* folder : dirty_.pagesInOrder(DirtyFolders::Depth::DeepFirst)) {
            if (!dirty_.takePage(*folder)) continue;
            if (stopAsked && stopAsked()) return false;
            writeFolder(*folder);
            // Its entries stay at hand only while its page has to be built again.
            if (!dirty_.pageWaiting(*folder)) reader_.letGo(*folder);
        }
    }
    return true;
}

SubfolderSize PageRefresh::subfolderSize(WatchedFolder& folder, const std::string& path) {
    return [this, &folder, path](const Entry& entry) -> std::expected<std::uint64_t, Failure> {
        const auto child = folder.children.find(entry.name);
        if (child == folder.children.end())
            return std::unexpected(
                Failure{FailureKind::PathNotFound, path + entry.name + "/", ENOENT});
        if (plan_.publish.pastUnreadable) {
            // What cannot be read counts nothing; only a folder that cannot be listed has no
            // size of its own.
            if (!child->second->listed)
                return std::unexpected(child->second->problem.value_or(Failure{}));
            return child->second->subtreeBytes;
        }
        if (child->second->problemsBelow > 0)
            if (auto problem = tree_.firstProblem(*child->second)) return std::unexpected(*problem);
        return child->second->subtreeBytes;
    };
}

bool PageRefresh::notePageEntry(WatchedFolder& folder, FolderEntries& entries, const Entry& entry) {
    const auto found =
        std::ranges::find_if(entries, [&](const Entry& e) { return e.name == entry.name; });
    bool changed = true;
    if (found != entries.end()) {
        changed = !sameCells(*found, entry, plan_.publish.date, plan_.publish.json || plan_.times);
        *found = entry;
    } else {
        entries.push_back(entry);
        sortForListing(entries);
    }
    if (changed) reader_.setOwnTotals(folder, entries);
    return changed;
}

void PageRefresh::writeFolder(WatchedFolder& folder) {
    FolderEntries& entries = reader_.entriesOf(folder);
    // Listing it again, where it was not listed yet in this update, asked for its page anew:
    // it is being built now.
    dirty_.takePage(folder);
    const std::string path = tree_.pathOf(folder);
    if (folder.listed) folder.notPagedTold = false;
    if (!folder.listed && !plan_.scripts) {
        folder.pageHash.reset();
        if (!plan_.publish.pastUnreadable)
            view_.pageFailed(path + plan_.leaf, folder.problem.value_or(Failure{}));
        else if (!std::exchange(folder.notPagedTold, true))
            view_.folderNotPaged(path + plan_.leaf, folder.problem.value_or(Failure{}));
        return;
    }
    // A page written before is known by its text: one that is built the same is on disk as it
    // is. Any other may already stand on disk as it is built (a tree a run has just settled, a
    // folder moved in): then it is kept as it is.
    const bool known = folder.pageHash.has_value() && !folder.pageTouched;
    std::size_t keptHash = 0; // of the page found as it stands
    const HoldsText holds = [&](const std::string& leaf,
                                const std::string& text) -> std::expected<bool, Failure> {
        if (leaf != plan_.leaf) {
            const auto same = fs_.holdsExactly(path, leaf, text);
            return same && *same;
        }
        keptHash = std::hash<std::string_view>{}(text);
        if (known) return keptHash == *folder.pageHash;
        const auto same = fs_.holdsExactly(path, leaf, text);
        return same && *same;
    };
    // A folder that could not be listed has no listing; its script page needs none.
    PagePlan unlisted;
    if (!folder.listed) {
        unlisted = plan_;
        unlisted.publish.json = false;
    }
    // A subfolder shows the newest time of what it lists, which the tree keeps.
    for (Entry& entry : entries)
        if (entry.isRealFolder() && !entry.unreadable)
            if (const auto child = folder.children.find(entry.name); child != folder.children.end())
                entry.modified = shownFolderTime(entry, child->second->subtreeNewest);
    const FolderRules rules = reader_.rulesOf(folder);
    const FolderReads reads = localFolderReads(fs_, hashing_, path, nullptr);
    FolderFiles files =
        buildFolderFiles(folder.listed ? plan_ : unlisted,
                         {path, entries, subfolderSize(folder, path), rules,
                          nowSeconds() + fileClockOffset_, folder.listed ? &reads : nullptr},
                         holds);
    if (!files.page.text) {
        folder.pageHash.reset();
        view_.pageFailed(path + plan_.leaf, files.page.text.error());
        return;
    }
    if (files.page.unchanged) {
        folder.pageHash = keptHash;
    } else {
        const std::string& text = *files.page.text;
        const std::size_t hash = std::hash<std::string_view>{}(text);
        // Settled on its own size, the page may yet come out as it stands.
        const bool same = *holds(plan_.leaf, text);
        if (!(same && known)) {
            if (!same && !writeFile(folder, path, plan_.leaf, text, ReplaceMode::Replace)) return;
            folder.pageHash = hash;
            folder.pageTouched = false;
            noteWritten(folder, path, plan_.leaf, !same, files.pageListed);
        }
    }
    folder.pageTouched = false;
    if (files.sums) {
        const bool same = *holds(plan_.sumsLeaf, *files.sums);
        if (same || writeFile(folder, path, plan_.sumsLeaf, *files.sums, ReplaceMode::Replace))
            noteWritten(folder, path, plan_.sumsLeaf, !same, files.sumsListed);
    }
    if (files.listingFailure) {
        view_.pageFailed(path + plan_.jsonLeaf, *files.listingFailure);
    } else if (files.listing) {
        const bool same = *holds(plan_.jsonLeaf, *files.listing);
        if (same || writeFile(folder, path, plan_.jsonLeaf, *files.listing, ReplaceMode::Replace))
            noteWritten(folder, path, plan_.jsonLeaf, !same, files.listingListed);
    }
}

bool PageRefresh::writeFile(WatchedFolder& folder, const std::string& path, const std::string& leaf,
                            const std::string& text, ReplaceMode mode) {
    if (auto replaced = fs_.replaceFiles({FileWrite{path, leaf, text}}, mode); !replaced) {
        if (leaf == plan_.leaf) folder.pageHash.reset();
        view_.pageFailed(path + leaf, replaced.error());
        return false;
    }
    return true;
}

void PageRefresh::noteWritten(WatchedFolder& folder, const std::string& path,
                              const std::string& leaf, bool rewritten, bool listed) {
    auto actual = fs_.readEntry(path, leaf);
    if (!actual || !*actual) return;
    const Entry& now = **actual;
    // The file system dates new files by its own clock, which may not be ours.
    if (rewritten) fileClockOffset_ = now.created - nowSeconds();
    FolderEntries& entries = reader_.entriesOf(folder);
    if (listed && notePageEntry(folder, entries, now)) dirty_.rebuildPage(folder);
    if (rewritten && telling_) view_.pageUpdated(path + leaf);
}

} // namespace brevlane
