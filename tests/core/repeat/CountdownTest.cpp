/*
 * Drives the repeat countdown tick by tick without an event loop. CountdownBench wires a Countdown
 * to a recording timer, run settings, a panel and a prompter: start() types the two texts and
 * presses the button, tick() calls UpdateTime while the timer is on, and a due tick calls back
 * into driverRun(), which enters CheckRunTime again and switches the timer. The assertions then
 * read the panel, settings and event list that the countdown changed. Table tests build a new
 * bench for each row, because counters and tick numbers carry over. The last test checks the style
 * of three panel looks.
 */
#include "core/repeat/Countdown.h"

#include "RecordingPrompter.h"
#include "RecordingRunView.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace brevlane {
namespace {

using testing::RecordingPrompter;
using testing::RecordingTimer;

// A countdown with the repeat switch on, a recording timer and a stand-in for the run driver.
struct CountdownBench {
    CountdownBench() { run.CreateCodeCheck = true; }

    // What the run driver does with the timer around a run the countdown starts: the check,
    // then the timer paused for the walk and on again after a success, off after a failure.
    void driverRun() {
        // Counted before the check, so a run that CheckRunTime refuses still shows up in tick()'s
        // result.
        ++runs;
        if (countdown.CheckRunTime() != 0) return;
        timer.setOn(true);
        timer.setOn(false);
        timer.setOn(!nextRunFails);
    }

    // Ticks while the timer is on, as the event loop would; returns the ticks that ran a run.
    std::vector<int> tick(int count) {
        std::vector<int> runTicks;
        // The timer is looked at before each tick, so a failed run or a switched-off repeat ends
        // the loop early and fewer than `count` ticks happen.
        for (int i = 1; i <= count && timer.isOn(); ++i) {
            const int before = runs;
            countdown.UpdateTime([this] { driverRun(); });
            // Not reset between calls, so tick numbers carry on: after tick(1) and tick(59), a run
            // in the next tick(1) is reported as 61.
            ++ticks;
            if (runs != before) runTicks.push_back(ticks);
        }
        return runTicks;
    }

    // The Start button pressed with these "Set new time" texts.
    void start(const std::string& minutes, const std::string& seconds) {
        panel.SetMin = minutes;
        panel.SetSec = seconds;
        countdown.TimerButtonClicked();
    }

    std::pair<std::string, std::string> shown() const { return {panel.MinText, panel.SecText}; }

