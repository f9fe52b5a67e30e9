#include "runs/Report.h"

namespace brevlane {

Report::Report(MenuCode& menuCode)
    : WizardWindow(menuCode, "Report", "File Report", QSize(7095, 4590)) {}

} // namespace brevlane
