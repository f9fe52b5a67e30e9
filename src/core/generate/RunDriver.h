#pragma once

#include "generate/PreparedFolder.h"
#include "generate/RunListings.h"
#include "generate/RunReport.h"
#include "generate/RunView.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "runs/Timer.h"
#include "settings/PageSettings.h"
#include "settings/RunSettings.h"

#include <cstdint>
#include <optional>
#include <string>

namespace brevlane {

enum class RunResult {
    Refused,   // the repeat interval was refused, or there is no start folder: nothing ran
    Succeeded, // every folder got its page (bar failures that do not stop a run)
    Failed,    // a page failure was shown and the run stopped there
};

// One run over a folder tree: a page into the start folder and every folder below it, depth
// first, each folder before its subfolders, with a report line per visited folder.
class RunDriver {
public:
    RunDriver(FileSystem& fs, const Clock& clock, RunView& view, Timer& timer,
              const PageSettings& page, RunSettings& run, RunReport& report);

    // A whole run from the folder the view has open, with the timer rules of a repeating run.
    RunResult CreateFiles();
    // Walks the tree at `path`; returns 0, or the first non-zero status, which ends the walk.
    std::int32_t FindFiles(std::string path);
    // Writes the page of one folder (a path ending with "/") and returns its status.
    std::int32_t CreateCode(const std::string& sFolderLoc);

    // How many threads read folders and build pages; what the user sees keeps its order
    // whatever the number. The default is one for each core.
    void setJobs(unsigned jobs) { jobs_ = jobs == 0 ? 1 : jobs; }
    unsigned jobs() const { return jobs_; }
    static unsigned defaultJobs();

private:
    std::int32_t walkWholeTree();
    // Reads the folder and builds its page; touches nothing the user sees, so it may run on
    // any thread ahead of the folder's turn.
    PreparedFolder prepareFolder(const std::string& folder);
    // Writes the prepared page, or shows why it could not be built, and returns the status.
    std::int32_t writePrepared(const std::string& folder, const PreparedFolder& prepared);

    FileSystem& fs_;
    const Clock& clock_;
    RunView& view_;
    Timer& timer_;
    const PageSettings& page_;
    RunSettings& run_;
    RunReport& report_;
    std::optional<RunListings> listings_;
    unsigned jobs_ = defaultJobs();
};

} // namespace brevlane
