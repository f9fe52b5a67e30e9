#pragma once

#include "core/project/ProjectCommands.h"
#include "core/repeat/Countdown.h"
#include "gui/shell/Timer1Switch.h"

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
             RunSettings& run, TimerPanel& panel, std::function<void()> unloadForms);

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
    // `Timer1` as the run driver and the countdown switch it.
    Timer& timer() { return timer1Switch_; }
    Countdown& countdown() { return countdown_; }

    // The tick of `Timer1`: one step of the countdown, which starts the run when it expires.
    // A run never starts while a modal box or dialog is open; it waits for the first tick
    // after the box has gone.
    void UpdateTime();
    void setCreateFiles(std::function<void()> createFiles) {
        createFiles_ = std::move(createFiles);
    }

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
    Timer1Switch timer1Switch_{timer1_};
    Countdown countdown_;
    std::function<void()> createFiles_;
    std::function<void()> unloadForms_;
};

} // namespace brevlane
