#pragma once

#include "shell/WizardWindow.h"

namespace brevlane {

// Saves the run report as a log file in a chosen folder.
class SaveLog : public WizardWindow {
    Q_OBJECT
public:
    explicit SaveLog(MenuCode& menuCode);
};

} // namespace brevlane
