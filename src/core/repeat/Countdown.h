#pragma once

#include "core/project/Prompter.h"
#include "core/repeat/Timer.h"
#include "core/repeat/TimerPanel.h"
#include "core/settings/RunSettings.h"

#include <cstdint>
#include <functional>

namespace brevlane {

// The repeat countdown: the interval checks of the Create and Report windows, the Start/Stop
// switch, the one-second step and the resets of Close. It works on the run settings (the Create
// window's interval fields), the timer panel and the timer; the windows only show them.
class Countdown {
public:
    static constexpr const char* notANumberMessage =
        "Only numbers are allowed in the timer text box.";

    Countdown(Timer& timer, RunSettings& run, TimerPanel& panel, Prompter& prompter);

    // Called after every change this object makes to the run settings or the panel.
    void setChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

    // The Create window's check before a repeating run: 0 lets the run go on.
    std::int16_t CheckRunTime();
    // The Report window's check behind the Start/Stop button: 0 lets the switch go on.
    std::int16_t CheckSetTime();
    // The Start/Stop button: the check, then the timer switched over.
    void TimerButtonClicked();

    // One tick of the timer. `createFiles` is the run. While `runMayStart` is false (a modal box
    // is open), a tick that would start a run does nothing at all, so the run comes with the
    // first tick after the box has gone; other ticks count as usual.
    void UpdateTime(const std::function<void()>& createFiles, bool runMayStart = true);

    // The panel resets of the Report window's Close, with the timer switched off.
    void Close();

    std::int32_t iStaticMin() const { return iStaticMin_; }
    std::int32_t iStaticSec() const { return iStaticSec_; }
    std::int32_t iDynamicMin() const { return iDynamicMin_; }
    std::int16_t iDynamicSec() const { return iDynamicSec_; }

private:
    // Steps 1 and 2 of both checks: empty becomes "0", numbers are written back in plain form.
    // False when either text is not a number that fits its counter.
    static bool normalise(std::string& minutes, std::string& seconds);
    void arm();
    void notify() const;

    Timer& timer_;
    RunSettings& run_;
    TimerPanel& panel_;
    Prompter& prompter_;
    std::function<void()> changed_;

    std::int32_t iStaticMin_ = 0;
    std::int32_t iStaticSec_ = 0;
    std::int32_t iDynamicMin_ = 0;
    std::int16_t iDynamicSec_ = 0;
};

} // namespace brevlane
