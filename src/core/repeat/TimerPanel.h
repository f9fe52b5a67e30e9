#pragma once

#include <string>
#include <string_view>

namespace brevlane {

// The look of the Report window's timer panel. `Initial` is the look before the first arming,
// which is neither of the other two exactly.
enum class PanelLook { Initial, Counting, Stopped };

// The system colours the panel's boxes take; the window maps them onto its palette.
enum class PanelColour { WindowBackground, InactiveBorder };

// What a look sets on the panel's controls.
struct PanelStyle {
    std::string_view timerButtonCaption;
    bool reportButtonsEnabled; // SaveRpt and RptClose
    bool setFieldsEnabled;     // SetMin and SetSec
    PanelColour setFieldsBackground;
    PanelColour displayBackground; // MinText and SecText, which are always disabled

    friend bool operator==(const PanelStyle&, const PanelStyle&) = default;
};

PanelStyle panelStyle(PanelLook look);

// The texts and the look of the timer panel: the values the Report window shows and edits.
struct TimerPanel {
    std::string MinText; // remaining minutes, as shown
    std::string SecText; // remaining seconds, as shown
    std::string SetMin = "0";
    std::string SetSec = "0";
    PanelLook look = PanelLook::Initial;

    friend bool operator==(const TimerPanel&, const TimerPanel&) = default;
};

} // namespace brevlane
