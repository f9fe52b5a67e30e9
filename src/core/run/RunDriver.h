#pragma once

#include "core/pages/FolderHashing.h"
#include "core/platform/Clock.h"
#include "core/platform/FileSystem.h"
#include "core/repeat/Timer.h"
#include "core/run/RunEvents.h"
#include "core/run/RunInputs.h"
#include "core/run/RunReport.h"
#include "core/settings/PageSettings.h"
#include "core/settings/PublishOptions.h"
#include "core/settings/RunSettings.h"
#include "core/tree/ScanObserver.h"

#include <atomic>
#include <optional>
#include <string>

namespace brevlane {

// What every front end does around a run, with the timer rules of a repeating run: the checks
// before it, the report line of each folder as the walk tells of them, and the report after
// it; what happened is passed on to the front end's `RunEvents`. The walk itself is a `Run`;
// `CreateFiles` does everything on the calling thread, while a front end that keeps its windows
// alive calls `begin`, runs the walk on a thread of its own with the settings `begin` gives, hands
// its events back to this object on its own thread, and calls `finish`.
class RunDriver final : public RunEvents {
public:
    // What the driver works with, lent by the front end; each outlives the driver.
    struct Parts {
        FileSystem& fs;     // where the pages go
        const Clock& clock; // the date line of the report and the pages' "now"
        RunInputs& inputs;  // asked before each run
        RunEvents& events;  // told what happens
        Timer& timer;       // the countdown of a repeating run
        // The settings the windows edit; the run takes a copy when it starts, and
        // `run.Address` becomes the folder the front end has open.
        const PageSettings& page;
        RunSettings& run;
        RunReport& report; // reset at the start of each run, then filled
    };
    explicit RunDriver(Parts parts);

    // A whole run from the folder the front end has open; when `cancel` turns true, it ends
    // after the page in hand.
    RunOutcome CreateFiles(const std::atomic<bool>* cancel = nullptr);

    // Checks the repeat interval, pauses the countdown, takes the start folder, checks the page
    // base name and resets the report; the settings of the walk, or nothing when the run is
    // refused.
    std::optional<RunSettings> begin();
    // After the walk: the report, the log name and the countdown, as the outcome asks.
    RunOutcome finish(RunOutcome outcome);

    void runRefused(const std::string& message) override;
    void folderVisited(const std::string& folder) override;
    void pageNotWritten(const Failure& failure) override;
    void folderNotPaged(const std::string& folder, const Failure& failure) override {
        events_.folderNotPaged(folder, failure);
    }
    void entryUnreadable(const Failure& failure) override { events_.entryUnreadable(failure); }
    void staleFileFound(const std::string& path, bool removed) override {
        events_.staleFileFound(path, removed);
    }
    void runStopped(RunAlert alert, const Failure& failure) override;

    // How the runs of CreateFiles go, beyond the settings the windows edit.
    struct Options {
        // Threads that read folders and build pages; what the user sees keeps its order
        // whatever the number. Default: one for each CPU the process may use.
        unsigned jobs = defaultJobs();
        // What the walk writes besides the pages: dates, parent rows, listings, checksums.
        // Default: nothing besides.
        PublishOptions publish = {};
        // Told what the runs read. Default: none.
        ScanObserver* observer = nullptr;
        // Where digests come from with checksums on. Default: none (no SHA256SUMS then).
        FolderHashing* hashing = nullptr;
    };
    void setOptions(Options options) {
        if (options.jobs == 0) options.jobs = 1;
        options_ = options;
    }
    const Options& options() const { return options_; }
    unsigned jobs() const { return options_.jobs; }
    static unsigned defaultJobs();

private:
    FileSystem& fs_;
    const Clock& clock_;
    RunInputs& inputs_;
    RunEvents& events_;
    Timer& timer_;
    const PageSettings& page_;
    RunSettings& run_;
    RunReport& report_;
    Options options_;
    bool resume_ = false;
};

} // namespace brevlane
