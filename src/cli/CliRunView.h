#pragma once

#include "cli/OutputStream.h"
#include "core/run/RunEvents.h"
#include "core/run/RunInputs.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace brevlane {

// The run as a terminal shows it: a progress line on a terminal while a run is long, and the
// failures in words on stderr.
class CliRunView final : public RunInputs, public RunEvents {
public:
    // Messages go to `messages` (standard error); a progress line too when `progress` is set.
    CliRunView(OutputStream& messages, std::string startFolder, std::string pageLeaf,
               bool progress);

    bool checkRunTime() override { return true; }
    std::string openFolder() override { return startFolder_; }
    void runRefused(const std::string& message) override;
    void runStarted() override;
    void folderVisited(const std::string& folder) override;
    void pageNotWritten(const Failure& failure) override;
    void folderNotPaged(const std::string& folder, const Failure& failure) override;
    void entryUnreadable(const Failure& failure) override;
    void staleFileFound(const std::string& path, bool removed) override;
    void runStopped(RunAlert alert, const Failure& failure) override;
    void runSucceeded(const RunReport&, const std::string&) override { clearProgress(); }
    void runCancelled() override { clearProgress(); }

    // The sentence for the failure that stopped the run, if one did.
    const std::optional<std::string>& stopReason() const { return stopReason_; }
    // Each page the run did not write, with the reason: "PATH: REASON".
    const std::vector<std::string>& unwrittenPages() const { return unwrittenPages_; }
    // Entries listed without their metadata, which could not be read.
    std::size_t unreadEntries() const { return unreadEntries_; }
    // Each page or listing left in a folder no longer published: "PATH" or "PATH (removed)".
    const std::vector<std::string>& stalePages() const { return stalePages_; }

private:
    void clearProgress();
    std::string pagePath() const { return currentFolder_ + pageLeaf_; }

    OutputStream& messages_;
    std::string startFolder_;
    std::string pageLeaf_;
    bool progress_;
    std::string currentFolder_;
    long foldersDone_ = 0;
    bool progressShown_ = false;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastShown_;
    std::optional<std::string> stopReason_;
    std::vector<std::string> unwrittenPages_;
    std::size_t unreadEntries_ = 0;
    std::vector<std::string> stalePages_;
};

} // namespace brevlane
