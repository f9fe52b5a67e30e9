#include "gui/shell/Timer1Switch.h"

#include <QTimer>

namespace brevlane {

bool Timer1Switch::isOn() const {
    return timer_.isActive();
}

void Timer1Switch::setOn(bool on) {
    if (on && !timer_.isActive())
        timer_.start();
    else if (!on)
        timer_.stop();
}

} // namespace brevlane
