#pragma once

class QAbstractButton;
class QWidget;

namespace brevlane {

// Escape anywhere in `window` presses `cancel`, while it can be seen and pressed (an alert
// panel may lie over it).
void pressOnEscape(QWidget& window, QAbstractButton& cancel);

} // namespace brevlane
