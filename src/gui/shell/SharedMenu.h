#pragma once

class QMenuBar;

namespace brevlane {

class MenuCode;

// The File and Info menus every window carries; each item runs its command on `menuCode` and
// nothing else, so the command is the same whichever window it was chosen in.
void addSharedMenu(QMenuBar& bar, MenuCode& menuCode);

} // namespace brevlane
