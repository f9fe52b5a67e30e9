#pragma once

#include "core/generate/RunReport.h"
#include "core/generate/RunView.h"
#include "core/runs/Timer.h"

#include <functional>
#include <string>
#include <vector>

namespace brevlane::testing {

// Writes every effect of a run as one line into a shared event list, so a test can check both
// what happened and in which order.
class RecordingRunView final : public RunView {
public:
    explicit RecordingRunView(std::vector<std::string>& events, std::string folder = {})
        : events_(events), folder_(std::move(folder)) {}

    std::int16_t checkRunTime() override {
        events_.push_back("check " + std::to_string(checkAnswer));
        return checkAnswer;
    }
    std::string openFolder() override { return folder_; }
    void showNote(RunNote note) override {
        events_.push_back(note == RunNote::Start ? "note Start" : "note End");
    }
    void folderVisited(const std::string& folder, const RunReport&) override {
        if (onVisit) onVisit(folder);
    }
    void showAlert(RunAlert alert, const Failure& failure) override {
        failedSteps.push_back(failure.step);
        events_.push_back(
            std::string(alert == RunAlert::ReadOnly ? "alert ReadOnly " : "alert CheckFileName ") +
            failure.path);
    }
    void pageNotWritten(const Failure& failure) override {
        failedSteps.push_back(failure.step);
        events_.push_back("not written " + failure.path);
    }
    void showMessage(const std::string& text) override { events_.push_back("message " + text); }
    void setLogFileName(const std::string& name) override { events_.push_back("log name " + name); }
    void hideCreateWindow() override { events_.push_back("hide create"); }
    void showReport(const RunReport&) override { events_.push_back("show report"); }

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
