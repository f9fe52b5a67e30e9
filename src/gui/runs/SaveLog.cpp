#include "runs/SaveLog.h"

namespace brevlane {

SaveLog::SaveLog(MenuCode& menuCode)
    : WizardWindow(menuCode, "SaveLog", "Save Log File", QSize(7095, 4590)) {}

} // namespace brevlane
