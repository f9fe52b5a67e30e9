#pragma once

#include "core/run/RunEvents.h"
#include "core/run/RunInputs.h"
#include "core/run/RunReport.h"
#include "core/repeat/Timer.h"

#include <functional>
#include <string>
#include <vector>

namespace brevlane::testing {

// Writes every event of a run and every question it asks as one line into a shared event
// list, so a test can check both what happened and in which order.
class RecordingRunView final : public RunInputs, public RunEvents {
public:
    explicit RecordingRunView(std::vector<std::string>& events, std::string folder = {})
        : events_(events), folder_(std::move(folder)) {}

    bool checkRunTime() override {
        events_.push_back("check " + std::to_string(checkAnswer));
        return checkAnswer == 0;
    }
    std::string openFolder() override { return folder_; }

    void runRefused(const std::string& message) override {
        events_.push_back("refused " + message);
    }
    void runStarted() override { events_.push_back("started"); }
    void folderVisited(const std::string& folder) override {
        if (onVisit) onVisit(folder);
    }
    void runStopped(RunAlert alert, const Failure& failure) override {
        failedSteps.push_back(failure.step);
        events_.push_back(std::string(alert == RunAlert::ReadOnly ? "stopped ReadOnly "
                                                                  : "stopped CheckFileName ") +
                          failure.path);
    }
    void pageNotWritten(const Failure& failure) override {
        failedSteps.push_back(failure.step);
        events_.push_back("not written " + failure.path);
    }
    void runSucceeded(const RunReport&, const std::string& logName) override {
        events_.push_back("succeeded, log name " + logName);
    }
    void runCancelled() override { events_.push_back("cancelled"); }

    std::int16_t checkAnswer = 0;
    std::function<void(const std::string&)> onVisit;
    // What each failure shown or passed on was interrupting, in order.
    std::vector<FailedStep> failedSteps;

private:
    std::vector<std::string>& events_;
    std::string folder_;
};

class RecordingTimer final : public Timer {
public:
    explicit RecordingTimer(std::vector<std::string>& events) : events_(events) {}
    bool isOn() const override { return on_; }
    void setOn(bool on) override {
        on_ = on;
        events_.push_back(on ? "timer on" : "timer off");
    }

private:
    std::vector<std::string>& events_;
    bool on_ = false;
};

} // namespace brevlane::testing
