#pragma once

#include "core/pages/FolderFiles.h"
#include "core/platform/Clock.h"
#include "core/platform/FileSystem.h"
#include "core/run/RunEvents.h"
#include "core/run/StaticWalk.h"
#include "core/settings/PageSettings.h"
#include "core/settings/PublishOptions.h"
#include "core/settings/RunSettings.h"
#include "core/tree/ScanObserver.h"
#include "core/tree/TreeRules.h"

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

} // namespace brevlane
