#pragma once

#include "core/run/PreparedFolder.h"
#include "core/run/RunEvents.h"
#include "core/tree/ScanObserver.h"
#include "core/tree/TreeScan.h"
#include "core/platform/Clock.h"
#include "core/platform/FileSystem.h"
#include "core/tree/TreeRules.h"
#include "core/settings/PageSettings.h"
#include "core/settings/PublishOptions.h"
#include "core/settings/RunSettings.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace brevlane {

// The walk of one run: a page into the start folder and every folder below it, depth first,
// each folder before its subfolders. It holds its own copy of the settings, taken before it
// starts, so it may run on any thread while the windows go on (and their settings change).
//
// A static page lists every file of its folder, itself included, and the size of each
// subfolder counts the pages below it: the run builds each page (on every thread, deepest
// first) as it will stand once written, with its own final size, before the first is written,
// and then writes them in walk order. A run over a tree it left unchanged writes nothing.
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

private:
    RunOutcome walkStatic(const std::string& start, bool onlyStart, RunEvents& events,
                          const std::atomic<bool>* cancel);
    RunOutcome walkScripts(const std::string& start, RunEvents& events,
                           const std::atomic<bool>* cancel);
    // Tells of the folder and writes its page, or tells why it could not be built.
    std::int32_t commit(const std::string& folder, const std::expected<std::string, Failure>& page,
                        ReplaceMode mode, RunEvents& events);
    std::int32_t commitListing(const std::string& folder,
                               const std::expected<std::string, Failure>& listing, ReplaceMode mode,
                               RunEvents& events);
    std::int32_t failed(const Failure& failure, RunEvents& events);
    // Applies the publishing rules to a folder's entries as it is read.
    TreeScan::Filter publishable();
    // Whether the file `leaf` of `folder` is among the entries its rules list.
    bool listed(const std::string& folder, const std::string& leaf) const;

    FileSystem& fs_;
    const Clock& clock_;
    const PageSettings page_;
    const RunSettings run_;
    const unsigned jobs_;
    const std::string leaf_;
    const PublishOptions publish_;
    const std::string start_;
    const std::string jsonLeaf_;
    const bool times_; // the templates ask for machine-readable times
    TreeRules rules_;
    ScanObserver* observer_ = nullptr;
};

} // namespace brevlane
