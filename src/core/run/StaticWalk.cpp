#include "core/run/StaticWalk.h"

#include "core/platform/AsciiText.h"
#include "core/platform/HelperThreads.h"
#include "core/run/FolderReading.h"
#include "core/run/PageHandoff.h"
#include "core/run/Run.h"
#include "core/tree/FolderTimes.h"

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace brevlane {

namespace {

// The system ran short of what writing ahead holds: descriptors or disk room.
bool isShortOfRoom(const Failure& failure) {
    return failure.kind == FailureKind::Other &&
           (failure.error == EMFILE || failure.error == ENFILE || failure.error == ENOSPC ||
            failure.error == EDQUOT);
}

} // namespace

StaticWalk::StaticWalk(FileSystem& fs, const Clock& clock, const PagePlan& plan, TreeRules& rules,
                       StaticWalkLimits limits, ScanObserver* observer,
                       const std::atomic<bool>* cancel, StaleFiles* stale)
    : fs_(fs), clock_(clock), plan_(plan), rules_(rules), limits_(limits), observer_(observer),
      cancel_(cancel), stale_(stale),
      built_(limits.storeBudget, plan.page.htmlStart, plan.page.htmlEnd),
      room_(std::min(limits.pendingLimit, fs.pendingRoom())) {}

TreeScan::Filter StaticWalk::publishable() {
    return [this](const std::string& path, FolderEntries& entries) {
        if (stale_ == nullptr) {
            rules_.publishable(path, entries);
            return;
        }
        rules_.publishable(path, entries,
                           [&](const std::string& name) { stale_->leftOut(path + name + "/"); });
    };
}

// `held` is the folder still open from the scan's read, when it is.
FolderFiles StaticWalk::build(const std::string& folder, FolderEntries& entries,
                              Subfolders subfolders, const HeldFolder* held) {
    const auto totalsOf = [&](const Entry& subfolder) -> const SubfolderTotals& {
        auto found = subfolders.find(subfolder.name);
        if (found == subfolders.end()) {
            // Made since the scan: scanned now.
            const TreeScan::Result scan =
                TreeScan::run(fs_, folder + subfolder.name + "/", subtreeScan());
            found = subfolders
                        .emplace(subfolder.name,
                                 SubfolderTotals{scan.sizeOf(0), scan.folders.front().newest})
                        .first;
        }
        return found->second;
    };
    for (Entry& entry : entries)
        if (entry.isRealFolder() && !entry.unreadable)
            entry.modified = shownFolderTime(entry, totalsOf(entry).newest);
    const SubfolderSize sizeOf = [&](const Entry& subfolder) { return totalsOf(subfolder).size; };
    const HoldsText holds = [&](const std::string& leaf,
                                const std::string& text) -> std::expected<bool, Failure> {
        auto same = held != nullptr ? fs_.holdsExactlyIn(*held, folder, leaf, text)
                                    : fs_.holdsExactly(folder, leaf, text);
        if (!same) return std::unexpected(duringStep(FailedStep::WriteFile, same.error()));
        return *same;
    };
    const FolderRules rules = rules_.rulesFor(folder);
    const std::int64_t now = clock_.now();
    const FolderReads reads = localFolderReads(fs_, hashing_, folder, held);
    FolderFiles files =
        buildFolderFiles(plan_, {folder, entries, sizeOf, rules, now, &reads}, holds);
    if (observer_ != nullptr) {
        if (files.sumsListed && files.sums)
            putEntry(entries, newFile(plan_.sumsLeaf, files.sums->size(), now));
        // The folder as it stands once its files are written, for watch mode.
        if (files.page.text && !files.page.unchanged && files.pageListed)
            putEntry(entries, newFile(plan_.leaf, files.page.bytes, now));
        if (files.listingListed && files.listing)
            putEntry(entries, newFile(plan_.jsonLeaf, files.listing->size(), now));
    }
    return files;
}

void StaticWalk::keepSums(std::uint32_t folder, std::optional<std::string> sums) {
    if (!sums) return;
    const std::lock_guard lock(sumsMutex_);
    sums_.insert_or_assign(folder, std::move(*sums));
}

std::optional<std::string> StaticWalk::takeSums(std::uint32_t folder) {
    const std::lock_guard lock(sumsMutex_);
    const auto found = sums_.find(folder);
    if (found == sums_.end()) return std::nullopt;
    std::string sums = std::move(found->second);
    sums_.erase(found);
    return sums;
}

// A page written beside its target ahead of its turn, or why it could not be; nothing when the
// system ran short of descriptors or disk room: then nothing more is written ahead, and the
// rest is written at its turn, one at a time, as it would be without writing ahead.
std::optional<Built> StaticWalk::writeAheadOf(const std::string& path, const std::string& page,
                                              std::unique_ptr<HeldFolder> held,
                                              bool listedWithout) {
    auto pending = fs_.writeBeside(path, plan_.leaf, page, std::move(held), listedWithout);
    if (pending) return Built::pending(std::move(*pending));
    room_.giveBack();
    if (isShortOfRoom(pending.error())) {
        room_.close();
        return std::nullopt;
    }
    return Built::failed(duringStep(FailedStep::WriteFile, pending.error()));
}

// Deepest first, on every thread, as the scan finishes each folder's subtree.
std::uint64_t StaticWalk::finished(const TreeScan::Finished& folder, bool onlyStart) {
    if (onlyStart && folder.folder != 0) return 0; // left as it is
    Subfolders subfolders;
    std::size_t next = 0;
    for (const Entry& entry : folder.entries)
        if (entry.isRealFolder() && !entry.unreadable && next < folder.subfolderSizes.size()) {
            subfolders.emplace(entry.name, SubfolderTotals{folder.subfolderSizes[next],
                                                           folder.subfolderNewest[next]});
            ++next;
        }
    const bool listedWithout = pageAbsent(folder.path, folder.entries);
    const bool inPlace = plan_.publish.json && fs_.writesInPlace();
    const std::optional<Subfolders> kept =
        inPlace ? std::optional<Subfolders>(subfolders) : std::nullopt;
    FolderFiles files =
        build(folder.path, folder.entries, std::move(subfolders), folder.held.get());
    if (files.listingFailure) files.page.text = std::unexpected(*files.listingFailure);
    // Not while the run may yet be refused: nothing of it goes into the tree then. Nor once
    // a stop was asked for: the scan still finishes the folders above the last one read, and
    // a bucket's PUT cannot be taken back.
    bool writtenAhead = false;
    if (inPlace && files.page.text && (!files.page.unchanged || files.listing) && !files.sums &&
        !rules_.failure() && !cancelled() && room_.tryTake()) {
        built_.ready(folder.folder, writeInPlaceAhead(folder.path, files, *kept, listedWithout));
        writtenAhead = true;
    } else if (files.page.text && (!files.page.unchanged || files.listing) && !files.sums &&
               !rules_.failure() && !cancelled() && room_.tryTake()) {
        auto ahead = files.listing ? writeAheadWithListing(folder.path, files,
                                                           std::move(folder.held), listedWithout)
                                   : writeAheadOf(folder.path, *files.page.text,
                                                  std::move(folder.held), listedWithout);
        if (ahead) {
            built_.ready(folder.folder, std::move(*ahead));
            writtenAhead = true;
        }
    }
    if (!writtenAhead)
        built_.put(folder.folder, files.page, files.listing, folder.entries, listedWithout);
    keepSums(folder.folder, std::move(files.sums));
    if (observer_ != nullptr) observer_->folderRead({folder.folder, folder.path, folder.entries});
    return files.page.text ? files.added : 0;
}

// A folder's page (when it changed) and its listing written beside their targets as soon as
// they are built. A file keeps the times of its making when it is renamed, so the times the
// listing gives the folder's own files are the ones the next run finds, however long the walk
// takes to reach the folder. Nothing when the system ran short of descriptors or disk room
// before anything was written, as for a page alone; a listing it could not write then waits
// for its turn as text.
std::optional<Built> StaticWalk::writeAheadWithListing(const std::string& path, FolderFiles& files,
                                                       std::unique_ptr<HeldFolder> held,
                                                       bool listedWithout) {
    Built built = Built::pending(nullptr);
    if (!files.page.unchanged) {
        std::optional<Built> page =
            writeAheadOf(path, *files.page.text, std::move(held), listedWithout);
        if (!page) return std::nullopt; // its room went back
        if (page->state == Built::State::Failed) {
            // The listing still goes at the turn, after the page's failure is told.
            page->held->listing = std::move(files.listing);
            return page;
        }
        built = std::move(*page);
    }
    auto written = fs_.writeBeside(path, plan_.jsonLeaf, *files.listing);
    if (written) {
        built.held->listingPending = std::move(*written);
    } else if (!isShortOfRoom(written.error())) {
        built.held->failure = duringStep(FailedStep::WriteFile, written.error());
    } else {
        room_.close();
        if (!built.held->pending) {
            room_.giveBack();
            return std::nullopt;
        }
        built.held->listing = std::move(files.listing);
    }
    return built;
}

// Where writes ahead are in place at once (a bucket's PUT), the scanning thread writes the
// folder's page and then its listing, built again from the folder as the file system lists it
// once the page is in: the listing shows the page as the store dated it, which no clock of
// this program knows before. The room taken for the folder goes back at its turn.
Built StaticWalk::writeInPlaceAhead(const std::string& path, FolderFiles& files,
                                    const Subfolders& subfolders, bool listedWithout) {
    Built built = Built::pending(nullptr);
    std::optional<std::string> listing = std::move(files.listing);
    if (!files.page.unchanged) {
        auto page = fs_.writeBeside(path, plan_.leaf, *files.page.text, nullptr, listedWithout);
        if (!page) {
            // The listing still goes at the turn, after the page's failure is told.
            built = Built::failed(duringStep(FailedStep::WriteFile, page.error()));
            built.held->listing = std::move(listing);
            room_.giveBack();
            return built;
        }
        built.held->pending = std::move(*page);
        listing = listingAfterPage(path, subfolders, std::move(listing));
    }
    if (listing) {
        auto written = fs_.writeBeside(path, plan_.jsonLeaf, *listing);
        if (written)
            built.held->listingPending = std::move(*written);
        else
            built.held->failure = duringStep(FailedStep::WriteFile, written.error());
    }
    return built;
}

// The listing as the folder stands once its page is written; the one `built` before it when
// the folder, read again, would not keep the page as written (then a later pass settles it).
std::optional<std::string> StaticWalk::listingAfterPage(const std::string& path,
                                                        Subfolders subfolders,
                                                        std::optional<std::string> built) {
    auto entries = fs_.readFolder(path);
    if (!entries) return built;
    rules_.rulesFor(path).filter(*entries);
    FolderFiles again = build(path, *entries, std::move(subfolders), nullptr);
    if (!again.page.text || !again.page.unchanged || again.listingFailure) return built;
    return std::move(again.listing);
}

// A page the listing just read does not hold is not looked for again. Names compare in any
// case: on a file system that folds case, "Index.html" is the page. A page the rules leave out
// is not in the listing whether it is on disk or not.
bool StaticWalk::pageAbsent(const std::string& folder, const FolderEntries& entries) const {
    const auto sameInAnyCase = [](char a, char b) { return upperAscii(a) == upperAscii(b); };
    return !rules_.rulesFor(folder).excluded(plan_.leaf, false) &&
           std::ranges::none_of(entries, [&](const Entry& e) {
               return std::ranges::equal(e.name, plan_.leaf, sameInAnyCase);
           });
}

// A page not kept whole is built again from a new listing of its folder.
StaticWalk::ToWrite StaticWalk::buildAgain(const ScanShape& shape, const Turn& turn,
                                           const std::optional<CompactListing>& compact) {
    const FolderRules rules = rules_.rulesFor(turn.path);
    std::optional<FolderEntries> entries;
    if (compact) {
        if (auto names = fs_.listNames(turn.path)) {
            // A link's target is not known from its name; such a folder is read again.
            std::erase_if(*names, [&](const ListedName& name) {
                return rules.excluded(name.name, name.type == ListedType::Folder);
            });
            entries = compact->restore(std::move(*names));
        }
    }
    if (!entries) {
        auto read = fs_.readFolder(turn.path);
        if (!read)
            return {std::unexpected(duringStep(FailedStep::ReadFolder, read.error())), {}, {}};
        rules.filter(*read);
        entries = std::move(*read);
    }
    FolderFiles files = build(turn.path, *entries, shape.subfoldersOf(turn.folder), nullptr);
    if (files.listingFailure) return {std::unexpected(*files.listingFailure), {}, {}};
    ToWrite again;
    again.pageAbsent = pageAbsent(turn.path, *entries);
    if (!files.page.unchanged) again.page = std::move(files.page.text);
    again.listing = std::move(files.listing);
    again.sums = std::move(files.sums);
    return again;
}

// What the scan left for a folder's turn, made into what the turn writes.
StaticWalk::ToWrite StaticWalk::filesOf(const ScanShape& shape, const Turn& turn) {
    const TreeScan::Folder& folder = shape.scan().folders[turn.folder];
    ToWrite files;
    if (folder.readFailed) {
        files.page = std::unexpected(shape.scan().failures[folder.failure]);
        return files;
    }
    Built kept = built_.take(turn.folder);
    // Built again below, where the page is, with what the folder holds by then.
    files.sums = takeSums(turn.folder);
    switch (kept.state) {
    case Built::State::Unchanged:
    case Built::State::Claimed:
    case Built::State::Taken:
        break;
    case Built::State::Text:
        if (!kept.held->pageUnchanged) files.page = built_.whole(*kept.held);
        files.listing = std::move(kept.held->listing);
        break;
    case Built::State::Failed:
        files.page = std::unexpected(*kept.held->failure);
        files.listing = std::move(kept.held->listing);
        break;
    case Built::State::Pending:
        files.pending = std::move(kept.held->pending);
        files.listingPending = std::move(kept.held->listingPending);
        files.listingFailure = std::move(kept.held->failure);
        files.listing = std::move(kept.held->listing); // one that could not be written ahead
        break;
    case Built::State::Compact:
        files = buildAgain(shape, turn, kept.held->compact);
        break;
    case Built::State::ListAgain:
        files = buildAgain(shape, turn, std::nullopt);
        break;
    }
    return files;
}

// While the calling thread takes the folders' turns in walk order, the helper threads put in
// place the page it hands them and write the pages still to come beside their targets, in the
// same order, as room comes back: the pages the scan could not write ahead, or not keep, are
// then only renamed at their turn. A page handed over comes first: the walk waits for it.
// (A run with listings or checksums has no such helpers.)
class StaticWalk::AheadWriter {
public:
    AheadWriter(StaticWalk& walk, const ScanShape& shape, const std::string& start,
                PageHandoff& handoff)
        : walk_(walk), shape_(shape), handoff_(handoff), order_(shape, start, true) {}

    void work() {
        bool writing = true;
        std::optional<Turn> next; // kept while a page handed over is put in place
        while (true) {
            if (handoff_.placeGiven()) continue;
            if (!writing || walk_.cancelled()) {
                if (!handoff_.waitForPage()) return;
                continue;
            }
            if (!next) {
                {
                    const std::lock_guard lock(mutex_);
                    next = order_.next();
                }
                if (!next) {
                    writing = false;
                    continue;
                }
                if (shape_.scan().folders[next->folder].readFailed) {
                    next.reset();
                    continue;
                }
            }
            const auto room = walk_.room_.takeUnless([this] { return handoff_.waiting(); });
            if (room == WriteAheadRoom::Wait::Elsewhere) continue;
            if (room == WriteAheadRoom::Wait::Closed) {
                writing = false;
                continue;
            }
            const Turn turn = *std::exchange(next, std::nullopt);
            std::optional<Built> claimed = walk_.built_.claim(turn.folder);
            if (!claimed) {
                walk_.room_.giveBack();
                continue;
            }
            writeAhead(turn, *claimed);
        }
    }

private:
    void writeAhead(const Turn& turn, Built& claimed) {
        // Whatever stops this thread, the folder is left to its turn, listed again then.
        struct Ready {
            BuiltPages& pages;
            std::uint32_t folder;
            Built ready{};
            ~Ready() { pages.ready(folder, std::move(ready)); }
        } result{walk_.built_, turn.folder};
        std::string page;
        bool absent = false;
        if (claimed.state == Built::State::Text) {
            page = walk_.built_.whole(*claimed.held);
            absent = claimed.held->pageAbsent;
        } else {
            ToWrite again = walk_.buildAgain(
                shape_, turn,
                claimed.state == Built::State::Compact ? claimed.held->compact : std::nullopt);
            if (!again.page || !*again.page) {
                // Short of descriptors here, the folder may yet be read at its turn, once
                // renames have given some back.
                if (again.page && isShortOfRoom(again.page->error()))
                    walk_.room_.close();
                else
                    result.ready = again.page ? Built::failed(again.page->error())
                                              : Built{Built::State::Unchanged, nullptr};
                walk_.room_.giveBack();
                return;
            }
            page = std::move(**again.page);
            absent = again.pageAbsent;
        }
        // A stop asked for while the page was built: it waits for a turn that never comes.
        if (walk_.cancelled()) {
            result.ready = Built::text(std::move(page));
            walk_.room_.giveBack();
            return;
        }
        std::optional<Built> ahead = walk_.writeAheadOf(turn.path, page, nullptr, absent);
        result.ready = ahead ? std::move(*ahead) : Built::text(std::move(page));
    }

    StaticWalk& walk_;
    const ScanShape& shape_;
    PageHandoff& handoff_;
    std::mutex mutex_;
    WalkOrder order_;
};

// A folder's turn, told of as it writes.
WalkStatus StaticWalk::writeTurn(TurnWriter& writer, const Turn& turn, ToWrite& files) {
    // Built as they differ from the files on disk: no need to compare them again.
    WalkStatus status = WalkStatus::GoOn;
    if (files.page) {
        status = writer.page(turn.path, *files.page, ReplaceMode::Replace);
    } else {
        // A folder written ahead took room once, whichever of its files it wrote.
        const bool tookRoom = files.pending || files.listingPending || files.listingFailure;
        status = writer.visited(turn.path, files.pending.get());
        if (status == WalkStatus::GoOn && files.listingPending)
            status = writer.placed(*files.listingPending);
        if (status == WalkStatus::GoOn && files.listingFailure)
            status = writer.failed(*files.listingFailure);
        if (tookRoom) {
            files.pending.reset();
            files.listingPending.reset();
            room_.giveBack();
        }
    }
    if (status == WalkStatus::GoOn && files.listing)
        status = writer.listing(turn.path, *files.listing, ReplaceMode::Replace);
    if (status == WalkStatus::GoOn && files.sums)
        status = writer.file(turn.path, plan_.sumsLeaf, *files.sums, ReplaceMode::Replace);
    return status;
}

// The page of `turn`, written ahead, goes into place on a helper while this thread does the
// next turn's writes; the next turn is told of once this one's outcome is. So at most two
// pages are in hand: when a folder is told of, no page after its next one is in place, and no
// page is being put in place. A stop asked for at this turn leaves the next one alone. Only a
// folder that goes in the moment between the look and its rename can have the next page in
// place when it stops the run.
WalkStatus StaticWalk::placeBesideNext(TurnWriter& writer, RunEvents& events, PageHandoff& handoff,
                                       const ScanShape& shape, WalkOrder& turns, const Turn& turn,
                                       ToWrite& files) {
    (void)writer.visited(turn.path, nullptr);
    // Looked at once told of, so that whatever changed meanwhile is seen.
    if (!fs_.readyToPlace(*files.pending)) {
        // Put in place, or failed, before anything after it.
        const WalkStatus status = writer.placed(*files.pending);
        files.pending.reset();
        room_.giveBack();
        return status;
    }
    handoff.give(std::move(files.pending));
    const bool stopAsked = cancelled();
    std::optional<Untold> next;
    if (!stopAsked)
        if (const std::optional<Turn> after = turns.next())
            next = untoldTurn(writer, shape, *after);
    const auto placed = handoff.outcome();
    room_.giveBack();
    WalkStatus status = WalkStatus::GoOn;
    if (!placed) status = writer.failed(duringStep(FailedStep::WriteFile, placed.error()));
    if (status == WalkStatus::GoOn && stopAsked) return WalkStatus::Cancelled;
    if (status != WalkStatus::GoOn || !next) return status;
    if (next->notPaged) {
        events.folderNotPaged(next->path, *next->notPaged);
        return WalkStatus::GoOn;
    }
    return writer.told(next->path, next->failure);
}

// A turn's page written, or put in place, before the turn is told of. Only where a folder has
// no file but its page: a run with listings or checksums has no helpers.
StaticWalk::Untold StaticWalk::untoldTurn(TurnWriter& writer, const ScanShape& shape,
                                          const Turn& turn) {
    Untold untold{turn.path, std::nullopt, std::nullopt};
    const TreeScan::Folder& folder = shape.scan().folders[turn.folder];
    if (folder.readFailed && plan_.publish.pastUnreadable) {
        untold.notPaged = shape.scan().failures[folder.failure];
        return untold;
    }
    ToWrite files = filesOf(shape, turn);
    if (files.page) {
        untold.failure = writer.writeUntold(turn.path, *files.page);
    } else if (files.pending) {
        untold.failure = writer.placeUntold(*files.pending);
        files.pending.reset();
        room_.giveBack();
    }
    return untold;
}

RunOutcome StaticWalk::run(const std::string& start, bool onlyStart, RunEvents& events) {
    TreeScan::Options scanning = subtreeScan();
    scanning.jobs = limits_.jobs;
    scanning.cancel = cancel_;
    scanning.onFinished = [&](const TreeScan::Finished& folder) {
        return finished(folder, onlyStart);
    };
    if (observer_ != nullptr)
        scanning.beforeRead = [this](const std::string& path) { observer_->beforeRead(path); };
    const TreeScan::Result scan = TreeScan::run(fs_, start, scanning);
    if (cancelled()) return RunOutcome::Cancelled;
    // Before any page: listing a folder without its ignore file could publish what it hides.
    if (const auto failure = rules_.failure()) {
        events.runRefused(ignoreFileMessage(*failure));
        return RunOutcome::Refused;
    }

    const ScanShape shape(scan);
    PageHandoff handoff(fs_, room_);
    AheadWriter ahead(*this, shape, start, handoff);
    // Declared after what they use, so that they are stopped and joined before it goes. What
    // they do is done again at its turn when they fail: a failure of theirs (out of memory,
    // say) is not the run's, and goes with them.
    std::optional<HelperThreads> aheadThreads;
    if (limits_.jobs > 1 && !onlyStart && !plan_.publish.json && !plan_.publish.checksums)
        aheadThreads.emplace(
            limits_.jobs - 1, [&ahead] { ahead.work(); },
            [this, &handoff] {
                room_.close();
                handoff.close();
            });

    TurnWriter writer(fs_, events, plan_.leaf, plan_.jsonLeaf);
    WalkOrder turns(shape, start, !onlyStart);
    while (const std::optional<Turn> turn = turns.next()) {
        if (cancelled()) return RunOutcome::Cancelled;
        const TreeScan::Folder& folder = scan.folders[turn->folder];
        if (folder.readFailed && plan_.publish.pastUnreadable) {
            events.folderNotPaged(turn->path, scan.failures[folder.failure]);
            continue;
        }
        ToWrite files = filesOf(shape, *turn);
        // With helpers (and no file but the page), a page written ahead goes into place on
        // one of them while this thread does the next turn.
        const WalkStatus status =
            aheadThreads && files.pending && !files.page
                ? placeBesideNext(writer, events, handoff, shape, turns, *turn, files)
                : writeTurn(writer, *turn, files);
        if (status != WalkStatus::GoOn) return outcomeOf(status);
    }
    if (plan_.publish.pastUnreadable)
        for (const Failure& failure : scan.failures)
            if (failure.step == FailedStep::ReadEntry) events.entryUnreadable(failure);
    return RunOutcome::Done;
}

} // namespace brevlane
