#include "core/watch/PageRefresh.h"

#include "core/pages/JsonListing.h"
#include "core/pages/ScriptPage.h"
#include "core/pages/ShownTime.h"
#include "core/pages/WaysUp.h"

#include <algorithm>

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

} // namespace

PageRefresh::PageRefresh(FileSystem& fs, WatchView& view, const Clock& clock, WatchTree& tree,
                         DirtyFolders& dirty, FolderReader& reader, const PageSettings& page,
                         const RunSettings& run, PublishOptions publish)
    : fs_(fs), view_(view), clock_(clock), tree_(tree), dirty_(dirty), reader_(reader), page_(page),
      base_(run.FileName), kind_(run.CodeSelect.text()), static_(run.CodeSelect.isStatic()),
      leaf_(base_ + "." + kind_), publish_(publish), jsonLeaf_(base_ + ".json"),
      trail_(page.htmlStart.find(trailMark) != std::string::npos ||
             page.htmlEnd.find(trailMark) != std::string::npos),
      times_(wantsTimes(page)) {}

std::int64_t PageRefresh::nowSeconds() const {
    return toSeconds(clock_.now());
}

bool PageRefresh::writePages(const StopAsked& stopAsked) {
    // Deepest first, so each parent is built with its subfolders' final totals.
    for (int round = 0; round < roundsPerUpdate && dirty_.pagesWaiting(); ++round) {
        for (WatchedFolder* folder : dirty_.pagesInOrder(DirtyFolders::Depth::DeepFirst)) {
            if (!dirty_.takePage(*folder)) continue;
            if (stopAsked && stopAsked()) return false;
            writePage(*folder);
            if (publish_.json) writeListing(*folder);
            // Its entries stay at hand only while its page has to be built again.
            if (!dirty_.pageWaiting(*folder)) reader_.letGo(*folder);
        }
    }
    return true;
}

std::expected<std::string, Failure> PageRefresh::pageText(WatchedFolder& folder,
                                                          const std::string& path,
                                                          const FolderEntries& entries) {
    const auto adjusted =
        withWaysUp(page_, tree_.pathOf(tree_.root()), path, base_, kind_, publish_);
    const PageSettings& page = adjusted ? *adjusted : page_;
    if (!static_) {
        const FolderRules rules = reader_.rulesOf(folder);
        return scriptPageText(page, path, base_, kind_, page_.cFileSize, page_.cDateFileCreated,
                              publish_.date, &rules);
    }
    if (!folder.listed) return std::unexpected(folder.problem.value_or(Failure{}));
    return staticPageText(page, entries, path, base_, kind_, page_.cFileSize,
                          page_.cDateFileCreated, subfolderSize(folder, path),
                          DateCells{publish_.date, times_, {leaf_, jsonLeaf_}});
}

SubfolderSize PageRefresh::subfolderSize(WatchedFolder& folder, const std::string& path) {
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

void PageRefresh::writeListing(WatchedFolder& folder) {
    if (!folder.listed) return; // its page's failure has been told
    FolderEntries& entries = reader_.entriesOf(folder);
    const std::string path = tree_.pathOf(folder);
    const std::string& start = tree_.pathOf(tree_.root());
    auto text =
        jsonListingText(page_, entries, path, path.substr(std::min(path.size(), start.size())),
                        base_, kind_, jsonLeaf_, subfolderSize(folder, path));
    if (!text) {
        view_.pageFailed(path + jsonLeaf_, text.error());
        return;
    }
    if (auto replaced = fs_.replaceFile(path, jsonLeaf_, *text, ReplaceMode::KeepIfSame);
        !replaced) {
        view_.pageFailed(path + jsonLeaf_, replaced.error());
        return;
    }
    const auto before =
        std::ranges::find_if(entries, [&](const Entry& entry) { return entry.name == jsonLeaf_; });
    auto actual = fs_.readEntry(path, jsonLeaf_);
    if (!actual || !*actual) return;
    const Entry& now = **actual;
    const bool rewritten = before == entries.end() || before->created != now.created ||
                           before->modified != now.modified || before->size != now.size;
    if (notePageEntry(folder, entries, now)) dirty_.rebuildPage(folder);
    if (rewritten) noteWrittenInto(folder);
    if (rewritten && telling_) view_.pageUpdated(path + jsonLeaf_);
}

void PageRefresh::noteWrittenInto(WatchedFolder& folder) {
    // Only times to the second can tell: a page that shows days is rebuilt by the day's change.
    if (!(publish_.json || times_)) return;
    if (tree_.isRoot(folder) || folder.parent == nullptr || !folder.parent->listed) return;
    WatchedFolder& parent = *folder.parent;
    auto actual = fs_.readEntry(tree_.pathOf(parent), folder.name);
    if (!actual || !*actual) return;
    FolderEntries& entries = reader_.entriesOf(parent);
    const bool listed = std::ranges::any_of(
        entries, [&](const Entry& entry) { return entry.name == folder.name; });
    if (listed && notePageEntry(parent, entries, **actual)) dirty_.rebuildPage(parent);
}

bool PageRefresh::notePageEntry(WatchedFolder& folder, FolderEntries& entries, const Entry& entry) {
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
    if (changed) reader_.setOwnTotals(folder, entries);
    return changed;
}

void PageRefresh::writePage(WatchedFolder& folder) {
    FolderEntries& entries = reader_.entriesOf(folder);
    // Listing it again, where it was not listed yet in this update, asked for its page anew:
    // it is being built now.
    dirty_.takePage(folder);
    const std::string path = tree_.pathOf(folder);
    const auto before =
        std::ranges::find_if(entries, [&](const Entry& entry) { return entry.name == leaf_; });
    const std::optional<Entry> listed =
        before == entries.end() ? std::nullopt : std::optional<Entry>(*before);
    const bool known = folder.pageHash.has_value() && !folder.pageTouched;
    // A page the rules leave out does not list itself.
    const bool listsItself = !reader_.rulesOf(folder).excluded(leaf_, false);
    const auto restore = [&] {
        if (listed) {
            notePageEntry(folder, entries, *listed);
        } else {
            std::erase_if(entries, [&](const Entry& entry) { return entry.name == leaf_; });
            reader_.setOwnTotals(folder, entries);
        }
    };

    std::expected<std::string, Failure> text;
    std::size_t hash = 0;
    // A page not known yet may already stand on disk as the listing shows it (a tree a run
    // has just settled, a folder moved in): then it is kept as it is.
    if (!known && listed && listed->isRealFile() && !listed->unreadable) {
        text = pageText(folder, path, entries);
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
        text = pageText(folder, path, entries);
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
        if (!notePageEntry(folder, entries, written)) break;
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
        if (listsItself && notePageEntry(folder, entries, now)) dirty_.rebuildPage(folder);
        if (rewritten) noteWrittenInto(folder);
        if (rewritten && telling_) view_.pageUpdated(path + leaf_);
    }
}

} // namespace brevlane
