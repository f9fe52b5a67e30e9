#pragma once

#include "cli/OutputStream.h"
#include "core/project/Prompter.h"

namespace brevlane {

// The project reader's and writer's messages on stderr. Nobody is there to answer a question
// or a dialog, so both are cancelled.
class CliPrompter final : public Prompter {
public:
    explicit CliPrompter(OutputStream& messages) : messages_(messages) {}

    bool askOkCancel(const std::string&) override { return false; }
    void showMessage(const std::string& text) override {
        ++messagesShown_;
        messages_.writeLine("brevlane-cli: " + text);
    }
    std::optional<std::string> showOpenDialog(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> showSaveDialog(const FileDialogRequest&) override { return {}; }

    int messagesShown() const { return messagesShown_; }

private:
    OutputStream& messages_;
    int messagesShown_ = 0;
};

} // namespace brevlane
