#pragma once

#include "project/Prompter.h"

#include <cstdio>

namespace brevlane {

// The project reader's and writer's messages on stderr. Nobody is there to answer a question
// or a dialog, so both are cancelled.
class CliPrompter final : public Prompter {
public:
    bool askOkCancel(const std::string&) override { return false; }
    void showMessage(const std::string& text) override {
        std::fprintf(stderr, "brevlane-cli: %s\n", text.c_str());
    }
    std::optional<std::string> showOpenDialog(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> showSaveDialog(const FileDialogRequest&) override { return {}; }
};

} // namespace brevlane
