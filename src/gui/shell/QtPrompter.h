#pragma once

#include "core/project/Prompter.h"

namespace brevlane {

// The modal boxes and file dialogs of the desktop program: caption "Brevlane", no icon, over
// the window the user is working in.
class QtPrompter final : public Prompter {
public:
    bool askOkCancel(const std::string& text) override;
    void showMessage(const std::string& text) override;
    std::optional<std::string> showOpenDialog(const FileDialogRequest& request) override;
    std::optional<std::string> showSaveDialog(const FileDialogRequest& request) override;
};

} // namespace brevlane
