#include "core/repeat/Countdown.h"

#include "core/repeat/IntervalNumber.h"

#include <limits>

namespace brevlane {

namespace {

// Minutes fill a 32-bit count; the running seconds a 16-bit one.
std::optional<std::int64_t> minutesOf(const std::string& text) {
    return convertIntervalNumber(text, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max());
}

std::optional<std::int64_t> secondsOf(const std::string& text) {
    return convertIntervalNumber(text, std::numeric_limits<std::int16_t>::min(),
                                 std::numeric_limits<std::int16_t>::max());
}

} // namespace

Countdown::Countdown(Timer& timer, RunSettings& run, TimerPanel& panel, Prompter& prompter)
    : timer_(timer), run_(run), panel_(panel), prompter_(prompter) {}

bool Countdown::normalise(std::string& minutes, std::string& seconds) {
    // Here and below, "0" is appended or filled in rather than assigned from a literal: g++ 12
    // warns about that assignment in the hardened build (a false -Wrestrict).
    if (minutes.empty()) minutes.push_back('0');
    if (seconds.empty()) seconds.push_back('0');
    const auto min = minutesOf(minutes);
    if (min) minutes = writeIntervalNumber(*min);
    const auto sec = secondsOf(seconds);
    if (sec) seconds = writeIntervalNumber(*sec);
    return min && sec;
}

std::int16_t Countdown::CheckRunTime() {
    const bool numbers = normalise(run_.RunTime, run_.RunTimeSec);
    panel_.MinText = run_.RunTime;
    panel_.SecText = run_.RunTimeSec;
    panel_.SetMin = run_.RunTime;
    panel_.SetSec = run_.RunTimeSec;
    notify();
    if (!numbers) {
        prompter_.showMessage(notANumberMessage);
        return 1;
    }
    // A run started by the countdown itself keeps the countdown as it is.
    if (timer_.isOn()) return 0;
    arm();
    return 0;
}

std::int16_t Countdown::CheckSetTime() {
    const bool numbers = normalise(panel_.SetMin, panel_.SetSec);
    run_.RunTime = panel_.SetMin;
    run_.RunTimeSec = panel_.SetSec;
    notify();
    if (!numbers) {
        prompter_.showMessage(notANumberMessage);
        return 1;
    }
    if (timer_.isOn()) {
        panel_.look = PanelLook::Stopped;
        notify();
        return 0;
    }
    arm();
    return 0;
}

void Countdown::arm() {
    // Both texts were just checked to fit their counters.
    iDynamicMin_ = static_cast<std::int32_t>(*minutesOf(panel_.SetMin));
    iDynamicSec_ = static_cast<std::int16_t>(*secondsOf(panel_.SetSec));
    iStaticMin_ = iDynamicMin_;
    iStaticSec_ = iDynamicSec_;
    panel_.MinText = panel_.SetMin;
    panel_.SecText = panel_.SetSec;
    run_.RunTime = panel_.SetMin;
    run_.RunTimeSec = panel_.SetSec;
    panel_.look = PanelLook::Counting;
    notify();
}

void Countdown::TimerButtonClicked() {
    if (CheckSetTime() != 0) return;
    timer_.setOn(!timer_.isOn());
}

void Countdown::UpdateTime(const std::function<void()>& createFiles, bool runMayStart) {
    // The lowest count stays where it is rather than wrapping; it is due either way.
    const std::int16_t next = iDynamicSec_ == std::numeric_limits<std::int16_t>::min()
                                  ? iDynamicSec_
                                  : static_cast<std::int16_t>(iDynamicSec_ - 1);
    const bool runDue = run_.CreateCodeCheck && next <= 0 && iDynamicMin_ < 1;
    if (runDue && !runMayStart) return;

    if (run_.RunTime.empty()) run_.RunTime.push_back('0');
    iDynamicSec_ = next;
    if (!run_.CreateCodeCheck) {
        timer_.setOn(false);
    } else if (iDynamicSec_ <= 0) {
        if (iDynamicMin_ >= 1) {
            iDynamicSec_ = 60;
            --iDynamicMin_;
        } else {
            createFiles();
            iDynamicMin_ = iStaticMin_;
            iDynamicSec_ = static_cast<std::int16_t>(iStaticSec_);
        }
    }
    panel_.SecText = writeIntervalNumber(iDynamicSec_);
    panel_.MinText = writeIntervalNumber(iDynamicMin_);
    notify();
}

void Countdown::Close() {
    panel_.MinText.clear();
    panel_.SecText.clear();
    panel_.SetMin.assign(1, '0');
    panel_.SetSec.assign(1, '0');
    notify();
    timer_.setOn(false);
}

void Countdown::notify() const {
    if (changed_) changed_();
}

} // namespace brevlane
