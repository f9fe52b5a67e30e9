#pragma once

#include "project/ProjectCommands.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace brevlane {

class AdvancedEdits;
class FileSystem;
class Prompter;
struct PageSettings;

// The menu controller: never shown, it runs the shared menu commands, owns the project state
// (current project path and the file dialog's name) and the one-second timer `Timer1`.
class MenuCode : public QObject {
    Q_OBJECT
public:
    // `unloadForms` is the shutdown that a confirmed Exit runs.
    MenuCode(FileSystem& fs, Prompter& prompter, PageSettings& page, AdvancedEdits& advanced,
             std::function<void()> unloadForms);

    void FileNew();
    void FileOpen();
    void FileSave();
    void FileSaveAs();
    // Asks "Quit Program?"; OK shuts the program down, anything else changes nothing.
    void FileExit();
    void HelpAbout();

    // 1000 ms, off at start; the shutdown stops it.
    QTimer& Timer1() { return timer1_; }
    const ProjectCommands& projectCommands() const { return commands_; }

signals:
    // A command replaced page settings (or the Advanced window's Add box) that windows show.
    void pageSettingsChanged();

private:
    // Runs a command that may rewrite the page settings and tells the windows if it did.
    void changingPageSettings(void (ProjectCommands::*command)());

    Prompter& prompter_;
    PageSettings& page_;
    AdvancedEdits& advanced_;
    ProjectCommands commands_;
    QTimer timer1_;
    std::function<void()> unloadForms_;
};

} // namespace brevlane
