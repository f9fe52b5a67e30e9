#pragma once

#include "core/platform/Failure.h"

#include <string>

namespace brevlane {

// The alert panels of the Create window: `CheckFileName` for a bad name or a missing path,
// `ReadOnly` for permission denied.
enum class RunAlert { CheckFileName, ReadOnly };

// How a run's walk ended.
enum class RunOutcome {
    Done,      // every folder got its page, bar pages a failure that does not stop a run left out
    Stopped,   // a page failed in a way the user must act on; nothing after it was written
    Cancelled, // a stop was asked for; the page in hand was finished first
};

// What a run's walk tells as it goes, in walk order, on the thread that runs it. It reports
// what happened and asks nothing: the front end decides what to show.
class RunEvents {
public:
    virtual ~RunEvents() = default;

    // A folder's turn has come; its page is written next.
    virtual void folderVisited(const std::string& folder) = 0;
    // A page could not be written for a reason the run does not stop for (a full disk, ...).
    virtual void pageNotWritten(const Failure& failure) = 0;
    // A page failed in a way the user must act on; the run ends here.
    virtual void runStopped(RunAlert alert, const Failure& failure) = 0;
};

} // namespace brevlane
