/*
 * Runs a whole page build for the front end: begin checks and prepares, Run walks the tree, finish
 * closes. The driver hands itself to the walk as its events, so each visited folder goes into the
 * report and the view as it happens. resume_ carries the timer's state from begin to finish, as
 * the timer is off during the walk.
 */
#include "core/generate/RunDriver.h"

#include "core/generate/NoteText.h"
#include "core/generate/Run.h"
#include "core/platform/DateFormats.h"

#include <thread>

namespace brevlane {

namespace {
constexpr const char* noLocationMessage = "Please enter a file location to save new files";
}

RunDriver::RunDriver(FileSystem& fs, const Clock& clock, RunView& view, Timer& timer,
                     const PageSettings& page, RunSettings& run, RunReport& report)
    : fs_(fs), clock_(clock), view_(view), timer_(timer), page_(page), run_(run), report_(report) {}

RunResult RunDriver::CreateFiles() {
    const auto settings = begin();
    if (!settings) return RunResult::Refused;
    return finish(Run(fs_, page_, *settings, jobs_).execute(*this));
}

std::optional<RunSettings> RunDriver::begin() {
    if (run_.CreateCodeCheck) {
        // A refused interval leaves before the timer, the address or the report is touched.
        if (view_.checkRunTime() != 0) return std::nullopt;
        timer_.setOn(true);
    } else {
        timer_.setOn(false);
    }
    resume_ = timer_.isOn();
    if (resume_) timer_.setOn(false);

    run_.Address = view_.openFolder();
    if (run_.Address.empty()) {
        // Walking from an empty path would start at the root of the disk.
        view_.showMessage(noLocationMessage);
        return std::nullopt;
    }
    noteText(view_, "Start");
    report_.reset();
    return run_;
}

RunResult RunDriver::finish(RunOutcome outcome) {
    if (outcome == RunOutcome::Done) {
        // One clock reading serves both the report's date line and the log name, so they cannot
        // disagree.
        const LocalDateTime now = clock_.now();
        report_.prependDateLine(shortDateLongTime(now));
        view_.setLogFileName(logNameStamp(now));
        view_.hideCreateWindow();
        noteText(view_, "End");
        view_.showReport(report_);
    } else {
        // A stopped run already got its end note in runStopped.
        if (outcome == RunOutcome::Cancelled) noteText(view_, "End");
        resume_ = false;
    }
    timer_.setOn(resume_);
    return outcome == RunOutcome::Done ? RunResult::Succeeded : RunResult::Failed;
}

void RunDriver::folderVisited(const std::string& folder) {
    report_.addFolder(folder);
    view_.folderVisited(folder, report_);
}

void RunDriver::pageNotWritten(const Failure& failure) {
    view_.pageNotWritten(failure);
}

void RunDriver::runStopped(RunAlert alert, const Failure& failure) {
    noteText(view_, "End");
    view_.showAlert(alert, failure);
    timer_.setOn(false);
}

unsigned RunDriver::defaultJobs() {
    // The standard allows 0 here when the number of cores cannot be told.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

} // namespace brevlane
