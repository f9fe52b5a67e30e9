#pragma once

#include "core/pages/FolderFiles.h"
#include "core/pages/FolderHashing.h"
#include "core/platform/Clock.h"
#include "core/platform/Failure.h"
#include "core/platform/FileSystem.h"
#include "core/repeat/Timer.h"
#include "core/run/RunEvents.h"
#include "core/run/RunInputs.h"
#include "core/run/RunReport.h"
#include "core/run/StaticWalk.h"
#include "core/run/WalkStatus.h"
#include "core/settings/PageSettings.h"
#include "core/settings/PublishOptions.h"
#include "core/settings/RunSettings.h"
#include "core/tree/ScanObserver.h"
#include "core/tree/TreeRules.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace brevlane {

// The walk of one run: a page into the start folder and every folder below it, depth first,
// each folder before its subfolders. It holds its own copy of the settings, taken before it
// starts, so it may run on any thread while the windows go on (and their settings change).
//
// A static page lists every file of its folder, itself included, and the size of each
// subfolder counts the pages below it: the run builds each page as it will stand once written,
// with its own final size, before the first is written, and then writes them in walk order. A
// run over a tree it left unchanged writes nothing.
class Run {
public:
    // `run.Address` is the start folder.
    Run(FileSystem& fs, const Clock& clock, PageSettings page, RunSettings run, unsigned jobs,
        PublishOptions publish = {});

    // Walks the tree; `events` hears of each folder on the calling thread, in walk order. When
    // `cancel` turns true, the walk ends before the next page.
    RunOutcome execute(RunEvents& events, const std::atomic<bool>* cancel = nullptr);

    // The page of `folder` (a path ending with "/") alone, read, built and written as the
    // walk does it, without entering its subfolders.
    RunOutcome writeOne(const std::string& folder, RunEvents& events);

    // Bytes of built pages a run may hold between building and writing them (and half as
    // many of folders' metadata past that); past both a folder is listed again at its turn.
    std::size_t storeBudget = std::size_t{32} << 20;

    // Pages a run may write beside their targets on its helper threads, to be renamed over
    // them in walk order; the file system's room for them bounds it too.
    std::size_t pendingLimit = SIZE_MAX;

    // Tells `observer` what a static run reads (none by default).
    void observe(ScanObserver* observer) { observer_ = observer; }

    // Digests for SHA256SUMS come from `hashing` (none by default: then no SHA256SUMS is
    // written, whatever the publish options say).
    void hashWith(FolderHashing* hashing) { hashing_ = hashing; }

private:
    StaticWalkLimits limits() const { return {jobs_, storeBudget, pendingLimit}; }

    FileSystem& fs_;
    const Clock& clock_;
    const PagePlan plan_;
    const unsigned jobs_;
    TreeRules rules_;
    ScanObserver* observer_ = nullptr;
    FolderHashing* hashing_ = nullptr;
};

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

// What a folder's turn does with its files: tells of the folder, writes them, and decides
// whether a failure stops the run. Bad names, missing paths and denied permissions stop it;
// any other failure leaves the file unwritten and the run goes on.
class TurnWriter {
public:
    TurnWriter(FileSystem& fs, RunEvents& events, std::string leaf, std::string jsonLeaf)
        : fs_(fs), events_(events), leaf_(std::move(leaf)), jsonLeaf_(std::move(jsonLeaf)) {}

    // Tells of the folder, then writes its page.
    WalkStatus page(const std::string& folder, const std::expected<std::string, Failure>& text,
                    ReplaceMode mode);
    WalkStatus listing(const std::string& folder, const std::expected<std::string, Failure>& text,
                       ReplaceMode mode);
    // Another file of the run (SHA256SUMS) into the folder.
    WalkStatus file(const std::string& folder, const std::string& leaf,
                    const std::expected<std::string, Failure>& text, ReplaceMode mode) {
        return write(folder, leaf, text, mode);
    }
    // Tells of the folder whose page was written ahead (or is unchanged), then puts it in place.
    WalkStatus visited(const std::string& folder, PendingFile* pending);
    // Puts another file written ahead (a listing) in place.
    WalkStatus placed(PendingFile& pending);
    WalkStatus failed(const Failure& failure);

    // The same writes done before the folder is told of, for a turn told after the one before
    // it: what failed, if anything, for `told`.
    std::optional<Failure> writeUntold(const std::string& folder,
                                       const std::expected<std::string, Failure>& text);
    std::optional<Failure> placeUntold(PendingFile& pending);
    // Tells of the folder, then of what its untold writes met.
    WalkStatus told(const std::string& folder, const std::optional<Failure>& failure);

private:
    WalkStatus write(const std::string& folder, const std::string& leaf,
                     const std::expected<std::string, Failure>& text, ReplaceMode mode);
    std::optional<Failure> writeFile(const std::string& folder, const std::string& leaf,
                                     const std::expected<std::string, Failure>& text,
                                     ReplaceMode mode);

    FileSystem& fs_;
    RunEvents& events_;
    const std::string leaf_;
    const std::string jsonLeaf_;
};

} // namespace brevlane
