#include "core/run/Run.h"

#include "core/run/BuiltPages.h"
#include "core/run/CompactListing.h"
#include "core/run/HelperThreads.h"
#include "core/pages/JsonListing.h"
#include "core/pages/WaysUp.h"
#include "core/run/OrderedWalk.h"
#include "core/tree/RulesScan.h"
#include "core/pages/ScriptPage.h"
#include "core/pages/SettledPage.h"
#include "core/pages/StaticPage.h"
#include "core/tree/TreeScan.h"
#include "core/run/WriteAheadRoom.h"
#include "core/platform/AsciiText.h"
#include "core/platform/TreeScope.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace brevlane {

namespace {

constexpr std::int32_t goOn = 0;
constexpr std::int32_t stop = 1;
constexpr std::int32_t cancelled = 2;

std::string folderPath(std::string path) {
    if (!path.ends_with('/')) path += '/';
    return path;
}

RunOutcome outcomeOf(std::int32_t status) {
    switch (status) {
    case goOn:
        return RunOutcome::Done;
    case stop:
        return RunOutcome::Stopped;
    default:
        return RunOutcome::Cancelled;
    }
}

// The system ran short of what writing ahead holds: descriptors or disk room.
bool isShortOfRoom(const Failure& failure) {
    return failure.kind == FailureKind::Other &&
           (failure.error == EMFILE || failure.error == ENFILE || failure.error == ENOSPC ||
            failure.error == EDQUOT);
}

} // namespace

Run::Run(FileSystem& fs, const Clock& clock, PageSettings page, RunSettings run, unsigned jobs,
         PublishOptions publish)
    : fs_(fs), clock_(clock), page_(std::move(page)), run_(std::move(run)),
      jobs_(jobs == 0 ? 1 : jobs), leaf_(run_.FileName + "." + run_.CodeSelect.text()),
      publish_(publish), start_(folderPath(run_.Address)), jsonLeaf_(run_.FileName + ".json"),
      times_(wantsTimes(page_)), rules_(fs, run_.rules, start_) {}

RunOutcome Run::execute(RunEvents& events, const std::atomic<bool>* cancel) {
    std::string start = run_.Address;
    if (!start.ends_with('/')) start += '/';
    if (run_.CodeSelect.isStatic()) {
        const TreeScope scope(fs_, start);
        return walkStatic(start, false, events, cancel);
    }
    {
        // A pass of its own: no folder it reached is held open for the walk.
        const TreeScope rulesScope(fs_, start);
        scanRules(fs_, rules_, start, jobs_);
    }
    // Before any page: listing a folder without its ignore file could publish what it hides.
    if (const auto failure = rules_.failure()) {
        events.runRefused(ignoreFileMessage(*failure));
        return RunOutcome::Refused;
    }
    const TreeScope scope(fs_, start);
    return walkScripts(start, events, cancel);
}

RunOutcome Run::writeOne(const std::string& folder, RunEvents& events) {
    // The ignore files of the folders above it apply.
    const std::string start = folderPath(run_.Address);
    for (std::size_t end = folder.find('/', start.size() - 1); end != std::string::npos;
         end = folder.find('/', end + 1)) {
        const std::string above = folder.substr(0, end + 1);
        if (above == folder) break; // its own is learnt as it is read
        auto present = fs_.readEntry(above, std::string(ignoreFileName));
        if (!present || !*present) continue;
        if (auto learnt = rules_.learn(above, FolderEntries{**present}); !learnt)
            return outcomeOf(failed(learnt.error(), events));
    }
    if (run_.CodeSelect.isStatic()) return walkStatic(folder, true, events, nullptr);
    if (auto listed = fs_.readFolder(folder)) {
        if (auto learnt = rules_.learn(folder, *listed); !learnt)
            return outcomeOf(failed(learnt.error(), events));
    }
    const FolderRules rules = rules_.rulesFor(folder);
    const auto adjusted =
        withWaysUp(page_, start_, folder, run_.FileName, run_.CodeSelect.text(), publish_);
    return outcomeOf(commit(folder,
                            scriptPageText(adjusted ? *adjusted : page_, folder, run_.FileName,
                                           run_.CodeSelect.text(), page_.cFileSize,
                                           page_.cDateFileCreated, publish_.date, &rules),
                            ReplaceMode::KeepIfSame, events));
}

