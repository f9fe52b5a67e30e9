#pragma once

#include "generate/RunView.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

namespace brevlane {

// The run as a terminal shows it: a progress line on a terminal while a run is long, and the
// failures in words on stderr.
class CliRunView final : public RunView {
public:
    CliRunView(std::string startFolder, std::string pageLeaf, bool progress);

    std::int16_t checkRunTime() override { return 0; }
    std::string openFolder() override { return startFolder_; }
    void showNote(RunNote note) override;
    void folderVisited(const std::string& folder, const RunReport& report) override;
    void showAlert(RunAlert alert, const Failure& failure) override;
    void pageNotWritten(const Failure& failure) override;
    void showMessage(const std::string& text) override;
    void setLogFileName(const std::string&) override {}
    void hideCreateWindow() override {}
    void showReport(const RunReport&) override {}

    // The sentence for the failure that stopped the run, if one did.
    const std::optional<std::string>& stopReason() const { return stopReason_; }
    int pagesNotWritten() const { return pagesNotWritten_; }

private:
    void clearProgress();
    std::string pagePath() const { return currentFolder_ + pageLeaf_; }

    std::string startFolder_;
    std::string pageLeaf_;
    bool progress_;
    std::string currentFolder_;
    long foldersDone_ = 0;
    bool progressShown_ = false;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastShown_;
    std::optional<std::string> stopReason_;
    int pagesNotWritten_ = 0;
};

} // namespace brevlane
