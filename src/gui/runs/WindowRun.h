#pragma once

#include "core/platform/Clock.h"
#include "core/run/Run.h"
#include "core/run/RunEvents.h"
#include "core/run/RunInputs.h"
#include "gui/runs/RunInputGuard.h"

#include <QObject>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace brevlane {

class WindowSet;

// A run as the windows show it: the notes, the alert panels, the report and the moves. The
// walk runs on a thread of its own with a copy of the settings, so the windows keep painting
// and answering; what it tells comes back to this thread as queued calls, in walk order. While
// it runs, the windows take no input that could start another run or change this one.
class WindowRun final : public QObject, public RunInputs, public RunEvents {
    Q_OBJECT
public:
    explicit WindowRun(WindowSet& windows);
    // Ends a run still going after its current page and waits for it.
    ~WindowRun() override;

    // The Create button's run, and the countdown's. A run asked for during a run is not
    // started.
    void CreateFiles();
    bool running() const { return running_; }
    // Ends the run after its current page, then closes the program.
    void closeWhenDone();

    bool checkRunTime() override;
    std::string openFolder() override;
    void runRefused(const std::string& message) override;
    void runStarted() override;
    void folderVisited(const std::string& folder) override;
    void pageNotWritten(const Failure& failure) override;
    void runStopped(RunAlert alert, const Failure& failure) override;
    void runSucceeded(const RunReport& report, const std::string& logName) override;
    void runCancelled() override;

private:
    class QueuedEvents;
    void startWalk(const RunSettings& settings);
    void walkEnded(std::optional<RunOutcome> outcome, const std::string& error);
    void showRunNote(bool running);
    void tellPagesNotWritten();

    WindowSet& windows_;
    SystemClock clock_;
    bool running_ = false;
    std::optional<RunInputGuard> guard_;
    bool closeRequested_ = false;
    std::vector<Failure> notWritten_;
    std::unique_ptr<RunDriver> driver_;
    std::unique_ptr<QueuedEvents> events_;
    std::atomic<bool> cancel_{false};
    std::thread walk_;
};

} // namespace brevlane
