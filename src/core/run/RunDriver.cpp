/*
 * Guards a run on both sides and stands between the walk and the front end as the walk's event
 * receiver. `begin` settles the countdown and start folder and gives out a copy of the settings;
 * the walk then calls back into this object, which fills the report before forwarding each visited
 * folder. `resume_` carries the countdown's state over to `finish`, so `finish` belongs only after
 * a `begin` that returned settings.
 */
#include "core/run/RunDriver.h"

#include "core/platform/AllowedCpus.h"
#include "core/platform/DateFormats.h"
#include "core/run/PageBaseName.h"
#include "core/run/Run.h"

namespace brevlane {

namespace {
constexpr const char* noLocationMessage = "Please enter a file location to save new files";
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
    // Remembers whether the countdown was on, then holds it off during the walk; a refusal further
    // down leaves it off, since `finish` is not reached.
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
    // With folder `/srv/www`, name `index` and type text `html`, the path checked is
    // `/srv/www/index.html`; a folder already ending in a slash gets no second one.
    const auto named =
        checkPageBaseName(run_.FileName, top + run_.FileName + "." + run_.CodeSelect.text());
    if (!named) {
        runStopped(RunAlert::CheckFileName, named.error());
        return std::nullopt;
    }
    report_.reset();
    events_.runStarted();
    return run_;
}

RunOutcome RunDriver::finish(RunOutcome outcome) {
    if (outcome == RunOutcome::Done) {
        const LocalDateTime now = clock_.now();
        report_.prependDateLine(shortDateLongTime(now));
        events_.runSucceeded(report_, logNameStamp(now));
    } else {
        if (outcome == RunOutcome::Cancelled) events_.runCancelled();
        // Only a run that is done may bring the countdown back.
        resume_ = false;
    }
    timer_.setOn(resume_);
    return outcome;
}

void RunDriver::runRefused(const std::string& message) {
    events_.runRefused(message);
}

void RunDriver::folderVisited(const std::string& folder) {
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

} // namespace brevlane
