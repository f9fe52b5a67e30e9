#pragma once

#include "shell/WizardWindow.h"

namespace brevlane {

// The Create window: start folder, page name and kind, repeat interval, and the run.
class BrowseWindow : public WizardWindow {
    Q_OBJECT
public:
    explicit BrowseWindow(MenuCode& menuCode);

signals:
    void cancelClicked();
};

} // namespace brevlane
