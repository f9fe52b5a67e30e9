/*
 * Walks a folder tree and writes into each folder a page and, if asked for, a JSON listing.
 * execute may first scan the whole tree for sizes; then OrderedWalk has prepare read a folder and
 * build its texts, and commit write them when the folder's turn comes. prepare may run ahead on
 * other threads, so it reports failures only inside the PreparedFolder; commit passes them to
 * failed, which tells the events and picks the status. The settings are const, and listings_ is
 * the changing state that the prepares share.
 */
#include "core/generate/Run.h"

#include "core/generate/JsonListing.h"
#include "core/generate/OrderedWalk.h"
#include "core/generate/ScriptPage.h"
#include "core/generate/StaticPage.h"
#include "core/generate/WaysUp.h"
#include "core/platform/TreeScope.h"

#include <unordered_map>

namespace brevlane {

namespace {

constexpr std::int32_t goOn = 0;
constexpr std::int32_t stop = 1;
constexpr std::int32_t cancelled = 2;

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

std::string asFolder(std::string path) {
    if (!path.ends_with('/')) path += '/';
    return path;
}

} // namespace

// leaf_, start_, jsonLeaf_ and times_ are worked out from the members run_ and page_, since the
// parameters have been moved from by then. That relies on run_ and page_ being declared before
// them in the class.
Run::Run(FileSystem& fs, PageSettings page, RunSettings run, unsigned jobs, PublishOptions publish)
    : fs_(fs), page_(std::move(page)), run_(std::move(run)), jobs_(jobs == 0 ? 1 : jobs),
      leaf_(run_.FileName + "." + run_.CodeSelect.text()), publish_(publish),
      start_(asFolder(run_.Address)), jsonLeaf_(run_.FileName + ".json"), times_(wantsTimes(page_)),
      listings_(fs) {}

RunOutcome Run::execute(RunEvents& events, const std::atomic<bool>* cancel) {
    std::string start = run_.Address;
    if (!start.ends_with('/')) start += '/';
    const TreeScope scope(fs_, start);
    // The first page needs the size of every folder below it: read the whole tree at once,
    // on every thread, and keep what the later pages need.
    if ((run_.CodeSelect.isStatic() || publish_.json) && page_.cFileSize) {
        listings_.scanTree(start, jobs_, cancel);
        // Leaves before any folder has been reported or written; the cancel may also have cut the
        // scan short.
        if (cancel != nullptr && cancel->load()) return RunOutcome::Cancelled;
    }
    OrderedWalk walk(
        jobs_, [this](const std::string& folder) { return prepare(folder); },
        [&](const std::string& folder, PreparedFolder& prepared) {
            // Asked before commit, so a stop that comes during a folder's turn does not cut it off
            // between page and listing.
            if (cancel != nullptr && cancel->load()) return cancelled;
            return commit(folder, prepared, events);
        });
    return outcomeOf(walk.run(start));
}

// Without a scan beforehand, a size asked for here makes listings_ scan that subfolder on the
// spot, on one thread.
RunOutcome Run::writeOne(const std::string& folder, RunEvents& events) {
    return outcomeOf(commit(folder, prepare(folder), events));
}

PreparedFolder Run::prepare(const std::string& folder) {
    const bool showSize = page_.cFileSize;
    const bool showDate = page_.cDateFileCreated;
    const std::string& base = run_.FileName;
    const std::string& kind = run_.CodeSelect.text();
    const auto adjusted = withWaysUp(page_, start_, folder, base, kind, publish_);
    // Refers into adjusted when there is one, so adjusted has to live until the texts are built.
    const PageSettings& page = adjusted ? *adjusted : page_;
    if (!run_.CodeSelect.isStatic()) {
        PreparedFolder prepared{
            fs_.listSubfolders(folder),
            scriptPageText(page, folder, base, kind, showSize, showDate, publish_.date),
            std::nullopt};
        if (publish_.json) {
            // The server lists the folder when the page is asked for; the listing is what the
            // run found, like a static page.
            auto entries = listings_.takeEntries(folder);
            if (!entries)
                prepared.listing =
                    std::unexpected(duringStep(FailedStep::ReadFolder, entries.error()));
            else
                build(prepared, page, *entries, folder);
        }
        return prepared;
    }
    // A folder that cannot be listed gets no subfolders; its page meets the same failure.
    auto entries = listings_.takeEntries(folder);
    if (!entries) {
        const Failure failure = duringStep(FailedStep::ReadFolder, entries.error());
        return {std::unexpected(failure), std::unexpected(failure)};
    }
    std::vector<std::string> subfolders;
    for (const Entry& entry : *entries)
        if (entry.isRealFolder()) subfolders.push_back(entry.name);
    // The empty page text is a placeholder that build replaces, as only static pages get this far.
    PreparedFolder prepared{std::move(subfolders), std::string(), std::nullopt};
    build(prepared, page, *entries, folder);
    return prepared;
}

void Run::build(PreparedFolder& prepared, const PageSettings& page, const FolderEntries& entries,
                const std::string& folder) {
    const bool showSize = page_.cFileSize;
    const bool showDate = page_.cDateFileCreated;
    const std::string& base = run_.FileName;
    const std::string& kind = run_.CodeSelect.text();
    // A size is handed out once; with a listing, the page and the listing both show it.
    std::unordered_map<std::string, std::expected<std::uint64_t, Failure>> sizes;
    // Asking listings_ a second time would scan the subfolder's tree again, so the first answer,
    // size or failure, is kept by name. The map belongs to this one call and needs no lock.
    const SubfolderSize sizeOf = [&](const Entry& subfolder) {
        if (!publish_.json) return listings_.takeSize(folder + subfolder.name + "/");
        auto known = sizes.find(subfolder.name);
        if (known == sizes.end())
            known = sizes.emplace(subfolder.name, listings_.takeSize(folder + subfolder.name + "/"))
                        .first;
        return known->second;
    };
    if (run_.CodeSelect.isStatic())
        prepared.page =
            staticPageText(page, entries, folder, base, kind, showSize, showDate, sizeOf,
                           DateCells{publish_.date, times_, {leaf_, jsonLeaf_}});
    // The listing gets the folder's path below the start: with start /a/, folder /a/b/ gives b/
    // and /a/ itself gives an empty text. The min keeps substr from throwing when the folder's
    // path is shorter than the start's.
    if (publish_.json)
        prepared.listing = jsonListingText(page_, entries, folder,
                                           folder.substr(std::min(folder.size(), start_.size())),
                                           base, kind, jsonLeaf_, sizeOf);
}

std::int32_t Run::commit(const std::string& folder, const PreparedFolder& prepared,
                         RunEvents& events) {
    events.folderVisited(folder);
    if (!prepared.page) return failed(prepared.page.error(), events);
    auto written = fs_.replaceFile(folder, leaf_, *prepared.page, ReplaceMode::KeepIfSame);
    // Leaves before the listing even when failed answers goOn, so a listing is written only after
    // its page was.
    if (!written) return failed(duringStep(FailedStep::WriteFile, written.error()), events);
    if (prepared.listing) {
        if (!*prepared.listing) return failed(prepared.listing->error(), events);
        auto listed =
            fs_.replaceFile(folder, jsonLeaf_, **prepared.listing, ReplaceMode::KeepIfSame);
        if (!listed) return failed(duringStep(FailedStep::WriteFile, listed.error()), events);
    }
    return goOn;
}

// Bad names, missing paths and denied permissions stop the run; any other failure leaves the
// page unwritten and the run goes on.
std::int32_t Run::failed(const Failure& failure, RunEvents& events) {
    if (failure.kind == FailureKind::Other) {
        events.pageNotWritten(failure);
        return goOn;
    }
    // Other has returned above, so each remaining kind but PermissionDenied gets the file name
    // alert.
    events.runStopped(failure.kind == FailureKind::PermissionDenied ? RunAlert::ReadOnly
                                                                    : RunAlert::CheckFileName,
                      failure);
    return stop;
}

} // namespace brevlane
