#pragma once

#include "generate/RunView.h"
#include "platform/Clock.h"
#include "runs/RunInputGuard.h"

#include <optional>
#include <vector>

namespace brevlane {

class WindowSet;

// A run as the windows show it: the notes, the alert panels, the report and the moves, through
// the run driver. While the walk goes on the windows keep painting but take no input.
class WindowRun final : public RunView {
public:
    explicit WindowRun(WindowSet& windows) : windows_(windows) {}

    // The Create button's run, and the countdown's. A run asked for during a run is not
    // started.
    void CreateFiles();

    std::int16_t checkRunTime() override;
    std::string openFolder() override;
    void showNote(RunNote note) override;
    void folderVisited(const std::string& folder, const RunReport& report) override;
    void showAlert(RunAlert alert, const Failure& failure) override;
    void pageNotWritten(const Failure& failure) override;
    void showMessage(const std::string& text) override;
    void setLogFileName(const std::string& name) override;
    void hideCreateWindow() override;
    void showReport(const RunReport& report) override;

private:
    void tellPagesNotWritten();

    WindowSet& windows_;
    SystemClock clock_;
    bool running_ = false;
    std::optional<RunInputGuard> guard_;
    bool closeRequested_ = false;
    std::vector<Failure> notWritten_;
};

} // namespace brevlane
