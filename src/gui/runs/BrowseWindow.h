#pragma once

#include "core/run/RunEvents.h"
#include "gui/shell/WizardWindow.h"

#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace brevlane {

class AlertCover;
class AlertPanel;
class DirectoryList;
class FileSystem;
struct RunSettings;

// The Create window: the start folder, the page's base name and kind, the repeat switch and
// interval, and the Create button. Its controls are bound to the run settings; the alert panels
// of a failed run cover its buttons. Its buttons only announce the click.
class BrowseWindow : public WizardWindow {
    Q_OBJECT
public:
    BrowseWindow(MenuCode& menuCode, FileSystem& fs, RunSettings& run);

    // Shows the run settings again after the core changed them.
    void showRunSettings();

    // The folder open in the directory list: where a run starts.
    std::string openFolder() const;
    // The run's note in Note1, painted at once.
    // The note while a run works (in red), or the idle note.
    void showRunNote(bool running);
    // The alert panel for `alert`, naming the page that was not written.
    void showAlert(RunAlert alert, const std::string& page);

    DirectoryList& directoryList() const { return *directoryList_; }

signals:
    void createClicked();
    void cancelClicked();
    // The repeat switch changed; the report's timer panel follows it.
    void repeatSwitched();
    // An alert's "Ok" hid it; the report goes back to its header.
    void alertDismissed();

private:
    void showRepeatFields();

    RunSettings& run_;
    DirectoryList* directoryList_;
    QLineEdit* address_;
    QLineEdit* fileName_;
    QComboBox* codeSelect_;
    QPlainTextEdit* note1_;
    QCheckBox* createCodeCheck_;
    QLineEdit* runTime_;
    QLineEdit* runTimeSec_;
    AlertPanel* alert1_;
    AlertPanel* alert2_;
    AlertCover* alerts_;
};

} // namespace brevlane