TreeScan::Filter Run::publishable() {
    // Hidden and ignored entries are not listed, entered or counted.
    return [this](const std::string& path, FolderEntries& entries) {
        if (auto learnt = rules_.learn(path, entries); !learnt) rules_.noteFailure(learnt.error());
        rules_.rulesFor(path).filter(entries);
    };
}

bool Run::listed(const std::string& folder, const std::string& leaf) const {
    return !rules_.rulesFor(folder).excluded(leaf, false);
}

RunOutcome Run::walkScripts(const std::string& start, RunEvents& events,
                            const std::atomic<bool>* cancel) {
    // A script page lists its folder when it is served: it depends on the folder's path alone.
    OrderedWalk walk(
        jobs_,
        [this](const std::string& folder) {
            const FolderRules rules = rules_.rulesFor(folder);
            auto subfolders = fs_.listSubfolders(folder);
            if (subfolders)
                std::erase_if(*subfolders,
                              [&](const std::string& name) { return rules.excluded(name, true); });
            const auto adjusted =
                withWaysUp(page_, start_, folder, run_.FileName, run_.CodeSelect.text(), publish_);
            const PageSettings& page = adjusted ? *adjusted : page_;
            PreparedFolder prepared{std::move(subfolders),
                                    scriptPageText(page, folder, run_.FileName,
                                                   run_.CodeSelect.text(), page_.cFileSize,
                                                   page_.cDateFileCreated, publish_.date, &rules),
                                    std::nullopt};
            if (publish_.json) {
                // The server lists the folder when the page is asked for; the listing is what
                // the run found, as for a static page.
                auto entries = fs_.readFolder(folder);
                if (!entries) {
                    prepared.listing =
                        std::unexpected(duringStep(FailedStep::ReadFolder, entries.error()));
                } else {
                    rules.filter(*entries);
                    prepared.listing = jsonListingText(
                        page_, *entries, folder, folder.substr(std::min(folder.size(), start_.size())),
                        run_.FileName, run_.CodeSelect.text(), jsonLeaf_,
                        [&](const Entry& subfolder) {
                            return TreeScan::run(fs_, folder + subfolder.name + "/", 1, nullptr,
                                                 nullptr, nullptr, nullptr, publishable())
                                .sizeOf(0);
                        });
                }
            }
            return prepared;
        },
        [&](const std::string& folder, PreparedFolder& prepared) {
            if (cancel != nullptr && cancel->load()) return cancelled;
            const std::int32_t status =
                commit(folder, prepared.page, ReplaceMode::KeepIfSame, events);
            if (status != goOn || !prepared.listing) return status;
            return commitListing(folder, *prepared.listing, ReplaceMode::KeepIfSame, events);
        });
    return outcomeOf(walk.run(start));
}

