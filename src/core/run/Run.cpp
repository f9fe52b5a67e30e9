#include "core/run/Run.h"

#include "core/platform/TreeScope.h"
#include "core/run/ScriptWalk.h"
#include "core/run/TurnWriter.h"
#include "core/tree/RulesScan.h"

namespace brevlane {

Run::Run(FileSystem& fs, const Clock& clock, PageSettings page, RunSettings run, unsigned jobs,
         PublishOptions publish)
    : fs_(fs), clock_(clock), plan_(PagePlan::of(std::move(page), run, publish)),
      jobs_(jobs == 0 ? 1 : jobs), rules_(fs, run.rules, plan_.top) {}

RunOutcome Run::execute(RunEvents& events, const std::atomic<bool>* cancel) {
    const std::string& start = plan_.top;
    StaleFiles stale;
    const auto settleUp = [&](RunOutcome outcome) {
        if (outcome == RunOutcome::Done)
            stale.settleUp(fs_, {plan_.leaf, plan_.jsonLeaf, plan_.sumsLeaf},
                           plan_.publish.removeStale, events);
        return outcome;
    };
    if (!plan_.scripts) {
        const TreeScope scope(fs_, start);
        StaticWalk walk(fs_, clock_, plan_, rules_, limits(), observer_, cancel, &stale);
        walk.hashWith(hashing_);
        return settleUp(walk.run(start, false, events));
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
    ScriptWalk walk(fs_, clock_, plan_, rules_, jobs_, cancel, &stale);
    walk.hashWith(hashing_);
    return settleUp(walk.run(start, events));
}

RunOutcome Run::writeOne(const std::string& folder, RunEvents& events) {
    TurnWriter writer(fs_, events, plan_.leaf, plan_.jsonLeaf);
    // The ignore files of the folders above it apply.
    for (std::size_t end = folder.find('/', plan_.top.size() - 1); end != std::string::npos;
         end = folder.find('/', end + 1)) {
        const std::string above = folder.substr(0, end + 1);
        if (above == folder) break; // its own is learnt as it is read
        auto present = fs_.readEntry(above, std::string(ignoreFileName));
        if (!present || !*present) continue;
        if (auto learnt = rules_.learn(above, FolderEntries{**present}); !learnt)
            return outcomeOf(writer.failed(learnt.error()));
    }
    if (!plan_.scripts) {
        StaticWalk walk(fs_, clock_, plan_, rules_, limits(), observer_, nullptr);
        walk.hashWith(hashing_);
        return walk.run(folder, true, events);
    }
    if (auto listed = fs_.readFolder(folder)) {
        if (auto learnt = rules_.learn(folder, *listed); !learnt)
            return outcomeOf(writer.failed(learnt.error()));
    }
    ScriptWalk walk(fs_, clock_, plan_, rules_, 1, nullptr);
    walk.hashWith(hashing_);
    PreparedFolder prepared = walk.prepare(folder);
    const WalkStatus status = prepared.page && prepared.pageUnchanged
                                  ? writer.visited(folder, nullptr)
                                  : writer.page(folder, prepared.page, ReplaceMode::Replace);
    if (status != WalkStatus::GoOn || !prepared.sums) return outcomeOf(status);
    return outcomeOf(writer.file(folder, plan_.sumsLeaf, *prepared.sums, ReplaceMode::Replace));
}

} // namespace brevlane
