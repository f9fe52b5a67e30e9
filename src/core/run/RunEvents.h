#pragma once

#include "core/platform/Failure.h"

#include <string>

namespace brevlane {

class RunReport;

// The alert panels of the Create window: `CheckFileName` for a bad name or a missing path,
// `ReadOnly` for permission denied.
enum class RunAlert { CheckFileName, ReadOnly };

// How a run ended.
enum class RunOutcome {
    Refused,   // the repeat interval, the page base name or a missing start folder: nothing ran
    Done,      // every folder got its page, bar pages a failure that does not stop a run left out
    Stopped,   // a page failed in a way the user must act on; nothing after it was written
    Cancelled, // a stop was asked for; the page in hand was finished first
};

// What a run tells as it goes, in order: it reports what happened and asks nothing; the front
// end decides what to show, hide or name. The walk's own events (a folder visited, a page not
// written, the run stopped at a page) come on the thread that runs the walk.
class RunEvents {
public:
    virtual ~RunEvents() = default;

    // A run was asked for and nothing ran, for the reason given in words.
    virtual void runRefused(const std::string& message) { (void)message; }
    // The walk begins.
    virtual void runStarted() {}
    // A folder's turn has come and its report line is in; its page is written next.
    virtual void folderVisited(const std::string& folder) = 0;
    // A page could not be written for a reason the run does not stop for (a full disk, ...).
    virtual void pageNotWritten(const Failure& failure) = 0;
    // A folder that could not be read, on a run that goes on past it: listed without a size on
    // its parent's page, no page of its own.
    virtual void folderNotPaged(const std::string& folder, const Failure& failure) {
        (void)folder;
        pageNotWritten(failure);
    }
    // An entry whose metadata could not be read, on a run that goes on past it: listed
    // without a size or a date, counted in no total.
    virtual void entryUnreadable(const Failure& failure) { (void)failure; }
    // A page or listing this program wrote, in a folder that is no longer published: still
    // online unless `removed`.
    virtual void staleFileFound(const std::string& path, bool removed) {
        (void)path;
        (void)removed;
    }
    // A page failed in a way the user must act on; the run ends here.
    virtual void runStopped(RunAlert alert, const Failure& failure) = 0;
    // The walk went through: `report` is whole, `logName` the name its log is offered under.
    virtual void runSucceeded(const RunReport& report, const std::string& logName) {
        (void)report;
        (void)logName;
    }
    // The walk ended early on request, after its page in hand.
    virtual void runCancelled() {}
};

} // namespace brevlane