RunOutcome Run::walkStatic(const std::string& start, bool onlyStart, RunEvents& events,
                           const std::atomic<bool>* cancel) {
    using Size = std::expected<std::uint64_t, Failure>;
    using Sizes = std::unordered_map<std::string, Size>;
    const auto listedFile = [](const FolderEntries& entries, const std::string& name) {
        const auto found = std::ranges::find_if(
            entries, [&](const Entry& listed) { return listed.name == name; });
        return found != entries.end() && found->isRealFile() && !found->unreadable
                   ? std::optional<std::uint64_t>(found->size)
                   : std::nullopt;
    };

    // What building a folder's page (and listing) gave.
    struct Settled {
        SettledPage page;
        std::optional<std::string> listing; // to write: new or changed
        std::optional<Failure> listingFailure;
        std::uint64_t added = 0; // what the folder's size changes by, modulo 2^64
    };
    // The clock in seconds. Turning a local time into seconds looks at the system's time zone
    // file each time; the clock moves by seconds, so that is done once a second.
    struct {
        std::mutex mutex;
        std::optional<LocalDateTime> local;
        std::int64_t seconds = 0;
    } lastSecond;
    const auto nowSeconds = [&] {
        const LocalDateTime local = clock_.now();
        const std::lock_guard lock(lastSecond.mutex);
        if (lastSecond.local != local) {
            lastSecond.seconds = toSeconds(local);
            lastSecond.local = local;
        }
        return lastSecond.seconds;
    };
    // `held` is the folder still open from the scan's read, when it is.
    const auto settle = [&](const std::string& folder, FolderEntries& entries, const Sizes& sizes,
                            const HeldFolder* held) {
        const auto adjusted =
            withWaysUp(page_, start_, folder, run_.FileName, run_.CodeSelect.text(), publish_);
        const PageSettings& page = adjusted ? *adjusted : page_;
        const SubfolderSize sizeOf = [&](const Entry& subfolder) -> Size {
            const auto found = sizes.find(subfolder.name);
            if (found != sizes.end()) return found->second;
            // Made since the scan: sized now.
            return TreeScan::run(fs_, folder + subfolder.name + "/", 1, nullptr, nullptr, nullptr,
                                 nullptr, publishable())
                .sizeOf(0);
        };
        const auto build = [&](const FolderEntries& listed) {
            return staticPageText(page, listed, folder, run_.FileName, run_.CodeSelect.text(),
                                  page_.cFileSize, page_.cDateFileCreated, sizeOf,
                                  DateCells{publish_.date, times_, {leaf_, jsonLeaf_}});
        };
        const auto buildListing = [&] {
            return jsonListingText(page_, entries, folder,
                                   folder.substr(std::min(folder.size(), start_.size())),
                                   run_.FileName, run_.CodeSelect.text(), jsonLeaf_, sizeOf);
        };
        const auto holdsFile = [&](const std::string& leaf,
                                   const std::string& text) -> std::expected<bool, Failure> {
            auto same = held != nullptr ? fs_.holdsExactlyIn(*held, folder, leaf, text)
                                        : fs_.holdsExactly(folder, leaf, text);
            if (!same) return std::unexpected(duringStep(FailedStep::WriteFile, same.error()));
            return *same;
        };
        const auto holdsPage = [&](const std::string& text) { return holdsFile(leaf_, text); };
        const auto onDisk = [&](const std::string& leaf, const std::string& text) {
            const auto size = listedFile(entries, leaf);
            if (!size || *size != text.size()) return false;
            const auto same = holdsFile(leaf, text);
            return same && *same;
        };
        const std::int64_t now = nowSeconds();
        const bool pageListed = listed(folder, leaf_);
        const bool listingListed = publish_.json && listed(folder, jsonLeaf_);

        Settled result;
        const std::uint64_t listingWas = listedFile(entries, jsonLeaf_).value_or(0);
        if (publish_.json) {
            auto text = buildListing();
            if (!text)
                result.listingFailure = text.error();
            else if (!onDisk(jsonLeaf_, *text))
                result.listing = std::move(*text);
        }
        // The page lists the listing, and the listing lists the page: a few rounds reach the
        // point where neither changes the other.
        for (int round = 0; round < 3; ++round) {
            std::optional<Entry> listingBefore;
            const bool listingIn = result.listing && listingListed;
            if (listingIn)
                listingBefore = putEntry(entries, newFile(jsonLeaf_, result.listing->size(), now));
            result.page = settlePage(entries, leaf_, now, build, holdsPage, pageListed);
            if (listingIn) takeBackEntry(entries, jsonLeaf_, listingBefore);
            if (!publish_.json || result.listingFailure || !result.page.text ||
                result.page.unchanged || !pageListed)
                break;
            // The listing as it lists the page once written.
            const auto pageBefore = putEntry(entries, newFile(leaf_, result.page.bytes, now));
            auto text = buildListing();
            takeBackEntry(entries, leaf_, pageBefore);
            if (!text) {
                result.listingFailure = text.error();
                result.listing.reset();
                break;
            }
            if (result.listing ? *text == *result.listing : onDisk(jsonLeaf_, *text)) break;
            result.listing = std::move(*text);
        }
        if (result.page.text && !result.page.unchanged && pageListed)
            result.added += result.page.bytes - result.page.listed;
        if (result.listing && listingListed) result.added += result.listing->size() - listingWas;

        if (observer_ != nullptr) {
            // The folder as it stands once its files are written, for watch mode.
            if (result.page.text && !result.page.unchanged && pageListed)
                putEntry(entries, newFile(leaf_, result.page.bytes, now));
            if (listingListed && result.listing)
                putEntry(entries, newFile(jsonLeaf_, result.listing->size(), now));
        }
        return result;
    };

    // Deepest first, on every thread: a page's size counts in the folders above it.
    BuiltPages built(storeBudget, page_.htmlStart, page_.htmlEnd);
    // Pages are written beside their targets as they are built, on every thread, while there
    // is room; the renames wait for their turn in the walk.
    WriteAheadRoom room(std::min(pendingLimit, fs_.pendingRoom()));
    // A page written beside its target ahead of its turn, or why it could not be; nothing when
    // the system ran short of descriptors or disk room: then nothing more is written ahead, and
    // the rest is written at its turn, one at a time, as it would be without writing ahead.
    const auto writeAheadOf = [&](const std::string& path, const std::string& page,
                                  std::unique_ptr<HeldFolder> held,
                                  bool listedWithout) -> std::optional<Built> {
        auto pending = fs_.writeBeside(path, leaf_, page, std::move(held), listedWithout);
        if (pending) return Built::pending(std::move(*pending));
        room.giveBack();
        if (isShortOfRoom(pending.error())) {
            room.close();
            return std::nullopt;
        }
        return Built::failed(duringStep(FailedStep::WriteFile, pending.error()));
    };
    const std::string pageName = upperAscii(leaf_);
    const auto onFinished = [&](const TreeScan::Finished& folder) -> std::uint64_t {
        if (onlyStart && folder.folder != 0) return 0; // left as it is
        Sizes sizes;
        std::size_t next = 0;
        for (const Entry& entry : folder.entries)
            if (entry.isRealFolder() && !entry.unreadable && next < folder.subfolderSizes.size())
                sizes.emplace(entry.name, folder.subfolderSizes[next++]);
        // A page the listing just read does not hold is not looked for again. Names compare
        // in any case: on a file system that folds case, "Index.html" is the page.
        const bool listedWithout =
            listed(folder.path, leaf_) && std::ranges::none_of(folder.entries, [&](const Entry& e) {
                return e.name.size() == leaf_.size() && upperAscii(e.name) == pageName;
            });
        Settled settled = settle(folder.path, folder.entries, sizes, folder.held.get());
        if (settled.listingFailure) settled.page.text = std::unexpected(*settled.listingFailure);
        // Not while the run may yet be refused: nothing of it goes into the tree then.
        bool writtenAhead = false;
        if (settled.page.text && !settled.page.unchanged && !settled.listing &&
            !rules_.failure() && room.tryTake()) {
            if (auto ahead = writeAheadOf(folder.path, *settled.page.text, std::move(folder.held),
                                          listedWithout)) {
                built.settle(folder.folder, std::move(*ahead));
                writtenAhead = true;
            }
        }
        if (!writtenAhead) built.put(folder.folder, settled.page, settled.listing, folder.entries);
        if (observer_ != nullptr) observer_->folderRead({folder.folder, folder.path, folder.entries});
        return settled.page.text ? settled.added : 0;
    };
    TreeScan::BeforeRead beforeRead;
    if (observer_ != nullptr)
        beforeRead = [this](const std::string& path) { observer_->beforeRead(path); };
    TreeScan::Result scan =
        TreeScan::run(fs_, start, jobs_, nullptr, cancel, onFinished, beforeRead, publishable());
    if (cancel != nullptr && cancel->load()) return RunOutcome::Cancelled;
    // Before any page: listing a folder without its ignore file could publish what it hides.
    if (const auto failure = rules_.failure()) {
        events.runRefused(ignoreFileMessage(*failure));
        return RunOutcome::Refused;
    }

    // A folder's subfolders follow one another in the scan, in listing order.
    const std::size_t count = scan.folders.size();
    std::vector<std::uint32_t> firstChild(count, TreeScan::noParent);
    std::vector<std::uint32_t> children(count, 0);
    for (std::uint32_t i = 1; i < count; ++i) {
        const std::uint32_t parent = scan.folders[i].parent;
        if (firstChild[parent] == TreeScan::noParent) firstChild[parent] = i;
        ++children[parent];
    }
    const auto sizesOf = [&](std::uint32_t folder) {
        Sizes sizes;
        for (std::uint32_t c = 0; c < children[folder]; ++c) {
            const std::uint32_t child = firstChild[folder] + c;
            sizes.emplace(scan.folders[child].name, scan.sizeOf(child));
        }
        return sizes;
    };
    // What a folder's turn writes: its page (none when unchanged) and its listing.
    struct ToWrite {
        std::optional<std::expected<std::string, Failure>> page;
        std::optional<std::string> listing;
        std::unique_ptr<PendingFile> pending; // the page, written beside its target
    };
    // A page not kept whole is built again from a new listing of its folder.
    const auto buildAgain = [&](std::uint32_t folder, const std::string& path,
                                const std::optional<CompactListing>& compact) -> ToWrite {
        const FolderRules rules = rules_.rulesFor(path);
        std::optional<FolderEntries> entries;
        if (compact) {
            if (auto names = fs_.listNames(path)) {
                // A link's target is not known from its name; such a folder is read again.
                std::erase_if(*names, [&](const ListedName& name) {
                    return rules.excluded(name.name, name.type == ListedType::Folder);
                });
                entries = compact->restore(std::move(*names));
            }
        }
        if (!entries) {
            auto read = fs_.readFolder(path);
            if (!read)
                return {std::unexpected(duringStep(FailedStep::ReadFolder, read.error())), {}, {}};
            rules.filter(*read);
            entries = std::move(*read);
        }
        Settled settled = settle(path, *entries, sizesOf(folder), nullptr);
        if (settled.listingFailure) return {std::unexpected(*settled.listingFailure), {}, {}};
        ToWrite again;
        if (!settled.page.unchanged) again.page = std::move(settled.page.text);
        again.listing = std::move(settled.listing);
        return again;
    };

    // The walk's turns: a folder, then each of its subfolders' subtrees in listing order.
    struct Turn {
        std::uint32_t folder;
        std::string path;
    };
    struct Turns {
        std::vector<Turn> stack;
        std::optional<Turn> next(const TreeScan::Result& scanned,
                                 const std::vector<std::uint32_t>& first,
                                 const std::vector<std::uint32_t>& count, bool below) {
            if (stack.empty()) return std::nullopt;
            Turn turn = std::move(stack.back());
            stack.pop_back();
            if (below)
                for (std::uint32_t c = count[turn.folder]; c-- > 0;) {
                    const std::uint32_t child = first[turn.folder] + c;
                    stack.push_back({child, turn.path + scanned.folders[child].name + "/"});
                }
            return turn;
        }
    };

    // While the calling thread puts pages in place in walk order, the other threads write the
    // pages still to come beside their targets, in the same order, as room comes back: the
    // pages the scan could not write ahead, or not keep, are then only renamed at their turn.
    // (With a listing to write too, a folder's files wait for their turn together.)
    std::mutex aheadMutex;
    Turns aheadTurns{{{0, start}}};
    const auto writeAhead = [&] {
        while (cancel == nullptr || !cancel->load()) {
            std::optional<Turn> turn;
            {
                const std::lock_guard lock(aheadMutex);
                turn = aheadTurns.next(scan, firstChild, children, true);
            }
            if (!turn) return;
            if (scan.folders[turn->folder].readFailed) continue;
            if (!room.take()) return;
            std::optional<Built> claimed = built.claim(turn->folder);
            if (!claimed) {
                room.giveBack();
                continue;
            }
            // Whatever stops this thread, the folder is left to its turn, listed again then.
            struct Settle {
                BuiltPages& pages;
                std::uint32_t folder;
                Built ready{};
                ~Settle() { pages.settle(folder, std::move(ready)); }
            } result{built, turn->folder};
            std::string page;
            if (claimed->state == Built::State::Text) {
                page = built.whole(*claimed->held);
            } else {
                ToWrite again =
                    buildAgain(turn->folder, turn->path,
                               claimed->state == Built::State::Compact ? claimed->held->compact
                                                                       : std::nullopt);
                if (!again.page || !*again.page) {
                    // Short of descriptors here, the folder may yet be read at its turn, once
                    // renames have given some back.
                    if (again.page && isShortOfRoom(again.page->error()))
                        room.close();
                    else
                        result.ready = again.page ? Built::failed(again.page->error())
                                                  : Built{Built::State::Unchanged, nullptr};
                    room.giveBack();
                    continue;
                }
                page = std::move(**again.page);
            }
            std::optional<Built> ahead = writeAheadOf(turn->path, page, nullptr, false);
            result.ready = ahead ? std::move(*ahead) : Built::text(std::move(page));
        }
    };
    // Declared after what they use, so that they are stopped and joined before it goes.
    // What they do is done again at its turn when they fail: a failure of theirs (out of
    // memory, say) is not the run's, and goes with them.
    std::optional<HelperThreads> aheadThreads;
    if (jobs_ > 1 && !onlyStart && !publish_.json)
        aheadThreads.emplace(jobs_ - 1, writeAhead, [&] { room.close(); });

    Turns turns{{{0, start}}};
    while (const std::optional<Turn> turn = turns.next(scan, firstChild, children, !onlyStart)) {
        if (cancel != nullptr && cancel->load()) return RunOutcome::Cancelled;
        const TreeScan::Folder& folder = scan.folders[turn->folder];
        ToWrite files;
        if (folder.readFailed) {
            files.page = std::unexpected(scan.failures[folder.failure]);
        } else {
            Built kept = built.take(turn->folder);
            switch (kept.state) {
            case Built::State::Unchanged:
            case Built::State::Claimed:
            case Built::State::Taken:
                break;
            case Built::State::Text:
                if (!kept.held->pageUnchanged) files.page = built.whole(*kept.held);
                files.listing = std::move(kept.held->listing);
                break;
            case Built::State::Failed:
                files.page = std::unexpected(*kept.held->failure);
                break;
            case Built::State::Pending:
                files.pending = std::move(kept.held->pending);
                break;
            case Built::State::Compact:
                files = buildAgain(turn->folder, turn->path, kept.held->compact);
                break;
            case Built::State::ListAgain:
                files = buildAgain(turn->folder, turn->path, std::nullopt);
                break;
            }
        }
        // Built as they differ from the files on disk: no need to compare them again.
        std::int32_t status = goOn;
        if (files.page) {
            status = commit(turn->path, *files.page, ReplaceMode::Replace, events);
        } else {
            events.folderVisited(turn->path);
            if (files.pending) {
                if (auto put = fs_.putInPlace(*files.pending); !put)
                    status = failed(duringStep(FailedStep::WriteFile, put.error()), events);
                files.pending.reset();
                room.giveBack();
            }
        }
        if (status == goOn && files.listing)
            status = commitListing(turn->path, *files.listing, ReplaceMode::Replace, events);
        if (status != goOn) return outcomeOf(status);
    }
    return RunOutcome::Done;
}

