/*
 * Runs the project commands: each asks the prompter first, changes nothing when the user cancels,
 * and leaves the reading and writing of the set to ProjectSet.
 */
#include "core/project/ProjectCommands.h"

#include "core/project/ProjectSet.h"

namespace brevlane {

ProjectCommands::ProjectCommands(FileSystem& fs, Prompter& prompter, PageSettings& page,
                                 std::string& fileAdd)
    : fs_(fs), prompter_(prompter), page_(page), fileAdd_(fileAdd) {}

FileDialogRequest ProjectCommands::dialogRequest() const {
    return FileDialogRequest{dialogFilter, 1, dialogFileName_};
}

void ProjectCommands::FileNew() {
    if (!prompter_.askOkCancel("Clear all text fields?")) return;
    clearPageSettings(page_);
}

void ProjectCommands::FileOpen() {
    const auto chosen = prompter_.showOpenDialog(dialogRequest());
    if (!chosen) return;
    dialogFileName_ = *chosen;
    // A missing main file also counts as success here, after a message, so its path still becomes
    // the current one.
    if (!ReadProjectSet(fs_, prompter_, page_, fileAdd_, *chosen)) return;
    G_sSave_ = *chosen;
    savePath_ = *chosen;
}

void ProjectCommands::FileSave() {
    // G_sSave_ only decides whether to ask for a name; the write itself goes to savePath_.
    if (G_sSave_.empty()) {
        FileSaveAs();
        return;
    }
    WriteProjectSet(fs_, prompter_, page_, savePath_, WriteMode::Save);
}

void ProjectCommands::FileSaveAs() {
    const auto chosen = prompter_.showSaveDialog(dialogRequest());
    if (!chosen) return;
    dialogFileName_ = *chosen;
    // Set before the write, so it moves even when the write fails, while G_sSave_ keeps its old
    // value.
    savePath_ = *chosen;
    if (WriteProjectSet(fs_, prompter_, page_, *chosen, WriteMode::SaveAs)) G_sSave_ = *chosen;
}

} // namespace brevlane