    // Declared first because `timer` is built from it, and `countdown` follows the four members it
    // is built from: members are constructed in declaration order.
    std::vector<std::string> events;
    RecordingTimer timer{events};
    RunSettings run;
    TimerPanel panel;
    RecordingPrompter prompter;
    Countdown countdown{timer, run, panel, prompter};
    int runs = 0;
    int ticks = 0;
    bool nextRunFails = false;
};

class CountdownTest : public ::testing::Test, protected CountdownBench {};

struct TickCase {
    const char* minutes;
    const char* seconds;
    std::vector<int> runTicks; // within the first `ticks` ticks
    int ticks;
};

TEST_F(CountdownTest, RunsOnTheTickTheIntervalGives) {
    // When the seconds run out with a minute left, a minute is taken and the seconds become 60.
    // For 1/0, tick 1 gives 0/60, tick 60 gives 0/1 and tick 61 runs. For 1/30, tick 30 gives 0/60
    // and tick 90 runs, so the extra tick comes only from starting at zero or fewer seconds. For
    // 2/-3, minutes are taken at ticks 1 and 61 and the run comes at 121.
    const TickCase cases[] = {
        {"1", "0", {61, 122}, 130}, {"0", "10", {10, 20, 30}, 35}, {"0", "0", {1, 2, 3, 4}, 4},
        {"1", "30", {90}, 100},     {"-5", "3", {3, 6}, 7},    // negative minutes count as zero
        {"0", "-5", {1, 2, 3}, 3},                             // so do seconds at or below zero
        {"2", "-3", {121}, 130},    {"0.5", "2.5", {2, 4}, 5}, // 0 and 2 after rounding
    };
    for (const auto& c : cases) {
        CountdownBench fresh;
        fresh.start(c.minutes, c.seconds);
        ASSERT_TRUE(fresh.timer.isOn()) << c.minutes << "/" << c.seconds;
        EXPECT_EQ(fresh.tick(c.ticks), c.runTicks) << c.minutes << "/" << c.seconds;
        EXPECT_TRUE(fresh.prompter.shown.empty());
    }
}

TEST_F(CountdownTest, OneMinuteShowsZeroAndSixtyThenReloadsAfterTheRun) {
    start("1", "0");
    EXPECT_EQ(shown(), std::make_pair(std::string("1"), std::string("0")));
    tick(1);
    EXPECT_EQ(shown(), std::make_pair(std::string("0"), std::string("60")));
    EXPECT_EQ(tick(59), std::vector<int>{});
    EXPECT_EQ(shown(), std::make_pair(std::string("0"), std::string("1")));
    EXPECT_EQ(tick(1), std::vector<int>{61});
    EXPECT_EQ(shown(), std::make_pair(std::string("1"), std::string("0")));
    EXPECT_EQ(countdown.iDynamicMin(), 1);
    EXPECT_EQ(countdown.iDynamicSec(), 0);
}

TEST_F(CountdownTest, TenSecondsCountsDownNineToOneThenRunsAndShowsTenAgain) {
    start("0", "10");
    std::vector<std::string> seconds;
    for (int i = 0; i < 10; ++i) {
        tick(1);
        seconds.push_back(panel.SecText);
    }
    // The tenth tick both runs and reloads, so the text goes from 1 straight back to 10 and zero
    // is not shown.
    EXPECT_EQ(seconds,
              (std::vector<std::string>{"9", "8", "7", "6", "5", "4", "3", "2", "1", "10"}));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(panel.MinText, "0");
}

TEST_F(CountdownTest, StartArmsFromSetNewTimeAndTakesTheCountingLook) {
    // Spaces and leading zeros are dropped and 2.5 rounds half to even, to 2. The cleaned texts go
    // back into the panel and into the run settings, so both show the number that is counted.
    start(" 007 ", "2.5");
    EXPECT_EQ(panel.SetMin, "7");
    EXPECT_EQ(panel.SetSec, "2");
    EXPECT_EQ(run.RunTime, "7");
    EXPECT_EQ(run.RunTimeSec, "2");
    EXPECT_EQ(shown(), std::make_pair(std::string("7"), std::string("2")));
    EXPECT_EQ(panel.look, PanelLook::Counting);
    EXPECT_EQ(countdown.iStaticMin(), 7);
    EXPECT_EQ(countdown.iStaticSec(), 2);
    EXPECT_EQ(countdown.iDynamicMin(), 7);
    EXPECT_EQ(countdown.iDynamicSec(), 2);
    EXPECT_EQ(events, std::vector<std::string>{"timer on"});
}

TEST_F(CountdownTest, StopKeepsTheRemainingTimeAndStartRestartsFromSetNewTime) {
    start("0", "10");
    tick(3);
    countdown.TimerButtonClicked();
    EXPECT_FALSE(timer.isOn());
    EXPECT_EQ(panel.look, PanelLook::Stopped);
    EXPECT_EQ(shown(), std::make_pair(std::string("0"), std::string("7")));
    EXPECT_EQ(countdown.iDynamicSec(), 7);

    // This press does not resume at 7: it takes the Set texts again, still 0 and 10, and counts
    // from there.
    countdown.TimerButtonClicked();
    EXPECT_TRUE(timer.isOn());
    EXPECT_EQ(panel.look, PanelLook::Counting);
    EXPECT_EQ(shown(), std::make_pair(std::string("0"), std::string("10")));
    tick(1);
    EXPECT_EQ(panel.SecText, "9");
}

TEST_F(CountdownTest, LettersInSetNewTimeAreRefusedAndCopiedToTheCreateWindow) {
    // The refusal leaves the timer and the remaining-time texts untouched, yet both typed texts
    // reach the run settings, the valid minutes included.
    start("0", "abc");
    EXPECT_EQ(prompter.shown, std::vector<std::string>{Countdown::notANumberMessage});
    EXPECT_FALSE(timer.isOn());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(panel.look, PanelLook::Initial);
    EXPECT_EQ(run.RunTimeSec, "abc");
    EXPECT_EQ(run.RunTime, "0");
    EXPECT_EQ(panel.SetSec, "abc");
    EXPECT_EQ(shown(), std::make_pair(std::string(), std::string()));
}

TEST_F(CountdownTest, ValuesBeyondTheCountersAreRefusedNotWrapped) {
    // Seconds must fit a signed 16-bit counter and minutes a signed 32-bit one. Wrapping would
    // turn 32768 seconds into -32768 and 65537 into 1, and with no minutes either would run on
    // every tick instead of being refused.
    struct Case {
        const char* minutes;
        const char* seconds;
        bool accepted;
    } cases[] = {
        {"0", "32767", true},       {"0", "32768", false},     {"0", "-32768", true},
        {"0", "-32769", false},     {"2147483647", "0", true}, {"2147483648", "0", false},
        {"-2147483648", "0", true}, {"0", "65537", false},
    };
    for (const auto& c : cases) {
        CountdownBench fresh;
        fresh.start(c.minutes, c.seconds);
        EXPECT_EQ(fresh.timer.isOn(), c.accepted) << c.minutes << "/" << c.seconds;
        EXPECT_EQ(fresh.prompter.shown.empty(), c.accepted) << c.minutes << "/" << c.seconds;
        if (!c.accepted) {
            EXPECT_EQ(fresh.panel.SetMin, c.minutes);
            EXPECT_EQ(fresh.panel.SetSec, c.seconds);
            EXPECT_EQ(fresh.countdown.iDynamicSec(), 0);
            EXPECT_EQ(fresh.countdown.iDynamicMin(), 0);
        }
    }
}

TEST_F(CountdownTest, TheLowestSecondCountStaysDueInsteadOfWrapping) {
    // Taking one from -32768 in 16 bits would wrap to 32767, a wait of over nine hours. The count
    // must stay below zero, so that a remaining minute is taken at once or, without one, each tick
    // is due.
    start("1", "-32768");
    EXPECT_EQ(tick(1), std::vector<int>{});
    EXPECT_EQ(shown(), std::make_pair(std::string("0"), std::string("60")));

    CountdownBench fresh;
    fresh.start("0", "-32768");
    EXPECT_EQ(fresh.tick(2), (std::vector<int>{1, 2}));
    EXPECT_EQ(fresh.countdown.iDynamicSec(), -32768);
}

TEST_F(CountdownTest, CheckRunTimeNormalisesTheCreateFieldsAndArms) {
    // Works in the other direction from Start: the run settings are the source and the panel
    // receives the result. An empty field counts as zero and 3.5 rounds half to even, to 4.
    run.RunTime = "";
    run.RunTimeSec = " 3.5 ";
    EXPECT_EQ(countdown.CheckRunTime(), 0);
    EXPECT_EQ(run.RunTime, "0");
    EXPECT_EQ(run.RunTimeSec, "4");
    EXPECT_EQ(panel, (TimerPanel{.MinText = "0",
                                 .SecText = "4",
                                 .SetMin = "0",
                                 .SetSec = "4",
                                 .look = PanelLook::Counting}));
    EXPECT_EQ(countdown.iStaticSec(), 4);
    EXPECT_EQ(countdown.iDynamicSec(), 4);
    // Arming leaves switching the timer to the run driver.
    EXPECT_TRUE(events.empty());
}

TEST_F(CountdownTest, CheckRunTimeWithLettersCopiesThemToThePanelAndRefuses) {
    // One bad field refuses both. The texts go unchanged into both pairs of panel fields, so even
    // the readable -5 is not armed.
    run.RunTime = "ten";
    run.RunTimeSec = "-5";
    EXPECT_NE(countdown.CheckRunTime(), 0);
    EXPECT_EQ(prompter.shown, std::vector<std::string>{Countdown::notANumberMessage});
    EXPECT_EQ(panel, (TimerPanel{.MinText = "ten",
                                 .SecText = "-5",
                                 .SetMin = "ten",
                                 .SetSec = "-5",
                                 .look = PanelLook::Initial}));
    EXPECT_TRUE(events.empty());
}

TEST_F(CountdownTest, CheckRunTimeDuringACountdownRunKeepsTheCountdown) {
    start("0", "5");
    tick(2);
    run.RunTimeSec = "9";
    // The timer is on, as it is when a due tick starts a run, so the check must not arm again: the
    // 3 seconds left and the interval of 5 stay, and the new 9 reaches only the panel's Set text.
    EXPECT_EQ(countdown.CheckRunTime(), 0);
    EXPECT_EQ(countdown.iDynamicSec(), 3);
    EXPECT_EQ(countdown.iStaticSec(), 5);
    EXPECT_EQ(panel.SetSec, "9");
}

TEST_F(CountdownTest, AFailedCountdownRunHaltsAndStartArmsAgain) {
    start("0", "2");
    nextRunFails = true;
    // The failure leaves the timer off, so only 2 of the 5 ticks happen, yet the countdown was
    // reloaded to 0/2.
    EXPECT_EQ(tick(5), std::vector<int>{2});
    EXPECT_FALSE(timer.isOn());
    EXPECT_EQ(panel.look, PanelLook::Counting);
    EXPECT_EQ(shown(), std::make_pair(std::string("0"), std::string("2")));

    // The button reads "Stop" but the timer is off: the press arms and starts the countdown.
    nextRunFails = false;
    panel.SetSec = "4";
    countdown.TimerButtonClicked();
    EXPECT_TRUE(timer.isOn());
    EXPECT_EQ(panel.look, PanelLook::Counting);
    EXPECT_EQ(countdown.iStaticSec(), 4);
    EXPECT_EQ(tick(4), std::vector<int>{6});
}

TEST_F(CountdownTest, ATickWithTheRepeatSwitchOffStopsTheTimerAndKeepsTheLook) {
    start("0", "10");
    run.CreateCodeCheck = false;
    // The tick still counts down to 9 as it switches the timer off; no button was pressed, so the
    // look does not follow.
    tick(1);
    EXPECT_FALSE(timer.isOn());
    EXPECT_EQ(panel.SecText, "9");
    EXPECT_EQ(panel.look, PanelLook::Counting);
    EXPECT_EQ(runs, 0);
}

TEST_F(CountdownTest, ATickThatFillsAnEmptyMinutesField) {
    start("0", "10");
    run.RunTime = "";
    tick(1);
    EXPECT_EQ(run.RunTime, "0");
}

TEST_F(CountdownTest, ARunDueWhileAModalBoxIsOpenWaitsForTheNextFreeTick) {
    start("0", "2");
    // The last argument tells whether a run may start now. While it is false a due countdown holds
    // at 1, and the three held ticks lead to a single run once it is true, not to three.
    countdown.UpdateTime([this] { driverRun(); }, false);
    EXPECT_EQ(panel.SecText, "1"); // not due yet: counts as usual
    for (int i = 0; i < 3; ++i)
        countdown.UpdateTime([this] { driverRun(); }, false);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(panel.SecText, "1");
    EXPECT_EQ(countdown.iDynamicSec(), 1);
    countdown.UpdateTime([this] { driverRun(); }, true);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(panel.SecText, "2");
}

TEST_F(CountdownTest, CloseResetsThePanelTextsAndStopsTheTimer) {
    start("0", "10");
    countdown.TimerButtonClicked(); // stopped
    // Close clears what is shown, but the run settings and the armed interval of 10 stay, and so
    // does the Stopped look from the press before.
    countdown.Close();
    EXPECT_FALSE(timer.isOn());
    EXPECT_EQ(panel, (TimerPanel{.MinText = "",
                                 .SecText = "",
                                 .SetMin = "0",
                                 .SetSec = "0",
                                 .look = PanelLook::Stopped}));
    EXPECT_EQ(run.RunTime, "0");
    EXPECT_EQ(run.RunTimeSec, "10");
    EXPECT_EQ(countdown.iStaticSec(), 10);
}

TEST_F(CountdownTest, EveryChangeIsAnnounced) {
    int changes = 0;
    countdown.setChangeListener([&] { ++changes; });
    start("0", "3");
    const int afterStart = changes;
    EXPECT_GT(afterStart, 0);
    tick(1);
    EXPECT_GT(changes, afterStart);
    const int afterTick = changes;
    countdown.Close();
    EXPECT_GT(changes, afterTick);
}

TEST(PanelStyleTest, LooksSetCaptionEnablingAndColours) {
    // Both flags are false only for Counting; Initial and Stopped differ just in the last colour.
    EXPECT_EQ(panelStyle(PanelLook::Counting),
              (PanelStyle{"Stop", false, false, PanelColour::InactiveBorder,
                          PanelColour::WindowBackground}));
    EXPECT_EQ(panelStyle(PanelLook::Stopped),
              (PanelStyle{"Start", true, true, PanelColour::WindowBackground,
                          PanelColour::InactiveBorder}));
    EXPECT_EQ(panelStyle(PanelLook::Initial),
              (PanelStyle{"Start", true, true, PanelColour::WindowBackground,
                          PanelColour::WindowBackground}));
}

} // namespace
} // namespace brevlane
