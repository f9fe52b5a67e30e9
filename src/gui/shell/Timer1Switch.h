#pragma once

#include "core/repeat/Timer.h"

class QTimer;

namespace brevlane {

// `Timer1` as the core sees it. Switching on a timer that is already on keeps its rhythm; each
// switch from off to on puts the first tick one interval later.
class Timer1Switch final : public Timer {
public:
    explicit Timer1Switch(QTimer& timer) : timer_(timer) {}
    bool isOn() const override;
    void setOn(bool on) override;

private:
    QTimer& timer_;
};

} // namespace brevlane