std::int32_t Run::commitListing(const std::string& folder,
                                const std::expected<std::string, Failure>& listing,
                                ReplaceMode mode, RunEvents& events) {
    if (!listing) return failed(listing.error(), events);
    auto written = fs_.replaceFile(folder, jsonLeaf_, *listing, mode);
    if (!written) return failed(duringStep(FailedStep::WriteFile, written.error()), events);
    return goOn;
}

std::int32_t Run::commit(const std::string& folder, const std::expected<std::string, Failure>& page,
                         ReplaceMode mode, RunEvents& events) {
    events.folderVisited(folder);
    if (!page) return failed(page.error(), events);
    auto written = fs_.replaceFile(folder, leaf_, *page, mode);
    if (!written) return failed(duringStep(FailedStep::WriteFile, written.error()), events);
    return goOn;
}

// Bad names, missing paths and denied permissions stop the run; any other failure leaves the
// page unwritten and the run goes on.
std::int32_t Run::failed(const Failure& failure, RunEvents& events) {
    if (failure.kind == FailureKind::Other) {
        events.pageNotWritten(failure);
        return goOn;
    }
    events.runStopped(failure.kind == FailureKind::PermissionDenied ? RunAlert::ReadOnly
                                                                    : RunAlert::CheckFileName,
                      failure);
    return stop;
}

} // namespace brevlane
