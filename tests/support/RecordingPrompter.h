#pragma once

#include "core/project/Prompter.h"

#include <deque>
#include <string>
#include <vector>

namespace brevlane::testing {

// Answers questions and dialogs from queues a test fills, and records everything shown.
class RecordingPrompter final : public Prompter {
public:
    bool askOkCancel(const std::string& text) override {
        shown.push_back("question " + text);
        const bool answer = answers.empty() ? false : answers.front();
        if (!answers.empty()) answers.pop_front();
        return answer;
    }
    void showMessage(const std::string& text) override { shown.push_back(text); }
    std::optional<std::string> showOpenDialog(const FileDialogRequest& request) override {
        return dialog("open", request);
    }
    std::optional<std::string> showSaveDialog(const FileDialogRequest& request) override {
        return dialog("save", request);
    }

    std::deque<bool> answers;                       // for questions; none left means Cancel
    std::deque<std::optional<std::string>> choices; // for dialogs; none left means Cancel
    std::vector<std::string> shown;
    std::vector<FileDialogRequest> requests;

private:
    std::optional<std::string> dialog(const char* kind, const FileDialogRequest& request) {
        shown.push_back(std::string(kind) + " dialog");
        requests.push_back(request);
        if (choices.empty()) return std::nullopt;
        auto choice = choices.front();
        choices.pop_front();
        return choice;
    }
};

} // namespace brevlane::testing
