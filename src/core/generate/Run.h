#pragma once

#include "core/generate/PreparedFolder.h"
#include "core/generate/RunEvents.h"
#include "core/generate/RunListings.h"
#include "core/platform/FileSystem.h"
#include "core/settings/PageSettings.h"
#include "core/settings/PublishOptions.h"
#include "core/settings/RunSettings.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace brevlane {

// The walk of one run: a page into the start folder and every folder below it, depth first,
// each folder before its subfolders. It holds its own copy of the settings, taken before it
// starts, so it may run on any thread while the windows go on (and their settings change).
class Run {
public:
    // `run.Address` is the start folder.
    Run(FileSystem& fs, PageSettings page, RunSettings run, unsigned jobs,
        PublishOptions publish = {});

    // Walks the tree; `events` hears of each folder on the calling thread, in walk order. When
    // `cancel` turns true, the walk ends before the next page.
    RunOutcome execute(RunEvents& events, const std::atomic<bool>* cancel = nullptr);

    // The page of `folder` (a path ending with "/") alone, read, built and written as the
    // walk does it, without entering its subfolders.
    RunOutcome writeOne(const std::string& folder, RunEvents& events);

private:
    // Reads the folder and builds its page; touches nothing the user sees, so it may run on
    // any thread ahead of the folder's turn.
    PreparedFolder prepare(const std::string& folder);
    // Tells of the folder and writes its page, or tells why it could not be built.
    std::int32_t commit(const std::string& folder, const PreparedFolder& prepared,
                        RunEvents& events);
    std::int32_t failed(const Failure& failure, RunEvents& events);
    // The page and listing texts of a folder whose entries were read.
    void build(PreparedFolder& prepared, const PageSettings& page, const FolderEntries& entries,
               const std::string& folder);

    FileSystem& fs_;
    const PageSettings page_;
    const RunSettings run_;
    const unsigned jobs_;
    const std::string leaf_;
    const PublishOptions publish_;
    const std::string start_;
    const std::string jsonLeaf_;
    const bool times_; // the templates ask for machine-readable times
    RunListings listings_;
};

} // namespace brevlane
