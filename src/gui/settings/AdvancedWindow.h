#pragma once

#include "gui/shell/WizardWindow.h"

#include <string>
#include <vector>

class QLineEdit;
class QListWidget;

namespace brevlane {

class AdvancedEdits;
struct PageSettings;

// Row and cell attributes, the split text and the file-type list, bound to the page settings.
// Ok and Cancel do their own steps through `AdvancedEdits`, then announce `done`; the window
// set makes the move back.
class AdvancedWindow : public WizardWindow {
    Q_OBJECT
public:
    AdvancedWindow(MenuCode& menuCode, PageSettings& page, AdvancedEdits& edits);

    // Shows the current page settings and Add box, after a command replaced them.
    void showPageSettings();

signals:
    void done();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void add();
    void removeSelected();
    void ok();
    void cancel();
    void showFileList();

    PageSettings& page_;
    AdvancedEdits& edits_;
    std::vector<std::pair<QLineEdit*, std::string*>> texts_;
    QLineEdit* fileAdd_;
    QListWidget* fileList_;
};

} // namespace brevlane
