/*
 * Gives each folder its page, and a listing and checksums when the plan asks for them, in two
 * steps joined by an ordered walk. `prepare` reads the folder and builds the texts without writing
 * them, keeping read and build failures inside its result. The second callback in `run` takes that
 * result at the folder's turn, tells of the folder and writes through `TurnWriter`, so a failure
 * met early is still told in walk order.
 */
#include "core/run/ScriptWalk.h"

#include "core/run/FolderReading.h"
#include "core/run/OrderedWalk.h"
#include "core/run/Run.h"
#include "core/tree/FolderTimes.h"
#include "core/tree/TreeScan.h"

#include <cerrno>
#include <unordered_map>

namespace brevlane {

PreparedFolder ScriptWalk::prepare(const std::string& folder) {
    const FolderRules rules = rules_.rulesFor(folder);
    auto subfolders = fs_.listSubfolders(folder);
    if (subfolders)
        std::erase_if(*subfolders, [&](const std::string& name) {
            // The names that remain go back to the walk as the folders below this one, so dropping
            // a name here leaves out its whole subtree, not just one entry.
            const bool out = rules.excluded(name, true);
            if (out && stale_ != nullptr) stale_->leftOut(folder + name + "/");
            return out;
        });
    // The listing is what the run found, as for a static page; the page itself needs nothing
    // of the folder but its README.
    FolderEntries entries;
    std::optional<Failure> readFailure;
    // SHA256SUMS lists the folder's files as a run finds them, as a listing does.
    const bool listing = plan_.publish.json || (plan_.publish.checksums && hashing_ != nullptr);
    if (listing || plan_.page.showReadme) {
        if (auto read = fs_.readFolder(folder)) {
            rules.filter(*read);
            entries = std::move(*read);
        } else if (listing) {
            // Kept instead of ending the preparation: the page is still built, and this failure
            // takes the listing's place further down.
            readFailure = duringStep(FailedStep::ReadFolder, read.error());
        } // else a folder that cannot be read shows no README, as it lists nothing when served
    }
    // The listing shows each subfolder's size and time as a static page would.
    const auto filter = [this](const std::string& path, FolderEntries& listed) {
        rules_.publishable(path, listed);
    };
    std::unordered_map<std::string, std::expected<std::uint64_t, Failure>> sizes;
    for (Entry& entry : entries) {
        // A README alone needs no subfolder's subtree read.
        if (!listing || !entry.isRealFolder() || entry.unreadable) continue;
        const TreeScan::Result scan = TreeScan::run(fs_, folder + entry.name + "/",
                                                    {.filter = filter,
                                                     .pastUnreadable = plan_.publish.pastUnreadable,
                                                     .ownFiles = plan_.ownFiles()});
        // A failed size is stored like a good one, so it surfaces only when this entry's size is
        // asked for and the other subfolders keep theirs.
        sizes.emplace(entry.name, scan.sizeOf(0));
        entry.modified = shownFolderTime(entry, scan.folders.front().newest);
    }
    const SubfolderSize sizeOf =
        [&](const Entry& subfolder) -> std::expected<std::uint64_t, Failure> {
        const auto found = sizes.find(subfolder.name);
        // Entries skipped by the loop above have no size here; asking for one gives a failure, not
        // a zero that would look like an empty folder.
        if (found == sizes.end())
            return std::unexpected(
                Failure{FailureKind::PathNotFound, folder + subfolder.name + "/", ENOENT});
        return found->second;
    };
    const HoldsText holds = [&](const std::string& leaf,
                                const std::string& text) -> std::expected<bool, Failure> {
        // Compares the built text with the file on disk, which lets an unchanged page skip its
        // write. A comparison that fails is marked as a failure of the write step.
        auto same = fs_.holdsExactly(folder, leaf, text);
        if (!same) return std::unexpected(duringStep(FailedStep::WriteFile, same.error()));
        return *same;
    };
    const FolderReads reads = localFolderReads(fs_, hashing_, folder, nullptr);
    FolderFiles files = buildFolderFiles(
        plan_, {folder, entries, sizeOf, rules, clock_.now(), readFailure ? nullptr : &reads},
        holds);
    PreparedFolder prepared{std::move(subfolders), std::move(files.page.text), std::nullopt,
                            std::move(files.sums), files.page.unchanged};
    // The read failure comes first: with it set, the entries were empty, and a listing built from
    // them must not pass for the folder's real contents.
    if (readFailure)
        prepared.listing = std::unexpected(*readFailure);
    else if (files.listingFailure)
        prepared.listing = std::unexpected(*files.listingFailure);
    else if (files.listing)
        prepared.listing = std::move(*files.listing);
    return prepared;
}

RunOutcome ScriptWalk::run(const std::string& start, RunEvents& events) {
    TurnWriter writer(fs_, events, plan_.leaf, plan_.jsonLeaf);
    OrderedWalk walk(
        jobs_, [this](const std::string& folder) { return prepare(folder); },
        [&](const std::string& folder, PreparedFolder& prepared) {
            // Looked at once per folder, before its first write, so a cancel cannot part a page
            // from its listing and checksums.
            if (cancel_ != nullptr && cancel_->load()) return WalkStatus::Cancelled;
            // An unchanged page has nothing waiting to be put in place, so null is passed and the
            // folder is only told of. A page holding a failure goes to `writer.page`, whose status
            // decides whether the other files follow.
            WalkStatus status = prepared.page && prepared.pageUnchanged
                                    ? writer.visited(folder, nullptr)
                                    : writer.page(folder, prepared.page, ReplaceMode::Replace);
            if (status == WalkStatus::GoOn && prepared.listing)
                status = writer.listing(folder, *prepared.listing, ReplaceMode::Replace);
            if (status != WalkStatus::GoOn || !prepared.sums) return status;
            return writer.file(folder, plan_.sumsLeaf, *prepared.sums, ReplaceMode::Replace);
        });
    return outcomeOf(walk.run(start));
}

} // namespace brevlane
