#pragma once

#include "gui/shell/WizardWindow.h"

#include <string>

class QLineEdit;

namespace brevlane {

class AlertCover;
class AlertPanel;
class DirectoryList;
class FileSystem;
class Prompter;
class RunReport;
class Timer;

// Saves the report as a log file: the folder that `Address` shows, the name in `FileName`
// with ".log". A failed save shows an alert panel over the buttons and leaves everything as it
// was; a save announces itself and the window set moves on.
class SaveLog : public WizardWindow {
    Q_OBJECT
public:
    SaveLog(MenuCode& menuCode, FileSystem& fs, Prompter& prompter, const RunReport& report,
            Timer& timer1);

    // The run presets the name with its stamp.
    void setFileName(const std::string& name);

    DirectoryList& directoryList() const { return *directoryList_; }

signals:
    void logWritten();
    void cancelClicked();

private:
    void save();

    FileSystem& fs_;
    Prompter& prompter_;
    const RunReport& report_;
    Timer& timer1_;
    std::string address_;
    DirectoryList* directoryList_;
    QLineEdit* addressBox_;
    QLineEdit* fileName_;
    AlertPanel* alert3_;
    AlertPanel* alert4_;
    AlertCover* alerts_;
};

} // namespace brevlane
