#include "core/generate/Run.h"

#include "core/generate/OrderedWalk.h"
#include "core/generate/RulesScan.h"
#include "core/generate/ScriptPage.h"
#include "core/generate/StaticPage.h"
#include "core/platform/TreeScope.h"

#include <algorithm>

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

} // namespace

Run::Run(FileSystem& fs, PageSettings page, RunSettings run, unsigned jobs)
    : fs_(fs), page_(std::move(page)), run_(std::move(run)), jobs_(jobs == 0 ? 1 : jobs),
      leaf_(run_.FileName + "." + run_.CodeSelect.text()),
      rules_(fs, run_.rules, folderPath(run_.Address)), listings_(fs) {
    listings_.setFilter([this](const std::string& folder, FolderEntries& entries) {
        if (auto learnt = rules_.learn(folder, entries); !learnt)
            rules_.noteFailure(learnt.error());
        rules_.rulesFor(folder).filter(entries);
    });
}

RunOutcome Run::execute(RunEvents& events, const std::atomic<bool>* cancel) {
    std::string start = run_.Address;
    if (!start.ends_with('/')) start += '/';
    const bool sizes = run_.CodeSelect.isStatic() && page_.cFileSize;
    if (!sizes) {
        // A pass of its own: no folder it reached is held open for the walk.
        const TreeScope rulesScope(fs_, start);
        scanRules(fs_, rules_, start, jobs_);
    }
    const TreeScope scope(fs_, start);
    // The first page needs the size of every folder below it: read the whole tree at once,
    // on every thread, and keep what the later pages need.
    if (sizes) {
        listings_.scanTree(start, jobs_, cancel);
        if (cancel != nullptr && cancel->load()) return RunOutcome::Cancelled;
    }
    // Before any page: listing a folder without its ignore file could publish what it hides.
    if (const auto failure = rules_.failure()) {
        events.runRefused(ignoreFileMessage(*failure));
        return RunOutcome::Refused;
    }
    OrderedWalk walk(
        jobs_, [this](const std::string& folder) { return prepare(folder); },
        [&](const std::string& folder, PreparedFolder& prepared) {
            if (cancel != nullptr && cancel->load()) return cancelled;
            return commit(folder, prepared, events);
        });
    return outcomeOf(walk.run(start));
}

RunOutcome Run::writeOne(const std::string& folder, RunEvents& events) {
    // The ignore files of the folder and of those above it apply.
    const std::string start = folderPath(run_.Address);
    for (std::size_t end = folder.find('/', start.size() - 1); end != std::string::npos;
         end = folder.find('/', end + 1)) {
        const std::string above = folder.substr(0, end + 1);
        auto present = fs_.readEntry(above, std::string(ignoreFileName));
        if (!present || !*present) continue;
        if (auto learnt = rules_.learn(above, FolderEntries{**present}); !learnt)
            return outcomeOf(failed(learnt.error(), events));
    }
    return outcomeOf(commit(folder, prepare(folder), events));
}

PreparedFolder Run::prepare(const std::string& folder) {
    const bool showSize = page_.cFileSize;
    const bool showDate = page_.cDateFileCreated;
    const std::string& base = run_.FileName;
    const std::string& kind = run_.CodeSelect.text();
    if (!run_.CodeSelect.isStatic()) {
        const FolderRules rules = rules_.rulesFor(folder);
        auto subfolders = fs_.listSubfolders(folder);
        if (subfolders)
            std::erase_if(*subfolders,
                          [&](const std::string& name) { return rules.excluded(name, true); });
        return {std::move(subfolders),
                scriptPageText(page_, folder, base, kind, showSize, showDate, &rules)};
    }
    // A folder that cannot be listed gets no subfolders; its page meets the same failure.
    auto entries = listings_.takeEntries(folder);
    if (!entries) {
        const Failure failure = duringStep(FailedStep::ReadFolder, entries.error());
        return {std::unexpected(failure), std::unexpected(failure)};
    }
    if (auto learnt = rules_.learn(folder, *entries); !learnt)
        return {std::unexpected(learnt.error()), std::unexpected(learnt.error())};
    rules_.rulesFor(folder).filter(*entries);
    std::vector<std::string> subfolders;
    for (const Entry& entry : *entries)
        if (entry.isRealFolder()) subfolders.push_back(entry.name);
    return {std::move(subfolders),
            staticPageText(page_, *entries, folder, base, kind, showSize, showDate,
                           [&](const Entry& subfolder) {
                               return listings_.takeSize(folder + subfolder.name + "/");
                           })};
}

std::int32_t Run::commit(const std::string& folder, const PreparedFolder& prepared,
                         RunEvents& events) {
    events.folderVisited(folder);
    if (!prepared.page) return failed(prepared.page.error(), events);
    auto written = fs_.replaceFile(folder, leaf_, *prepared.page, ReplaceMode::KeepIfSame);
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
