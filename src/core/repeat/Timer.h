#pragma once

namespace brevlane {

// The one-second repeat timer, as the run driver sees it: on or off.
class Timer {
public:
    virtual ~Timer() = default;
    virtual bool isOn() const = 0;
    virtual void setOn(bool on) = 0;
};

// A timer that only remembers its state: for front ends without a countdown.
class StateTimer final : public Timer {
public:
    bool isOn() const override { return on_; }
    void setOn(bool on) override { on_ = on; }

private:
    bool on_ = false;
};

} // namespace brevlane
