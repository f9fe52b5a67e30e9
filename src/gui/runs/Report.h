#pragma once

#include "shell/WizardWindow.h"

namespace brevlane {

// The report of the latest run and the repeat countdown.
class Report : public WizardWindow {
    Q_OBJECT
public:
    explicit Report(MenuCode& menuCode);
};

} // namespace brevlane
