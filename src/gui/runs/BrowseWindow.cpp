#include "runs/BrowseWindow.h"

#include "shell/Twips.h"

#include <QPushButton>

namespace brevlane {

BrowseWindow::BrowseWindow(MenuCode& menuCode)
    : WizardWindow(menuCode, "BrowseWindow", "Create File(s)", QSize(7095, 4590)) {
    auto* cancel = new QPushButton("Cancel", client());
    cancel->setObjectName("CancelButton");
    cancel->setGeometry(twipRect(5400, 3960, 1455, 375));
    connect(cancel, &QPushButton::clicked, this, &BrowseWindow::cancelClicked);
}

} // namespace brevlane
