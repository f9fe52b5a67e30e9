#pragma once

#include "core/platform/FileSystem.h"
#include "core/project/Prompter.h"
#include "core/settings/PageSettings.h"

#include <string>

namespace brevlane {

// New, Open, Save and Save As over the page settings, with the current project path and the
// file dialog's remembered name. The File menu of every window calls these.
class ProjectCommands {
public:
    static constexpr const char* dialogFilter = "(*.blp)|*.blp";

    // `fileAdd` is the file-type box of the Advanced window, which reading a set types into.
    ProjectCommands(FileSystem& fs, Prompter& prompter, PageSettings& page, std::string& fileAdd);

    void FileNew();
    void FileOpen();
    void FileSave();
    void FileSaveAs();

    // The set that Save writes once an Open or Save As ran to its end; empty until then.
    const std::string& G_sSave() const { return G_sSave_; }
    // The dialog's file name: the last path chosen in either dialog.
    const std::string& dialogFileName() const { return dialogFileName_; }
    // Where Save writes once `G_sSave` is set: the dialog's file name, except that an Open
    // that failed leaves it on the set it named before, so a set that could not be read is
    // never written over with the settings it failed to replace.
    const std::string& savePath() const { return savePath_; }

private:
    FileDialogRequest dialogRequest() const;

    FileSystem& fs_;
    Prompter& prompter_;
    PageSettings& page_;
    std::string& fileAdd_;
    std::string G_sSave_;
    std::string dialogFileName_;
    std::string savePath_;
};

} // namespace brevlane
