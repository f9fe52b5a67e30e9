#pragma once

#include "core/pages/FolderFiles.h"
#include "core/platform/FileSystem.h"
#include "core/run/PreparedFolder.h"
#include "core/run/RunEvents.h"
#include "core/run/SecondClock.h"
#include "core/run/StaleFiles.h"
#include "core/tree/TreeRules.h"

#include <atomic>
#include <string>

namespace brevlane {

// The walk of a server-script run: a script page lists its folder when it is served, so a
// folder's page depends on its path and rules alone, and each folder is read only for its
// subfolders (and for its listing, with `--json`), a few folders ahead of its turn.
class ScriptWalk {
public:
    ScriptWalk(FileSystem& fs, const Clock& clock, const PagePlan& plan, TreeRules& rules,
               unsigned jobs, const std::atomic<bool>* cancel, StaleFiles* stale = nullptr)
        : fs_(fs), clock_(clock), plan_(plan), rules_(rules), jobs_(jobs), cancel_(cancel),
          stale_(stale) {}

    RunOutcome run(const std::string& start, RunEvents& events);
    // What the folder's turn writes.
    PreparedFolder prepare(const std::string& folder);

    // Digests for SHA256SUMS come from `hashing` (none by default).
    void hashWith(FolderHashing* hashing) { hashing_ = hashing; }

private:
    FileSystem& fs_;
    SecondClock clock_;
    const PagePlan& plan_;
    TreeRules& rules_;
    const unsigned jobs_;
    const std::atomic<bool>* const cancel_;
    StaleFiles* const stale_; // hears of the folders the rules leave out
    FolderHashing* hashing_ = nullptr;
};

} // namespace brevlane
