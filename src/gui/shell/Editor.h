#pragma once

#include "gui/shell/WizardWindow.h"

class QCheckBox;
class QPlainTextEdit;

namespace brevlane {

struct PageSettings;

// The start window: the two page templates and the column switches, bound to the page
// settings. Its buttons only announce the click; the window set makes the moves.
class Editor : public WizardWindow {
    Q_OBJECT
public:
    Editor(MenuCode& menuCode, PageSettings& page);

    // Shows the current page settings, after a command replaced them.
    void showPageSettings();

signals:
    void nextClicked();
    void advancedClicked();
    void exitClicked();

private:
    PageSettings& page_;
    QPlainTextEdit* htmlStart_;
    QPlainTextEdit* htmlEnd_;
    QCheckBox* cFileSize_;
    QCheckBox* cDateFileCreated_;
};

} // namespace brevlane
