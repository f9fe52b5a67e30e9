#pragma once

#include <optional>
#include <string>

namespace brevlane {

// What the file dialog is shown with: its filter ("description|pattern"), the filter's index
// from 1, and the file name that pre-fills it.
struct FileDialogRequest {
    std::string filter;
    int filterIndex = 1;
    std::string fileName;
};

// The modal boxes and dialogs the project commands need. The desktop program shows them; tests
// and the command line answer them.
class Prompter {
public:
    virtual ~Prompter() = default;

    // A question with OK and Cancel; true for OK.
    virtual bool askOkCancel(const std::string& text) = 0;
    // A message with one OK button.
    virtual void showMessage(const std::string& text) = 0;
    // The chosen path, or nothing when the user cancels.
    virtual std::optional<std::string> showOpenDialog(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> showSaveDialog(const FileDialogRequest& request) = 0;
};

} // namespace brevlane
