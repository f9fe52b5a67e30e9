/*
 * Carries a run from its settings to its written pages and tells its events on the way. RunDriver
 * checks the inputs in `begin`, has a Run do the work with the driver itself as the receiver of
 * events, and settles the timer and the report in `finish`. Run picks a StaticWalk or a ScriptWalk
 * by its plan, for the whole tree or for one folder. TurnWriter writes single files or puts them
 * in place, and turns a failure into an event and a status that says whether the walk goes on.
 */
#include "core/run/Run.h"

#include "core/platform/AllowedCpus.h"
#include "core/platform/DateFormats.h"
#include "core/run/PageBaseName.h"
#include "core/run/ScriptWalk.h"
#include "core/tree/RulesScan.h"

namespace brevlane {

namespace {
constexpr const char* noLocationMessage = "Please enter a file location to save new files";
}

// `rules_` is built from `plan_.top`, so `plan_` has to be declared before it in the class. A job
// count of 0 is taken as 1.
Run::Run(FileSystem& fs, const Clock& clock, PageSettings page, RunSettings run, unsigned jobs,
         PublishOptions publish)
    : fs_(fs), clock_(clock), plan_(PagePlan::of(std::move(page), run, publish)),
      jobs_(jobs == 0 ? 1 : jobs), rules_(fs, run.rules, plan_.top) {}

RunOutcome Run::execute(RunEvents& events, const std::atomic<bool>* cancel) {
    const std::string& start = plan_.top;
    StaleFiles stale;
    // Only a run that is Done settles the stale files, since one cut short has not been through
    // the whole tree. Both calls are made while the branch's TreeScope still stands.
    const auto settleUp = [&](RunOutcome outcome) {
        if (outcome == RunOutcome::Done)
            stale.settleUp(fs_, {plan_.leaf, plan_.jsonLeaf, plan_.sumsLeaf},
                           plan_.publish.removeStale, events);
        return outcome;
    };
    // Only the script walk has the rules scanned ahead of it; the static walk is given `rules_`
    // without a scan here.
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
        // The search starts at the slash that closes the top folder, so the outermost rules are
        // learnt first. With top /a/ and folder /a/b/c/ this gives /a/, then /a/b/, then the
        // folder itself, where the loop ends.
        const std::string above = folder.substr(0, end + 1);
        if (above == folder) break; // its own is learnt as it is read
        auto present = fs_.readEntry(above, std::string(ignoreFileName));
        if (!present || !*present) continue;
        // `learn` takes a folder's listing, so the ignore file is handed over as a listing of one
        // entry.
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
    // The walk is not run: this folder alone is prepared, on the calling thread, and the
    // subfolders found are not entered.
    PreparedFolder prepared = walk.prepare(folder);
    // An unchanged page comes with its text left empty, so it is only told as visited; writing it
    // would replace the page with an empty one.
    const WalkStatus status = prepared.page && prepared.pageUnchanged
                                  ? writer.visited(folder, nullptr)
                                  : writer.page(folder, prepared.page, ReplaceMode::Replace);
    // A page failure that `failed` answers with GoOn does not keep the sums from being written.
    if (status != WalkStatus::GoOn || !prepared.sums) return outcomeOf(status);
    return outcomeOf(writer.file(folder, plan_.sumsLeaf, *prepared.sums, ReplaceMode::Replace));
}

RunDriver::RunDriver(Parts parts)
    : fs_(parts.fs), clock_(parts.clock), inputs_(parts.inputs), events_(parts.events),
      timer_(parts.timer), page_(parts.page), run_(parts.run), report_(parts.report) {}

RunOutcome RunDriver::CreateFiles(const std::atomic<bool>* cancel) {
    const auto settings = begin();
    if (!settings) return RunOutcome::Refused;
    Run run(fs_, clock_, page_, *settings, options_.jobs, options_.publish);
    run.observe(options_.observer);
    run.hashWith(options_.hashing);
    return finish(run.execute(*this, cancel));
}

std::optional<RunSettings> RunDriver::begin() {
    if (run_.CreateCodeCheck) {
        if (!inputs_.checkRunTime()) return std::nullopt;
        timer_.setOn(true);
    } else {
        timer_.setOn(false);
    }
    // Remembers whether the timer was on, for `finish` to turn it on again after a run that is
    // Done. It stays off while the run works.
    resume_ = timer_.isOn();
    if (resume_) timer_.setOn(false);

    run_.Address = inputs_.openFolder();
    if (run_.Address.empty()) {
        // Walking from an empty path would start at the root of the disk.
        events_.runRefused(noLocationMessage);
        return std::nullopt;
    }
    // Refused as a page the file system would not take is, with the same alert, but before
    // any page is written.
    const std::string top = run_.Address.ends_with('/') ? run_.Address : run_.Address + "/";
    // The failure names the top folder's page: address /srv/www, base index and code text html
    // give /srv/www/index.html, with or without a slash at the end of the address.
    const auto named =
        checkPageBaseName(run_.FileName, top + run_.FileName + "." + run_.CodeSelect.text());
    if (!named) {
        runStopped(RunAlert::CheckFileName, named.error());
        return std::nullopt;
    }
    // The report is cleared only after the checks above, so a start refused by them leaves the
    // previous report as it was.
    report_.reset();
    events_.runStarted();
    return run_;
}

RunOutcome RunDriver::finish(RunOutcome outcome) {
    if (outcome == RunOutcome::Done) {
        // One reading of the clock serves the date line and the log name, so the two cannot
        // differ. It is the time the run ended, put above the folders added during it.
        const LocalDateTime now = clock_.now();
        report_.prependDateLine(shortDateLongTime(now));
        events_.runSucceeded(report_, logNameStamp(now));
    } else {
        // Only a cancelled run is told here; `runRefused` and `runStopped` bring the reasons of
        // the others. After none of these outcomes is the timer turned on again.
        if (outcome == RunOutcome::Cancelled) events_.runCancelled();
        resume_ = false;
    }
    timer_.setOn(resume_);
    return outcome;
}

void RunDriver::runRefused(const std::string& message) {
    events_.runRefused(message);
}

void RunDriver::folderVisited(const std::string& folder) {
    // Added before the event is passed on, so a receiver that looks at the report finds this
    // folder in it.
    report_.addFolder(folder);
    events_.folderVisited(folder);
}

void RunDriver::pageNotWritten(const Failure& failure) {
    events_.pageNotWritten(failure);
}

void RunDriver::runStopped(RunAlert alert, const Failure& failure) {
    events_.runStopped(alert, failure);
    timer_.setOn(false);
}

unsigned RunDriver::defaultJobs() {
    return allowedCpus();
}

WalkStatus TurnWriter::page(const std::string& folder,
                            const std::expected<std::string, Failure>& text, ReplaceMode mode) {
    // Told before the write, so that a failure event follows the visit of the folder it belongs
    // to.
    events_.folderVisited(folder);
    return write(folder, leaf_, text, mode);
}

WalkStatus TurnWriter::listing(const std::string& folder,
                               const std::expected<std::string, Failure>& text, ReplaceMode mode) {
    // Tells no visit: `page` or `visited` does that for the folder, and another would hand it to
    // the report a second time.
    return write(folder, jsonLeaf_, text, mode);
}

WalkStatus TurnWriter::visited(const std::string& folder, PendingFile* pending) {
    events_.folderVisited(folder);
    // Null means that nothing waits to be put in place, and the visit alone is told.
    if (pending == nullptr) return WalkStatus::GoOn;
    return placed(*pending);
}

WalkStatus TurnWriter::placed(PendingFile& pending) {
    if (auto failure = placeUntold(pending)) return failed(*failure);
    return WalkStatus::GoOn;
}

WalkStatus TurnWriter::write(const std::string& folder, const std::string& leaf,
                             const std::expected<std::string, Failure>& text, ReplaceMode mode) {
    if (auto failure = writeFile(folder, leaf, text, mode)) return failed(*failure);
    return WalkStatus::GoOn;
}

std::optional<Failure> TurnWriter::writeFile(const std::string& folder, const std::string& leaf,
                                             const std::expected<std::string, Failure>& text,
                                             ReplaceMode mode) {
    // A text that could not be built passes on its own failure; only a failed write is marked with
    // the WriteFile step.
    if (!text) return text.error();
    if (auto written = fs_.replaceFile(folder, leaf, *text, mode); !written)
        return duringStep(FailedStep::WriteFile, written.error());
    return std::nullopt;
}

std::optional<Failure> TurnWriter::writeUntold(const std::string& folder,
                                               const std::expected<std::string, Failure>& text) {
    // No event is sent from here, so the result can be kept and given to `told`, which sends the
    // visit and then the failure, in the order `page` has.
    return writeFile(folder, leaf_, text, ReplaceMode::Replace);
}

std::optional<Failure> TurnWriter::placeUntold(PendingFile& pending) {
    if (auto put = fs_.putInPlace(pending); !put)
        return duringStep(FailedStep::WriteFile, put.error());
    return std::nullopt;
}

WalkStatus TurnWriter::told(const std::string& folder, const std::optional<Failure>& failure) {
    events_.folderVisited(folder);
    return failure ? failed(*failure) : WalkStatus::GoOn;
}

WalkStatus TurnWriter::failed(const Failure& failure) {
    // A failure of kind Other costs one file and the walk goes on. PermissionDenied ends the run
    // with the ReadOnly alert, and the remaining kinds, BadFileName among them, end it with
    // CheckFileName.
    if (failure.kind == FailureKind::Other) {
        events_.pageNotWritten(failure);
        return WalkStatus::GoOn;
    }
    events_.runStopped(failure.kind == FailureKind::PermissionDenied ? RunAlert::ReadOnly
                                                                     : RunAlert::CheckFileName,
                       failure);
    return WalkStatus::Stop;
}

} // namespace brevlane
